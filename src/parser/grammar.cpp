#include "parser/grammar.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QMK_GRAMMAR_SSE2 1
#else
#define QMK_GRAMMAR_SSE2 0
#endif

#include "parser/parser.h"
#include "parser/text_passes.h"
#include "utils/numbers.h"
#include "utils/unicode.h"

namespace qmk::grammar {

namespace {

constexpr std::array<bool, 128> make_word_table() {
  std::array<bool, 128> t{};
  for (char c : std::string_view("$%'*-./0123456789:?@[]^_|")) t[static_cast<unsigned char>(c)] = true;
  for (char c = 'A'; c <= 'Z'; ++c) t[static_cast<unsigned char>(c)] = true;
  for (char c = 'a'; c <= 'z'; ++c) t[static_cast<unsigned char>(c)] = true;
  return t;
}
constexpr std::array<bool, 128> kWordAscii = make_word_table();

// Byte classes of the scanning loops: ASCII word byte, non-ASCII byte, other.
enum : std::uint8_t { kOther = 0, kWordByte = 1, kHighByte = 2 };
constexpr std::array<std::uint8_t, 256> make_byte_classes() {
  std::array<std::uint8_t, 256> t{};
  for (std::size_t c = 0; c < 256; ++c) t[c] = c >= 128 ? kHighByte : kWordAscii[c] ? kWordByte : kOther;
  return t;
}
constexpr std::array<std::uint8_t, 256> kByteClass = make_byte_classes();

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

LineColRange range_between(const Pos& a, const Pos& b) { return {a.line, a.col(), b.line, b.col()}; }

// A word read as a decimal number. Up to 15 digits with an optional fraction is one division of two
// exact doubles, so it rounds as the general reader does; anything else goes to that reader.
std::optional<double> word_number(std::string_view w) {
  static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::size_t i = w[0] == '+' || w[0] == '-' ? 1 : 0;
  std::uint64_t mantissa = 0;
  int digits = 0;
  int fraction = -1;  // digits after the point; -1 before one
  for (; i < w.size(); ++i) {
    const unsigned d = static_cast<unsigned>(static_cast<unsigned char>(w[i])) - '0';
    if (d <= 9) {
      mantissa = mantissa * 10 + d;
      ++digits;
      if (fraction >= 0) ++fraction;
    } else if (w[i] == '.' && fraction < 0) {
      fraction = 0;
    } else {
      return parse_f64(w);
    }
  }
  if (digits == 0 || digits > 15) return parse_f64(w);
  double v = static_cast<double>(mantissa);
  if (fraction > 0) v /= kPow10[fraction];
  return w[0] == '-' ? -v : v;
}


}  // namespace

bool is_word_char(char32_t c) {
  if (c < 128) return kWordAscii[c];
  if (is_alphabetic(c) || is_numeric(c)) return true;
  switch (c) {
    case 0x2019:  // typographic quotes
    case 0x201C:
    case 0x201D:
    // Read into the token by the game, as its own files show: the section sign (250§), the acute
    // accent (´45) and the invisible direction marks after a name.
    case 0x00A7:
    case 0x00B4:
    case 0x200E:
    case 0x200F:
      return true;
    default:
      return false;
  }
}

namespace {

const AstNode kBlankNode{};

// Chunk sizes of a depth's nodes: small at first, as most files are small, and doubling up to a
// bound so a file's last chunks waste little.
constexpr std::size_t kFirstChunkNodes = 2048 / sizeof(AstNode);
constexpr std::size_t kMaxChunkNodes = 32768 / sizeof(AstNode);

// A node whose value is a quoted text: the only kind that owns memory while being built (lists of
// parsed blocks are views), so the only kind that needs a real move or a destructor.
bool holds_quoted(const AstNode& node) {
  const AstValue* value = node.value();
  return value != nullptr && value->kind() == AstValue::Kind::Quoted;
}

}  // namespace

AstNode& Grammar::blank(AstNode* at) {
  // A copy of constant size: a few wide moves.
  std::memcpy(static_cast<void*>(at), static_cast<const void*>(&kBlankNode), sizeof(AstNode));
  return *std::launder(at);
}

void Grammar::grow(Level& level, std::size_t at) {
  const auto open = static_cast<std::size_t>(level.top - level.run);
  const auto last = static_cast<std::size_t>(level.end - level.chunk);
  // A run outgrowing its chunk moves to one at most four times its size: a long run is copied a
  // third as often as with doubling. Past a quarter of the text the run's length so far foretells
  // its end (the top level of a huge document), so the chunk takes that much and a little more,
  // and never less than a quarter more than the run, which keeps the copies linear.
  std::size_t wanted = 4 * open;
  if (at >= n_ / 4 && at > 0) {
    const double expected = static_cast<double>(open) * static_cast<double>(n_) / static_cast<double>(at);
    const auto estimate = static_cast<std::size_t>(expected * 1.0625) + kFirstChunkNodes;
    wanted = std::clamp(estimate, open + open / 4, 4 * open);
  }
  const std::size_t n = std::max(std::clamp(2 * last, kFirstChunkNodes, kMaxChunkNodes), wanted);
  AstNode* fresh = storage_.allocate(n);
  bool texts = false;
  for (std::size_t i = 0; i < open; ++i) {
    AstNode* from = level.run + i;
    if (holds_quoted(*from)) {
      ::new (static_cast<void*>(fresh + i)) AstNode(std::move(*from));
      std::destroy_at(from);
      texts = true;
    } else {
      // Owns nothing: its bytes are the node, and the old slot is left without a destructor.
      std::memcpy(static_cast<void*>(fresh + i), static_cast<const void*>(from), sizeof(AstNode));
    }
  }
  if (level.run == level.chunk && level.chunk != nullptr) {
    storage_.release(level.chunk);  // it held only the run
  } else if (level.texts) {
    storage_.keep_texts(level.chunk, level.run);
  }
  level = Level{fresh, fresh, fresh + open, fresh + n, texts};
}

void Grammar::pop_to(Level& level, AstNode* mark) {
  while (level.top != mark) {
    AstNode* node = --level.top;
    if (holds_quoted(*node)) std::destroy_at(node);
  }
}

void Grammar::retire(Level& level) noexcept {
  if (level.texts) storage_.keep_texts(level.chunk, level.top);
  level.texts = false;
}

Grammar::Grammar(std::string_view text, NodeStorage& storage)
    : text_(text),
      storage_(storage),
      levels_(std::make_unique_for_overwrite<Level[]>(kMaxBlockDepth + 1)),
      s_(text.data()),
      n_(text.size()) {
  levels_[0] = Level{};
  level_count_ = 1;
}

Grammar::~Grammar() {
  for (std::uint32_t d = 0; d < level_count_; ++d) retire(levels_[d]);
}

bool Grammar::word_char_at(std::size_t off) const {
  const auto b = static_cast<unsigned char>(s_[off]);
  if (b < 128) return kWordAscii[b];
  return is_word_char(decode_utf8(text_, off).code_point);
}

void Grammar::skip_white_run(Pos& p) const {
  if (p.off == blank_memo_.from) {
    p = blank_memo_.white_end;
    return;
  }
  scan_white(p);
}

void Grammar::scan_white(Pos& p) const {
  // A line feed and the indentation after it, the common case. The text ends with a NUL byte.
  if (s_[p.off] == '\n') {
    std::size_t i = p.off + 1;
    while (s_[i] == '\t' || s_[i] == ' ') ++i;
    if (s_[i] != '\n' && s_[i] != '\r') {
      ++p.line;
      p.line_start = p.off + 1;
      p.off = i;
      return;
    }
  }
#if QMK_GRAMMAR_SSE2
  while (p.off + 16 <= n_) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s_ + p.off));
    const __m128i nl = _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'));
    __m128i ws = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
    ws = _mm_or_si128(ws, _mm_or_si128(nl, _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
    const auto other = static_cast<unsigned>(~_mm_movemask_epi8(ws)) & 0xFFFFu;
    const unsigned len = other != 0 ? static_cast<unsigned>(std::countr_zero(other)) : 16u;
    unsigned lines = static_cast<unsigned>(_mm_movemask_epi8(nl)) & ((1u << len) - 1u);
    if (lines != 0) {
      p.line_start = p.off + static_cast<std::size_t>(std::bit_width(lines));
      for (; lines != 0; lines &= lines - 1) ++p.line;
    }
    p.off += len;
    if (len < 16) return;
  }
#endif
  while (p.off < n_) {
    const char c = s_[p.off];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++p.off;
    } else if (c == '\n') {
      ++p.off;
      ++p.line;
      p.line_start = p.off;
    } else {
      break;
    }
  }
}

std::size_t Grammar::comment_end(std::size_t i) const {
  // The line ends at a line feed or at a carriage return, alone or before one.
  while (i < n_ && s_[i] != '\n' && s_[i] != '\r') ++i;
  return i;
}

void Grammar::skip_blanks_run(Pos& p) const {
  if (p.off == blank_memo_.from) {
    p = blank_memo_.end;
    return;
  }
  const std::size_t from = p.off;
  scan_white(p);
  const Pos white_end = p;
  while (p.off < n_ && s_[p.off] == '#') {
    p.off = comment_end(p.off);
    scan_white(p);
  }
  blank_memo_ = {from, white_end, p};
}

void Grammar::advance_to(Pos& p, std::size_t offset) const {
  while (p.off < offset) {
    const void* nl = std::memchr(s_ + p.off, '\n', offset - p.off);
    if (nl == nullptr) {
      p.off = offset;
      break;
    }
    p.off = static_cast<std::size_t>(static_cast<const char*>(nl) - s_) + 1;
    ++p.line;
    p.line_start = p.off;
  }
}

#if QMK_GRAMMAR_SSE2
namespace {

// Bit k set when byte k of the 16 at `p` is an ASCII word byte (see kWordAscii). The compares are
// signed, so bytes from 0x80 up, being negative, fall in no range.
[[gnu::always_inline]] inline unsigned ascii_word_mask16(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const auto in = [&v](char lo, char hi) {
    return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(lo - 1))),
                         _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(hi + 1))));
  };
  // Letters of either case, then "?@[]^_" without the backslash between them.
  const __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));
  __m128i m = _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)),
                            _mm_cmplt_epi8(folded, _mm_set1_epi8('z' + 1)));
  m = _mm_or_si128(m, _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')), in('?', '_')));
  m = _mm_or_si128(m, in('-', ':'));
  m = _mm_or_si128(m, in('$', '%'));
  m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('\'')));
  m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('*')));
  m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('|')));
  return static_cast<unsigned>(_mm_movemask_epi8(m));
}

}  // namespace
#endif

inline std::size_t Grammar::ascii_word_end(std::size_t i) const {
#if QMK_GRAMMAR_SSE2
  // Sixteen bytes at a time: the word ends at the first byte outside the set.
  while (i + 16 <= n_) {
    const unsigned stop = ~ascii_word_mask16(s_ + i) & 0xFFFFu;
    if (stop != 0) return i + static_cast<std::size_t>(std::countr_zero(stop));
    i += 16;
  }
#endif
  // The text is followed by a NUL byte, which is no word byte.
  const auto* u = reinterpret_cast<const unsigned char*>(s_);
  while (kByteClass[u[i]] == kWordByte && kByteClass[u[i + 1]] == kWordByte) i += 2;
  return kByteClass[u[i]] == kWordByte ? i + 1 : i;
}

std::size_t Grammar::word_end_from(std::size_t i) const {
  const auto* u = reinterpret_cast<const unsigned char*>(s_);
  while (true) {
    const DecodedChar d = decode_utf8(text_, i);
    if (!is_word_char(d.code_point)) return i;
    if (d.code_point == 0xA7) raw_findings_possible_ = true;  // a section sign
    i = ascii_word_end(i + d.length);
    if (i >= n_ || kByteClass[u[i]] != kHighByte) return i;
  }
}

[[gnu::always_inline]] inline bool Grammar::take_word(const Pos& p, std::size_t& end) const {
  if (p.off == word_memo_.from) {
    end = word_memo_.to;
    return end > p.off;
  }
  std::size_t i = ascii_word_end(p.off);
  if (i < n_ && kByteClass[static_cast<unsigned char>(s_[i])] == kHighByte) i = word_end_from(i);
  if (s_[p.off] == '.') raw_findings_possible_ = true;  // a leading dot
  word_memo_ = {p.off, i};
  end = i;
  return i > p.off;
}

bool Grammar::parse_comment(const Pos& p, AstNode& out, Pos& rest) const {
  if (p.off >= n_ || s_[p.off] != '#') return false;
  // The comment runs to the end of its line, as the raw-text passes read it.
  const std::size_t i = comment_end(p.off + 1);
  auto& c = out.data.emplace<AstNode::Comment>();
  c.text_start = p.off + 1;
  c.text_end = i;
  rest = p;
  rest.off = i;
  c.range = range_between(p, rest);
  return true;
}

bool Grammar::parse_quoted(const Pos& p, std::string* text, Pos& rest) const {
  if (p.off >= n_ || s_[p.off] != '"') return false;
  Pos q = p;
  std::size_t i = p.off + 1;
  std::size_t run = i;
  while (true) {
#if QMK_GRAMMAR_SSE2
    // 16 bytes at a time up to a quote, a backslash or a line feed.
    while (i + 16 <= n_) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s_ + i));
      __m128i m = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
      m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
      const auto bits = static_cast<unsigned>(_mm_movemask_epi8(m));
      if (bits == 0) {
        i += 16;
        continue;
      }
      i += static_cast<std::size_t>(std::countr_zero(bits));
      if (s_[i] != '\n') break;
      ++q.line;
      q.line_start = ++i;
    }
#endif
    while (i < n_ && s_[i] != '"' && s_[i] != '\\') {
      if (s_[i] == '\n') {
        ++q.line;
        q.line_start = i + 1;
      }
      ++i;
    }
    if (i >= n_) return false;  // unterminated
    if (text != nullptr) text->append(s_ + run, i - run);
    if (s_[i] == '"') {
      ++i;
      break;
    }
    // Backslash: the next character stands for itself.
    ++i;
    if (i >= n_) return false;
    const std::size_t len = static_cast<unsigned char>(s_[i]) < 0x80 ? 1 : decode_utf8(text_, i).length;
    if (s_[i] == '\n') {
      ++q.line;
      q.line_start = i + 1;
    }
    if (text != nullptr) text->append(s_ + i, len);
    i += len;
    run = i;
  }
  q.off = i;
  rest = q;
  return true;
}

// Inlined into parse_statement, its only caller, to spare a call per item.
[[gnu::always_inline]] inline bool Grammar::parse_value(const Pos& p, std::uint32_t depth, AstValue& out,
                                                        LineColRange& range, Pos& rest) {
  if (p.off >= n_) return false;
  const char c0 = s_[p.off];

  // 1. Quoted string.
  if (c0 == '"') {
    std::string text;
    if (!parse_quoted(p, &text, rest)) return false;  // nothing else starts with a quote
    if (text.capacity() > std::string().capacity()) level(depth).texts = true;  // outside its small buffer
    out.data.emplace<AstValue::Quoted>(AstValue::Quoted{std::move(text)});
    range = range_between(p, rest);
    return true;
  }

  // 2. Boolean.
  if (c0 == 'y' || c0 == 'n') {
    const std::size_t len = c0 == 'y' ? 3 : 2;
    // Byte tests stop at the NUL byte after the text.
    const bool spelled = c0 == 'y' ? s_[p.off + 1] == 'e' && s_[p.off + 2] == 's' : s_[p.off + 1] == 'o';
    if (spelled &&
        (p.off + len == n_ || !word_char_at(p.off + len))) {
      out.data.emplace<AstValue::Bool>(AstValue::Bool{c0 == 'y'});
      rest = p;
      rest.off += len;
      range = range_between(p, rest);
      return true;
    }
  }

  std::size_t word_end;
  if (take_word(p, word_end)) {
    // 3. Tagged block: a word, blanks and comments, then a block.
    Pos after_word = p;
    after_word.off = word_end;
    Pos q = after_word;
    skip_blanks_and_comments(q);
    if (q.off < n_ && s_[q.off] == '{') {
      auto& tagged = out.data.emplace<AstValue::TaggedBlock>();
      LineColRange brace;
      if (parse_block(q, depth, tagged.children, brace, rest)) {
        tagged.tag_start = p.off;
        tagged.tag_end = word_end;
        tagged.brace_line = brace.start_line;
        tagged.brace_col = brace.start_col;
        range = {p.line, p.col(), brace.end_line, brace.end_col};
        return true;
      }
    }
    // 4. Word: a number when it reads completely as a finite decimal number.
    rest = after_word;
    range = range_between(p, rest);
    if (is_digit(c0) || c0 == '-' || c0 == '+') {
      const auto v = word_number(std::string_view(s_ + p.off, word_end - p.off));
      if (v && std::isfinite(*v)) {
        out.data.emplace<AstValue::Number>(AstValue::Number{*v});
        return true;
      }
    }
    out.data.emplace<AstValue::Scalar>(AstValue::Scalar{static_cast<std::uint32_t>(p.off), static_cast<std::uint32_t>(word_end)});
    return true;
  }

  // 5. Signed number (in practice a leading "+").
  if (c0 == '+' || c0 == '-' || c0 == '.' || is_digit(c0)) {
    std::size_t i = p.off;
    if (s_[i] == '+' || s_[i] == '-') ++i;
    const std::size_t int_from = i;
    while (i < n_ && is_digit(s_[i])) ++i;
    bool ok = i > int_from;
    if (ok) {
      if (i < n_ && s_[i] == '.') {
        ++i;
        while (i < n_ && is_digit(s_[i])) ++i;
      }
    } else if (i < n_ && s_[i] == '.') {
      const std::size_t frac_from = ++i;
      while (i < n_ && is_digit(s_[i])) ++i;
      ok = i > frac_from;
    }
    if (ok && (i >= n_ || s_[i] == '%' || !word_char_at(i))) {
      const auto v = parse_f64(std::string_view(s_ + p.off, i - p.off));
      if (v) {
        if (s_[int_from] == '.') raw_findings_possible_ = true;  // a leading dot after the sign
        out.data.emplace<AstValue::Number>(AstValue::Number{*v});
        rest = p;
        rest.off = i;
        range = range_between(p, rest);
        return true;
      }
    }
  }

  // 6. Block.
  if (c0 == '{' || c0 == '#' || is_white(c0)) {
    auto& block = out.data.emplace<AstValue::Block>();
    LineColRange brace;
    if (parse_block(p, depth, block.children, brace, rest)) {
      range = brace;
      return true;
    }
  }
  return false;
}

bool Grammar::parse_block(const Pos& start, std::uint32_t depth, NodeList& children, LineColRange& brace, Pos& rest) {
  Pos open = start;
  skip_blanks_and_comments(open);
  if (open.off >= n_ || s_[open.off] != '{') return false;
  const std::uint32_t inner = depth + 1;
  if (inner > kMaxBlockDepth) {
    if (!too_deep_ || open.off < too_deep_->off) too_deep_ = open;
    return false;
  }
  if (inner == level_count_) levels_[level_count_++] = Level{};
  Level& items = level(inner);
  items.run = items.top;
  Pos cur = open;
  ++cur.off;
  Pos s;
  while (true) {
    s = cur;
    if (cur.off < n_ && s_[cur.off] == ',') ++cur.off;
    skip_white(cur);
    if (cur.off >= n_ || s_[cur.off] == '}') break;  // no item starts with "}"
    Pos after;
    if (!parse_statement(cur, inner, push(items, cur.off), after)) {
      pop_to(items, items.top - 1);
      if (stray_separator_at(cur, s.off)) {
        note_failure(cur, true);
        ++cur.off;
      } else {
        skip_unreadable(cur);
      }
      continue;
    }
    cur = after;
  }
  // A comma before the "}" or the end ends no item.
  if (s_[s.off] == ',' && s.off < n_) note_failure(s);
  rest = cur;
  children = NodeList::view(items.run, static_cast<std::size_t>(items.top - items.run));
  if (cur.off < n_) {
    ++rest.off;
    brace = range_between(open, rest);
    return true;
  }
  // Closed by the end of the text.
  raw_findings_possible_ = true;
  brace = {open.line, open.col(), s.line, s.col() + 1};
  return true;
}

bool Grammar::stray_separator_at(const Pos& p, std::size_t item_end) const {
  if (p.off != item_end || p.off >= n_ || (s_[p.off] != ';' && s_[p.off] != '`')) return false;
  std::size_t i = p.off + 1;
  while (s_[i] == ' ' || s_[i] == '\t' || s_[i] == '\r') ++i;  // the text ends with a NUL byte
  return i >= n_ || s_[i] == '\n' || s_[i] == '#' || s_[i] == '}';
}

void Grammar::skip_unreadable(Pos& p) {
  const std::size_t end = unreadable_end(text_, p.off);
  // A block refused for its depth is reported where it opens.
  if (!too_deep_ || too_deep_->off < p.off || too_deep_->off >= end) note_failure(p);
  advance_to(p, end);
}

bool Grammar::parse_top_item(const Pos& p, Pos& rest) {
  Level& top = level(0);
  if (parse_statement(p, 0, push(top, p.off), rest)) return true;
  pop_to(top, top.top - 1);
  return false;
}

NodeList Grammar::take_top_items() {
  Level& top = level(0);
  NodeList items = NodeList::view(top.run, static_cast<std::size_t>(top.top - top.run));
  top.run = top.top;
  return items;
}

void Grammar::parse_repeated_values(Pos eq, std::uint32_t depth, AstNode::Statement& st, Pos& after) {
  while (true) {
    ++eq.off;
    skip_blanks_and_comments(eq);
    AstValue next;
    LineColRange next_range;
    Pos next_after;
    if (!parse_value(eq, depth, next, next_range, next_after)) return;
    st.value = std::move(next);
    st.value_range = next_range;
    after = next_after;
    eq = after;
    if (eq.off == blank_memo_.from) {
      eq = blank_memo_.end;
    } else {
      skip_blanks_and_comments(eq);
    }
    if (eq.off >= n_ || s_[eq.off] != '=') return;
  }
}

bool Grammar::parse_statement(const Pos& p, std::uint32_t depth, AstNode& out, Pos& rest) {
  if (p.off >= n_) return false;
  if (s_[p.off] == '#') return parse_comment(p, out, rest);

  // Key, operator and value.
  std::size_t key_end;
  Pos key_rest;
  bool have_key = false;
  if (take_word(p, key_end)) {
    key_rest = p;
    key_rest.off = key_end;
    have_key = true;
  } else if (s_[p.off] == '"' && parse_quoted(p, nullptr, key_rest)) {
    have_key = true;
  }
  if (have_key) {
    Pos q = key_rest;
    skip_blanks_and_comments(q);
    Operator op = Operator::Eq;
    std::size_t op_len = 0;
    if (q.off < n_) {
      const char a = s_[q.off];
      const char b = q.off + 1 < n_ ? s_[q.off + 1] : '\0';
      if (a == '=') {
        op = Operator::Eq, op_len = 1;
      } else if (a == '<' && b == '=') {
        op = Operator::Le, op_len = 2;
      } else if (a == '>' && b == '=') {
        op = Operator::Ge, op_len = 2;
      } else if (a == '!' && b == '=') {
        op = Operator::Ne, op_len = 2;
      } else if (a == '<') {
        op = Operator::Lt, op_len = 1;
      } else if (a == '>') {
        op = Operator::Gt, op_len = 1;
      }
    }
    if (op_len != 0) {
      Pos op_end = q;
      op_end.off += op_len;
      Pos v = op_end;
      skip_blanks_and_comments(v);
      // A fresh node already holds an empty statement; every field is set below on success.
      auto* held = std::get_if<AstNode::Statement>(&out.data);
      auto& st = held != nullptr ? *held : out.data.emplace<AstNode::Statement>();
      Pos after;
      if (parse_value(v, depth, st.value, st.value_range, after)) {
        st.key_start = p.off;
        st.key_end = key_rest.off;
        st.set_key_range(range_between(p, key_rest));
        st.op_line = q.line;
        st.op_col = q.col();
        st.op = op;
        const auto kind = st.value.kind();
        if (kind != AstValue::Kind::Block && kind != AstValue::Kind::TaggedBlock) {
          // A value the raw-text passes read further than this one.
          if (after.off < n_ && !ends_value_run(s_[after.off]))
            raw_findings_possible_ = true;
          // Repeated assignment: a = b = c keeps the last value.
          Pos r = after;
          if (r.off == blank_memo_.from) {
            r = blank_memo_.end;  // a word value has looked past its blanks already
          } else {
            skip_blanks_and_comments(r);
          }
          if (r.off < n_ && s_[r.off] == '=') {
            raw_findings_possible_ = true;
            parse_repeated_values(r, depth, st, after);
          }
        }
        rest = after;
        return true;
      }
    }
  }

  // Bare value.
  auto& bare = out.data.emplace<AstNode::BareValue>();
  return parse_value(p, depth, bare.value, bare.range, rest);
}

LineColRange Grammar::error_range(const Pos& p) const {
  std::size_t i = p.off;
  int k = 0;
#if QMK_GRAMMAR_SSE2
  // Sixteen ASCII bytes without a line end are sixteen columns.
  if (i + 16 <= n_) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s_ + i));
    const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
    if ((_mm_movemask_epi8(v) | _mm_movemask_epi8(ends)) == 0) i += 16, k = 16;
  }
#endif
  for (; k < 20 && i < n_ && s_[i] != '\n' && s_[i] != '\r'; ++k)
    i += static_cast<unsigned char>(s_[i]) < 0x80 ? 1 : decode_utf8(text_, i).length;
  const auto len = static_cast<std::uint32_t>(i - p.off);
  return {p.line, p.col(), p.line, p.col() + (len == 0 ? 1 : len)};
}

}  // namespace qmk::grammar
