#include "parser/text_passes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "parser/grammar.h"
#include "parser/parser.h"
#include "protocol/diagnostic_codes.h"
#include "utils/unicode.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QMK_TEXT_PASSES_SSE2 1
#else
#define QMK_TEXT_PASSES_SSE2 0
#endif

namespace qmk {

namespace {

constexpr std::string_view kMsg6002 =
    "QMK6002: Section sign `\xC2\xA7` in unquoted value at L{}:{}. The engine either silently corrupts "
    "the value to 0 or errors out depending on position.";
constexpr std::string_view kMsg6003 =
    "QMK6003: Accidental double assignment `key = value = value` on one line. HOI4 does not allow this "
    "(Clausewitz throws \"Unexpected token: =\"). Remove the extra `=`: use `key = value`, or a block "
    "`key = { ... }`.";
constexpr std::string_view kMsg6004 =
    "QMK6004: Malformed number starting with a dot. The engine rejects `.5` (\"Malformed token: .5\") "
    "\xE2\x80\x94 write it with a leading zero: `0.5`.";
static_assert(kMsg6002.starts_with(code_text(DiagnosticCode::QMK6002)));
static_assert(kMsg6003.starts_with(code_text(DiagnosticCode::QMK6003)));
static_assert(kMsg6004.starts_with(code_text(DiagnosticCode::QMK6004)));

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The section-sign message for a 1-based line and column, built on the stack and copied once.
ParseMessage section_sign_message(std::uint32_t line, std::uint32_t col) {
  static constexpr std::size_t kHole = kMsg6002.find("{}:{}");
  static constexpr std::string_view kHead = kMsg6002.substr(0, kHole);
  static constexpr std::string_view kTail = kMsg6002.substr(kHole + 5);
  char num[24];
  char* n = std::to_chars(num, num + 11, line).ptr;
  *n++ = ':';
  n = std::to_chars(n, num + sizeof num, col).ptr;
  const auto num_len = static_cast<std::size_t>(n - num);
  char buf[kHead.size() + sizeof num + kTail.size()];
  char* p = buf;
  std::memcpy(p, kHead.data(), kHead.size());
  std::memcpy(p += kHead.size(), num, num_len);
  std::memcpy(p += num_len, kTail.data(), kTail.size());
  p += kTail.size();
  return ParseMessage(std::string_view(buf, static_cast<std::size_t>(p - buf)));
}

// True when the section sign at `i` ends a number (250§): the game reads the number.
bool ends_number(std::string_view t, std::size_t i) {
  if (i == 0 || !is_digit(t[i - 1]) || (i + 2 < t.size() && !ends_value_run(t[i + 2]))) return false;
  std::size_t start = i;
  while (start > 0 && (is_digit(t[start - 1]) || t[start - 1] == '.')) --start;
  if (start > 0 && (t[start - 1] == '-' || t[start - 1] == '+')) --start;
  return start == 0 || ends_value_run(t[start - 1]);
}

// Offset just after the closing quote of the string opening at `i` (or the end of the text).
std::size_t skip_quoted(std::string_view t, std::size_t i) {
  ++i;
  while (i < t.size()) {
#if QMK_TEXT_PASSES_SSE2
    // 16 bytes at a time up to a quote or a backslash.
    while (i + 16 <= t.size()) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data() + i));
      const __m128i m = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
      const auto bits = static_cast<unsigned>(_mm_movemask_epi8(m));
      if (bits != 0) {
        i += static_cast<std::size_t>(std::countr_zero(bits));
        break;
      }
      i += 16;
    }
    if (i >= t.size()) break;
#endif
    const char c = t[i];
    if (c == '\\') {
      i += 2;
    } else if (c == '"') {
      return i + 1;
    } else {
      ++i;
    }
  }
  return t.size();
}

// Offset of the first line end at or after `i`: a line feed, or a carriage
// return alone or before one; the end of the text when there is none.
std::size_t line_end_from(std::string_view t, std::size_t i) {
  while (i < t.size() && t[i] != '\n' && t[i] != '\r') ++i;
  return i;
}

// Offset of the line end that ends the comment at `i` (or the end of the text).
std::size_t skip_comment(std::string_view t, std::size_t i) { return line_end_from(t, i); }

// Byte classes of the repeated-assignment look-ahead.
enum : std::uint8_t { kBlank = 1, kValueEnd = 2, kNul = 4 };
constexpr std::array<std::uint8_t, 256> make_lookahead_classes() {
  std::array<std::uint8_t, 256> t{};
  for (unsigned char c : std::string_view("\t\n\r ")) t[c] = kBlank;
  for (std::size_t c = 0; c < t.size(); ++c)
    if (kEndsValueRun[c]) t[c] |= kValueEnd;
  t[0] = kNul;
  return t;
}
constexpr std::array<std::uint8_t, 256> kLookahead = make_lookahead_classes();

// Skips white space (line feeds included) and comments.
std::size_t skip_blank(std::string_view t, std::size_t i) {
  const auto* u = reinterpret_cast<const unsigned char*>(t.data());
  // A lone space, the common case (the byte after the text is a NUL).
  if (i < t.size() && u[i] == ' ' && (kLookahead[u[i + 1]] & kBlank) == 0 && u[i + 1] != '#') return i + 1;
  while (i < t.size()) {
    if ((kLookahead[u[i]] & kBlank) != 0) {
      ++i;
    } else if (u[i] == '#') {
      i = skip_comment(t, i);
    } else {
      break;
    }
  }
  return i;
}

// Bytes that join an "=" into a comparison: 1 before it ("!", "<", "=", ">"), 2 after it ("<", "=", ">").
constexpr std::array<std::uint8_t, 256> make_compare_classes() {
  std::array<std::uint8_t, 256> t{};
  t['!'] = 1;
  for (unsigned char c : std::string_view("<=>")) t[c] = 3;
  return t;
}
constexpr std::array<std::uint8_t, 256> kCompare = make_compare_classes();

// An "=" that is not part of "!=", "<=", ">=", "==" and the like. The text is followed by a NUL
// byte, which joins nothing.
bool is_plain_assign(std::string_view t, std::size_t i) {
  const auto* u = reinterpret_cast<const unsigned char*>(t.data());
  if (i > 0 && (kCompare[u[i - 1]] & 1) != 0) return false;
  return (kCompare[u[i + 1]] & 2) == 0;
}

// End of the unquoted value run at `j`: the first value-ending byte or the end of the text. The
// text is followed by a NUL byte, so the loop stops at the end without a bound check.
std::size_t value_run_end(std::string_view t, std::size_t j) {
  const auto* u = reinterpret_cast<const unsigned char*>(t.data());
  while (true) {
    while ((kLookahead[u[j]] & (kValueEnd | kNul)) == 0) ++j;
    if (u[j] != 0 || j >= t.size()) return j;
    ++j;  // a NUL inside the text
  }
}

// Line and column of offsets visited in increasing order.
class LineCursor {
 public:
  explicit LineCursor(std::string_view t) : t_(t) {}
  std::pair<std::uint32_t, std::uint32_t> at(std::size_t off) {
    // Line feeds are looked for before `off` only: a search to the end of a long line would
    // be repeated for every offset on it.
    while (pos_ < off) {
      const void* nl = std::memchr(t_.data() + pos_, '\n', off - pos_);
      if (nl == nullptr) {
        pos_ = off;
        break;
      }
      ++line_;
      pos_ = line_start_ = static_cast<std::size_t>(static_cast<const char*>(nl) - t_.data()) + 1;
    }
    return {line_, static_cast<std::uint32_t>(off - line_start_)};
  }

 private:
  std::string_view t_;
  std::size_t pos_ = 0;
  std::size_t line_start_ = 0;
  std::uint32_t line_ = 0;
};

// Repeated assignment pass: its own scan, because a finding resumes at the second "=".
void double_assign_pass(std::string_view t, std::vector<ParseError>& out) {
  LineCursor cursor(t);
  std::size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (c == '"') {
      i = skip_quoted(t, i);
      continue;
    }
    if (c == '#') {
      i = skip_comment(t, i);
      continue;
    }
    if (c != '=') {
      ++i;
      while (i < t.size() && t[i] != '=' && t[i] != '"' && t[i] != '#') ++i;
      continue;
    }
    if (!is_plain_assign(t, i)) {
      ++i;
      continue;
    }
    const std::size_t first = i;
    std::size_t j = skip_blank(t, first + 1);
    if (j >= t.size() || t[j] == '=' || t[j] == '{' || t[j] == '}') {
      i = first + 1;
      continue;
    }
    if (t[j] == '"') {
      j = skip_quoted(t, j);
    } else {
      while (j < t.size() && !ends_value_run(t[j])) ++j;
    }
    if (j >= t.size()) {
      i = first + 1;
      continue;
    }
    j = skip_blank(t, j);
    if (j < t.size() && t[j] == '=' && is_plain_assign(t, j)) {
      const auto [l1, c1] = cursor.at(first);
      const auto [l2, c2] = cursor.at(j + 1);
      out.push_back({ParseMessage::shared(kMsg6003), {l1, c1, l2, c2}});
      i = j;
    } else {
      i = first + 1;
    }
  }
}

// Bytes the combined scan stops at.
constexpr std::array<bool, 256> make_interesting() {
  std::array<bool, 256> t{};
  for (unsigned char c : std::string_view("\"#{}.=\xC2")) t[c] = true;
  return t;
}
constexpr std::array<bool, 256> kInteresting = make_interesting();

// Finds the interesting bytes of a text, 16 at a time where SSE2 is there.
class InterestingScanner {
 public:
  InterestingScanner(const unsigned char* u, std::size_t n) : u_(u), n_(n) {}

  // Offset of the first interesting byte at or after `i` (n when none).
  std::size_t next(std::size_t i) {
#if QMK_TEXT_PASSES_SSE2
    // i - base_ wraps around when i is before the block.
    if (const std::size_t k = i - base_; k < 16) {
      const unsigned rest = mask_ >> k;
      if (rest != 0) return i + static_cast<std::size_t>(std::countr_zero(rest));
      i = base_ + 16;
    }
    while (i + 16 <= n_) {
      base_ = i;
      mask_ = block_mask(u_ + i);
      if (mask_ != 0) return i + static_cast<std::size_t>(std::countr_zero(mask_));
      i += 16;
    }
    base_ = static_cast<std::size_t>(-32);
#endif
    while (i < n_ && !kInteresting[u_[i]]) ++i;
    return i;
  }

 private:
#if QMK_TEXT_PASSES_SSE2
  static unsigned block_mask(const unsigned char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i m = _mm_cmpeq_epi8(v, _mm_set1_epi8('"'));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('#')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('{')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('}')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('=')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xC2))));
    return static_cast<unsigned>(_mm_movemask_epi8(m));
  }
  std::size_t base_ = static_cast<std::size_t>(-32);
  unsigned mask_ = 0;
#endif
  const unsigned char* u_;
  std::size_t n_;
};

// True when a repeated assignment starts at the plain "=" at `first`.
bool double_assign_at(std::string_view t, std::size_t first) {
  std::size_t j = skip_blank(t, first + 1);
  if (j >= t.size() || t[j] == '=' || t[j] == '{' || t[j] == '}') return false;
  if (t[j] == '"') {
    j = skip_quoted(t, j);
  } else {
    j = value_run_end(t, j);
  }
  if (j >= t.size()) return false;
  j = skip_blank(t, j);
  return j < t.size() && t[j] == '=' && is_plain_assign(t, j);
}

// Runs of non-blank bytes in [from, to), counted up to two: a repeated assignment has exactly one
// (its middle value) between its two "=" when no quote or comment comes between them.
int blank_separated_runs(std::string_view t, std::size_t from, std::size_t to) {
  const auto* u = reinterpret_cast<const unsigned char*>(t.data());
  int runs = 0;
  unsigned prev = 0;  // 1 when the byte before `i` is non-blank
  std::size_t i = from;
#if QMK_TEXT_PASSES_SSE2
  while (i < to && i + 16 <= t.size()) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i));
    __m128i b = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
    b = _mm_or_si128(b, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
    unsigned solid = ~static_cast<unsigned>(_mm_movemask_epi8(b)) & 0xFFFFu;
    if (to - i < 16) solid &= (1u << (to - i)) - 1u;
    const unsigned starts = solid & ~((solid << 1) | prev);
    if (starts != 0) {
      if ((starts & (starts - 1)) != 0 || ++runs >= 2) return 2;
    }
    prev = (solid >> 15) & 1u;
    i += 16;
  }
#endif
  for (; i < to; ++i) {
    const unsigned solid = (kLookahead[u[i]] & kBlank) == 0 ? 1u : 0u;
    if (solid != 0 && prev == 0 && ++runs >= 2) return 2;
    prev = solid;
  }
  return runs;
}

// Offset of the first quote, "#", "{" or "}" (and line feed with `kLines`) at
// or after `i`, or the end of the text.
template <bool kLines>
std::size_t next_event_byte(std::string_view t, std::size_t i) {
#if QMK_TEXT_PASSES_SSE2
  while (i + 16 <= t.size()) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data() + i));
    // '"' and '#' differ in the low bit only.
    __m128i m = _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(1)), _mm_set1_epi8('#'));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('{')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('}')));
    if constexpr (kLines) m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(m));
    if (bits != 0) return i + static_cast<std::size_t>(std::countr_zero(bits));
    i += 16;
  }
#endif
  while (i < t.size() && t[i] != '"' && t[i] != '#' && t[i] != '{' && t[i] != '}' && (!kLines || t[i] != '\n')) ++i;
  return i;
}

}  // namespace

TextPassResult run_text_passes(std::string_view t) {
  TextPassResult r;
  // One scan for the section sign, the leading dot, the brace balance and the repeated
  // assignment: they skip quoted strings and comments alike. A repeated assignment resumes
  // at its second "=", so once one is found that pass runs again on its own.
  LineCursor cursor(t);
  long depth = 0;
  bool double_found = false;
  const std::size_t n = t.size();
  const auto* u = reinterpret_cast<const unsigned char*>(t.data());
  InterestingScanner scanner(u, n);
  // The last plain "=" not yet checked for a repeated assignment. Its check waits for the next
  // quote, comment or "=": a brace before those rules it out, and so does anything but one run
  // of non-blank bytes before the next "=".
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t pending = kNone;
  auto settle = [&](bool cheap_reject) {
    if (pending != kNone && !cheap_reject && double_assign_at(t, pending)) double_found = true;
    pending = kNone;
  };
  std::size_t i = 0;
  while ((i = scanner.next(i)) < n) {
    switch (t[i]) {
      case '"':
        settle(false);
        i = skip_quoted(t, i);
        break;
      case '#':
        settle(false);
        i = skip_comment(t, i);
        break;
      case '{':
        pending = kNone;
        ++depth, ++i;
        break;
      case '}':
        pending = kNone;
        --depth, ++i;
        break;
      case '=':
        if (pending != kNone) settle(blank_separated_runs(t, pending + 1, i) != 1);
        if (!double_found && is_plain_assign(t, i)) pending = i;
        ++i;
        break;
      case '\xC2':
        if (i + 1 < n && t[i + 1] == '\xA7' && !ends_number(t, i)) {
          const auto [line, col] = cursor.at(i);
          r.section_signs.push_back({section_sign_message(line + 1, col + 1), {line, col, line, col + 2}});
          i += 2;
        } else {
          ++i;
        }
        break;
      default:  // '.'
        if (i + 1 < n && is_digit(t[i + 1]) &&
            (i == 0 || (u[i - 1] < 0x80 ? !grammar::is_word_char(u[i - 1])
                                         : !grammar::is_word_char(decode_utf8_before(t, i).code_point)))) {
          std::size_t end = i + 1;
          while (end < n && is_digit(t[end])) ++end;
          const auto [line, col] = cursor.at(i);
          r.leading_dots.push_back({ParseMessage::shared(kMsg6004),
                                    {line, col, line, col + static_cast<std::uint32_t>(end - i)},
                                    /*interface_accepts=*/true});
          i = end;
        } else {
          ++i;
        }
    }
  }
  r.unclosed = depth > 0;
  if (double_found) double_assign_pass(t, r.double_assigns);
  return r;
}

StrayBraceFinder::StrayBraceFinder(std::string_view t) {
  // Every event, inside quoted strings and comments too: a scan may start anywhere.
  for (std::size_t i = next_event_byte<false>(t, 0); i < t.size(); i = next_event_byte<false>(t, i + 1))
    pos_.push_back(static_cast<std::uint32_t>(i));
  const auto count = static_cast<std::uint32_t>(pos_.size());
  stray_.assign(pos_.size() + 1, count);
  // A "#" goes on at the first event after its line end (kept in stray_ until the pass below).
  std::size_t nl = 0;
  std::uint32_t after_nl = 0;
  bool nl_found = true;
  for (std::uint32_t k = 0; k < count; ++k) {
    if (t[pos_[k]] != '#') continue;
    if (nl <= pos_[k]) {  // no line end stands at an event
      nl = line_end_from(t, pos_[k]);
      nl_found = nl < t.size();
    }
    if (!nl_found) continue;  // the comment runs to the end: no stray brace
    if (after_nl <= k) after_nl = k + 1;
    while (after_nl < count && pos_[after_nl] < nl) ++after_nl;
    stray_[k] = after_nl;
  }
  // From the last event back: each answer depends only on later ones.
  std::uint32_t closing_quote = count;  // next quote after k that no backslash escapes
  for (std::uint32_t k = count; k-- > 0;) {
    const std::size_t at = pos_[k];
    switch (t[at]) {
      case '}':
        stray_[k] = k;
        break;
      case '{': {
        // The brace that brings the depth back down, then a stray one after it.
        const std::uint32_t back = stray_[k + 1];
        stray_[k] = back == count ? count : stray_[back + 1];
        break;
      }
      case '"': {
        stray_[k] = closing_quote == count ? count : stray_[closing_quote + 1];
        std::size_t slashes = 0;
        while (slashes < at && t[at - 1 - slashes] == '\\') ++slashes;
        if (slashes % 2 == 0) closing_quote = k;
        break;
      }
      default:  // '#'
        stray_[k] = stray_[k] == count ? count : stray_[stray_[k]];
    }
  }
}

std::optional<std::size_t> StrayBraceFinder::find(std::size_t start) const {
  // Look-ups mostly come in text order: search on from the last one, in growing steps.
  std::size_t lo = hint_;
  if (lo > 0 && pos_[lo - 1] >= start) lo = 0;
  std::size_t hi = lo;
  for (std::size_t step = 1; hi < pos_.size() && pos_[hi] < start; step *= 2) {
    lo = hi + 1;
    hi += step;
  }
  hi = std::min(hi, pos_.size());
  const auto it = std::lower_bound(pos_.begin() + static_cast<std::ptrdiff_t>(lo),
                                   pos_.begin() + static_cast<std::ptrdiff_t>(hi), start);
  hint_ = static_cast<std::size_t>(it - pos_.begin());
  const std::uint32_t k = stray_[hint_];
  if (k == pos_.size()) return std::nullopt;
  return pos_[k];
}

std::size_t unreadable_end(std::string_view t, std::size_t from) {
  long depth = 0;
  std::size_t i = from;
  while (i < t.size()) {
    const char c = t[i];
    if (c == '"') {
      i = skip_quoted(t, i);
    } else if (c == '#') {
      i = skip_comment(t, i);
    } else if (c == '\n') {
      if (depth == 0) return i + 1;
      ++i;
    } else if (c == '{') {
      ++depth, ++i;
    } else if (c == '}') {
      if (depth == 0) return i;
      --depth, ++i;
    } else {
      i = next_event_byte<true>(t, i + 1);
    }
  }
  return t.size();
}

}  // namespace qmk
