/*
 * Converts between byte offsets in UTF-8 text and protocol positions, which count UTF-16 units and
 * also end a line at a lone carriage return. Building an index records the line starts and the
 * lines with non-ASCII bytes; build_tables, which needs both, then stores per-byte offsets for
 * those lines alone. Lookups find the line by binary search and leave the UTF-16 arithmetic to
 * utf16_before. The index keeps tables and not the text, and after construction only utf16_at adds
 * to them. The free functions at the end go the other way, from a position to bytes, walking the
 * text itself from its start.
 */
#include "utils/line_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>

#include "utils/text_lines.h"
#include "utils/unicode.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QMK_LINE_INDEX_SSE2 1
#else
#define QMK_LINE_INDEX_SSE2 0
#endif

namespace qmk {

namespace {

// Longest text the 32-bit tables can describe (the table has one entry more than bytes).
constexpr std::size_t kMaxIndexed = std::numeric_limits<std::uint32_t>::max() - 1;

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t kLineFeeds = 0x0A0A0A0A0A0A0A0AULL;

// High bit of each byte of `w` that is a line feed.
std::uint64_t line_feed_bits(std::uint64_t w) {
  const std::uint64_t y = w ^ kLineFeeds;
  // Adding 0x7F to the low seven bits carries into the top bit unless they are all zero, and never
  // into the next byte. A line feed gives y = 0, so its top bit stays clear and the inversion
  // marks it; 0x8A gives y = 0x80, whose own top bit keeps it unmarked.
  return ~(((y & kLowBits) + kLowBits) | y) & kHighBits;
}

// Line feeds in `text`.
std::size_t count_line_feeds(std::string_view text) {
  std::size_t count = 0;
  const char* const end = text.data() + text.size();
  // The loop step both counts the feed just found and moves past it, so the break on a failed
  // search must come first.
  for (const char* p = text.data(); p < end; ++p, ++count) {
    p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (p == nullptr) break;
  }
  return count;
}

// Writes the offsets of `text` into `out` (text.size() entries) and returns the total.
std::uint32_t fill_utf16_offsets(std::string_view text, std::uint32_t* out) {
  std::uint32_t u = 0;
  std::size_t i = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  while (i < text.size()) {
    if (p[i] < 0x80) {
      out[i] = u++;
      ++i;
      continue;
    }
    const DecodedChar d = decode_utf8(text, i);
    // Each byte of a character gets the offset of the character's start: "aé" fills 0, 1, 1 and
    // returns 2.
    for (std::uint32_t k = 0; k < d.length; ++k) out[i + k] = u;
    // From 0x10000 on, a character is a surrogate pair in UTF-16 and takes two units.
    u += d.code_point >= 0x10000 ? 2 : 1;
    i += d.length;
  }
  return u;
}

// Offsets just after each carriage return that no line feed follows.
std::vector<std::uint32_t> lone_cr_ends(std::string_view text) {
  std::vector<std::uint32_t> out;
  const char* const data = text.data();
  const char* const end = data + text.size();
  for (const char* p = data; p < end; ++p) {
    p = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
    if (p == nullptr) break;
    // A carriage return as the last byte counts as lone; testing for the end first keeps p[1]
    // inside the text.
    if (p + 1 == end || p[1] != '\n') out.push_back(static_cast<std::uint32_t>(p + 1 - data));
  }
  return out;
}

// One protocol line: its bytes without the line end, and the line-feed line holding it.
struct ProtocolLine {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::uint32_t lf_line = 0;
  std::size_t lf_begin = 0;
};

// Protocol line `line` of the text, counting the empty one after a final line end; none past it.
std::optional<ProtocolLine> find_protocol_line(std::string_view text, std::uint32_t line) {
  LineEndFinder ends(text);
  ProtocolLine at;
  std::size_t pos = 0;
  for (std::uint32_t k = 0; k < line; ++k) {
    const std::size_t t = ends.next(pos);
    if (t == std::string_view::npos) return std::nullopt;
    // A "\r\n" pair is one line end, so it is stepped over whole; otherwise its line feed would
    // open an extra line.
    const bool crlf = text[t] == '\r' && t + 1 < text.size() && text[t + 1] == '\n';
    pos = t + (crlf ? 2 : 1);
    if (crlf || text[t] == '\n') {
      ++at.lf_line;
      at.lf_begin = pos;
    }
  }
  const std::size_t t = ends.next(pos);
  at.begin = pos;
  at.end = t == std::string_view::npos ? text.size() : t;
  return at;
}

// Byte offset in `line` of UTF-16 column `character`, clamped to the line.
std::size_t byte_in_line(std::string_view line, std::uint32_t character) {
  const std::vector<std::uint32_t> table = utf16_offsets(line);
  // The table has one entry more than the line has bytes, so back() exists even for an empty line
  // and holds its length in units.
  return utf16_to_byte_offset(table, std::min(character, table.back()));
}

}  // namespace

std::vector<std::uint32_t> utf16_offsets(std::string_view text) {
  if (text.size() > kMaxIndexed) text = text.substr(0, kMaxIndexed);
  std::vector<std::uint32_t> out(text.size() + 1);
  out[text.size()] = fill_utf16_offsets(text, out.data());
  return out;
}

// Held through a shared pointer because a once_flag can be neither copied nor moved. Copies of an
// index share the one table, which fits them all since they describe the same text.
struct LineIndex::FullTable {
  std::once_flag once;
  std::vector<std::uint32_t> table;
};

LineIndex::LineIndex(std::string_view text) : full_(std::make_shared<FullTable>()) {
  if (text.size() > kMaxIndexed) text = text.substr(0, kMaxIndexed);
  text_len_ = static_cast<std::uint32_t>(text.size());
  const std::size_t n = text.size();

  // One pass for the line starts and the lines that hold a byte above 0x7F,
  // into a table counted first, so a huge text's table is never regrown.
  line_starts_.reserve(count_line_feeds(text) + 1);
  line_starts_.push_back(0);
  std::vector<std::uint32_t> non_ascii;
  // The open line is the last one in line_starts_. Comparing with the last entry is enough to keep
  // the list ascending and free of duplicates, because lines are visited in order.
  const auto mark_current_line = [&] {
    const auto line = static_cast<std::uint32_t>(line_starts_.size() - 1);
    if (non_ascii.empty() || non_ascii.back() != line) non_ascii.push_back(line);
  };
  // One bit per byte from `at`: line feeds and high bytes. A high byte belongs
  // to the line open before the next line feed.
  const auto take_block = [&](std::size_t at, std::uint64_t feeds, std::uint64_t high, unsigned bits_per_byte) {
    for (std::uint64_t m = feeds; m != 0; m &= m - 1) {
      // Mask of all bits below the lowest feed still in m, that is, of the bytes before that feed.
      const std::uint64_t below = (m & (~m + 1)) - 1;
      // This must come before the push below, which opens the next line and would have the high
      // bytes credited to it. Clearing them keeps later feeds in the block from counting them
      // again.
      if (high & below) {
        mark_current_line();
        high &= ~below;
      }
      // With eight bits per byte, a feed in byte 2 sets bit 23, and 23 / 8 = 2 gives a line start
      // at `at` + 3. The SSE2 masks have one bit per byte, so there the bit number is the byte
      // number.
      line_starts_.push_back(static_cast<std::uint32_t>(at + std::countr_zero(m) / bits_per_byte + 1));
    }
    // High bytes after the block's last feed belong to a line that may run on into the next block,
    // which can mark the same line again without harm.
    if (high) mark_current_line();
  };
  std::size_t i = 0;
#if QMK_LINE_INDEX_SSE2
  const __m128i feed = _mm_set1_epi8('\n');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const auto feeds = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, feed)));
    const auto high = static_cast<std::uint32_t>(_mm_movemask_epi8(v));
    if ((feeds | high) != 0) take_block(i, feeds, high, 1);
  }
#endif
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    take_block(i, line_feed_bits(w), w & kHighBits, 8);
  }
  for (; i < n; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') line_starts_.push_back(static_cast<std::uint32_t>(i + 1));
    else if (c >= 0x80) mark_current_line();
  }

  if (const std::vector<std::uint32_t> crs = lone_cr_ends(text); !crs.empty()) {
    protocol_starts_.reserve(line_starts_.size() + crs.size());
    // Both lists are sorted and share no offset, as each entry follows a different line-end byte.
    // For "a\rb\nc", {0, 4} and {2} merge into {0, 2, 4}.
    std::merge(line_starts_.begin(), line_starts_.end(), crs.begin(), crs.end(), std::back_inserter(protocol_starts_));
  }
  build_tables(text, non_ascii);
}

LineIndex::LineIndex(const LineIndex& whole, std::string_view text, std::uint32_t prefix)
    : full_(std::make_shared<FullTable>()) {
  const std::string_view dropped = text.substr(0, std::min<std::size_t>(prefix, text.size()));
  // The shortcut needs line starts that only shift. A cut or mismatched text, protocol starts from
  // lone carriage returns, or a line feed in the prefix would break that, so these cases scan the
  // remaining text anew.
  if (text.size() > kMaxIndexed || whole.text_len_ != text.size() || whole.has_lone_cr() ||
      dropped.find('\n') != std::string_view::npos) {
    *this = LineIndex(text.substr(dropped.size()));
    return;
  }
  text.remove_prefix(dropped.size());
  text_len_ = static_cast<std::uint32_t>(text.size());
  // The same lines, each starting `prefix` bytes earlier; the first may have
  // lost its non-ASCII bytes, which only costs it a table.
  line_starts_.resize(whole.line_starts_.size());
  line_starts_[0] = 0;
  // No feed lies in the prefix, so each later line starts beyond it and the subtraction cannot
  // wrap: with a prefix of 3, starts 0, 10, 20 become 0, 7, 17.
  for (std::size_t line = 1; line < line_starts_.size(); ++line) line_starts_[line] = whole.line_starts_[line] - prefix;
  build_tables(text, whole.wide_lines_);
}

void LineIndex::build_tables(std::string_view text, const std::vector<std::uint32_t>& non_ascii) {
  // Only the lines with a non-ASCII byte get entries: their UTF-16 start, their
  // per-byte offsets, and what the text saved up to their end. Every other line
  // starts at its byte start less what the non-ASCII lines before it saved.
  const auto lines = static_cast<std::uint32_t>(line_starts_.size());
  wide_lines_ = non_ascii;
  wide_units_.resize(non_ascii.size());
  wide_tables_.resize(non_ascii.size());
  wide_saved_.resize(non_ascii.size());
  std::size_t table_bytes = 0;
  for (const std::uint32_t marked : non_ascii)
    table_bytes += (marked + 1 < lines ? line_starts_[marked + 1] : text_len_) - line_starts_[marked];
  tables_.resize(table_bytes);
  std::uint32_t saved = 0;
  std::uint32_t at = 0;
  for (std::size_t k = 0; k < non_ascii.size(); ++k) {
    const std::uint32_t marked = non_ascii[k];
    const std::uint32_t from = line_starts_[marked];
    const std::uint32_t to = marked + 1 < lines ? line_starts_[marked + 1] : text_len_;
    wide_units_[k] = from - saved;
    wide_tables_[k] = at;
    saved += (to - from) - fill_utf16_offsets(text.substr(from, to - from), tables_.data() + at);
    wide_saved_[k] = saved;
    at += to - from;
  }
  saved_ = saved;
  total_units_ = text_len_ - saved;
}

const std::vector<std::uint32_t>& LineIndex::utf16_at() const {
  // The table is built once even when several threads or copies of the index ask for it first; the
  // returned reference lasts as long as some copy holds full_.
  std::call_once(full_->once, [this] {
    auto& table = full_->table;
    table.resize(std::size_t{text_len_} + 1);
    for (std::uint32_t line = 0; line < line_starts_.size(); ++line) {
      const std::uint32_t from = line_starts_[line];
      const std::uint32_t to = line + 1 < line_starts_.size() ? line_starts_[line + 1] : text_len_;
      for (std::uint32_t b = from; b < to; ++b) table[b] = utf16_before(line, b);
    }
    table[text_len_] = total_units_;
  });
  return full_->table;
}

std::uint32_t LineIndex::utf16_before(std::uint32_t line, std::uint32_t b) const {
  if (b >= text_len_) return total_units_;
  // Past the last non-ASCII line the whole saving applies; in pure-ASCII text it is 0 and bytes
  // equal units.
  if (wide_lines_.empty() || line > wide_lines_.back()) return b - saved_;
  const auto after = std::upper_bound(wide_lines_.begin(), wide_lines_.end(), line);
  if (after == wide_lines_.begin()) return b;  // no non-ASCII line before it
  const auto k = static_cast<std::size_t>(after - wide_lines_.begin()) - 1;
  // An ASCII line after some non-ASCII line: only the savings up to the nearest such line count.
  if (wide_lines_[k] != line) return b - wide_saved_[k];
  // `line` must really hold `b`, or this would read another line's entries.
  return wide_units_[k] + tables_[wide_tables_[k] + (b - line_starts_[line])];
}

std::uint32_t LineIndex::utf16_character(std::uint32_t line, std::uint32_t byte_col) const {
  if (line >= line_starts_.size()) return byte_col;
  const std::uint32_t s = line_starts_[line];
  // Added in 64 bits, since a start plus a very large column could wrap around in 32.
  const auto b = static_cast<std::uint32_t>(std::min<std::uint64_t>(text_len_, std::uint64_t{s} + byte_col));
  // A column past the line's end runs on into the lines after it.
  std::uint32_t holder = line;
  if (holder + 1 < line_starts_.size() && b >= line_starts_[holder + 1])
    holder = static_cast<std::uint32_t>(std::upper_bound(line_starts_.begin(), line_starts_.end(), b) -
                                        line_starts_.begin() - 1);
  const std::uint32_t at_b = utf16_before(holder, b);
  const std::uint32_t at_s = utf16_before(line, s);
  return at_b > at_s ? at_b - at_s : 0;
}

std::uint32_t LineIndex::line_holding(std::uint32_t b) const {
  return static_cast<std::uint32_t>(std::upper_bound(line_starts_.begin(), line_starts_.end(), b) -
                                    line_starts_.begin() - 1);
}

std::uint32_t LineIndex::utf16_before_offset(std::uint32_t offset, std::uint32_t line) const {
  if (offset >= text_len_) return total_units_;
  // The hint is checked before use, so a wrong one costs only a search. kNoLine fails the first
  // test, as line_starts_ never has more than 0xFFFFFFFF entries.
  const bool holds = line < line_starts_.size() && line_starts_[line] <= offset &&
                     (line + 1 == line_starts_.size() || offset < line_starts_[line + 1]);
  return utf16_before(holds ? line : line_holding(offset), offset);
}

Position LineIndex::to_lsp_position(std::uint32_t line, std::uint32_t byte_col) const {
  if (protocol_starts_.empty() || line >= line_starts_.size()) return Position{line, utf16_character(line, byte_col)};
  const std::uint32_t s = line_starts_[line];
  const auto b = static_cast<std::uint32_t>(std::min<std::uint64_t>(text_len_, std::uint64_t{s} + byte_col));
  // Past the line's end, the column runs on from its last protocol line.
  const std::uint32_t last = line + 1 < line_starts_.size() ? line_starts_[line + 1] - 1 : text_len_;
  const auto p = std::upper_bound(protocol_starts_.begin(), protocol_starts_.end(), std::min(b, last)) - 1;
  return Position{static_cast<std::uint32_t>(p - protocol_starts_.begin()),
                  utf16_before_offset(b) - utf16_before_offset(*p)};
}

Range LineIndex::to_lsp_range(const LineColRange& r) const {
  return Range{to_lsp_position(r.start_line, r.start_col), to_lsp_position(r.end_line, r.end_col)};
}

Position LineIndex::offset_to_position(std::uint32_t offset) const {
  const auto& starts = protocol_starts_.empty() ? line_starts_ : protocol_starts_;
  const std::uint32_t b = std::min(offset, text_len_);
  // Both tables begin with 0, so the search never returns begin() and stepping back one is valid.
  const auto p = std::upper_bound(starts.begin(), starts.end(), b) - 1;
  return Position{static_cast<std::uint32_t>(p - starts.begin()), utf16_before_offset(b) - utf16_before_offset(*p)};
}

bool LineIndex::is_ascii_line(std::uint32_t line) const {
  // A line past the text is not in the list either and so counts as ASCII.
  return !std::binary_search(wide_lines_.begin(), wide_lines_.end(), line);
}

std::size_t LineIndex::table_bytes() const {
  const std::size_t entries = line_starts_.capacity() + protocol_starts_.capacity() + wide_lines_.capacity() +
                              wide_units_.capacity() + wide_tables_.capacity() + wide_saved_.capacity() +
                              tables_.capacity();
  return entries * sizeof(std::uint32_t);
}

std::uint32_t LineIndex::protocol_line_count() const {
  return static_cast<std::uint32_t>((protocol_starts_.empty() ? line_starts_ : protocol_starts_).size());
}

std::pair<std::uint32_t, std::uint32_t> LineIndex::protocol_lines_of(std::uint32_t line) const {
  if (protocol_starts_.empty() || line >= line_starts_.size()) return {line, line};
  const auto at = [&](std::uint32_t b) {
    return static_cast<std::uint32_t>(std::upper_bound(protocol_starts_.begin(), protocol_starts_.end(), b) -
                                      protocol_starts_.begin() - 1);
  };
  const std::uint32_t last = line + 1 < line_starts_.size() ? line_starts_[line + 1] - 1 : text_len_;
  return {at(line_starts_[line]), at(last)};
}

std::uint32_t LineIndex::protocol_line_start(std::uint32_t line) const {
  // Not range-checked: `line` must be below protocol_line_count().
  return (protocol_starts_.empty() ? line_starts_ : protocol_starts_)[line];
}

std::size_t utf16_to_byte_offset(std::span<const std::uint32_t> t, std::uint32_t u) {
  const std::size_t n = t.size();
  // Handles the end and everything past it, so the search below is sure to find an entry.
  if (u >= t[n - 1]) return n - 1;
  const auto it = std::lower_bound(t.begin(), t.end(), u);
  const std::size_t i = static_cast<std::size_t>(it - t.begin());
  if (t[i] == u) return i;
  // Inside a character of two code units: go back to its first byte.
  const auto first = std::lower_bound(t.begin(), t.end(), t[i - 1]);
  return static_cast<std::size_t>(first - t.begin());
}

std::pair<std::uint32_t, std::uint32_t> position_to_byte_column(std::string_view text, std::uint32_t line,
                                                                std::uint32_t character) {
  const auto at = find_protocol_line(text, line);
  // A last line that is empty begins at the text's size and is handed back unchanged, as is any
  // line of an empty text.
  if (!at || at->begin >= text.size()) return {line, character};
  const std::size_t b = at->begin + byte_in_line(text.substr(at->begin, at->end - at->begin), character);
  return {at->lf_line, static_cast<std::uint32_t>(b - at->lf_begin)};
}

std::size_t position_to_offset(std::string_view text, Position position) {
  const auto at = find_protocol_line(text, position.line);
  if (!at) return text.size();
  return at->begin + byte_in_line(text.substr(at->begin, at->end - at->begin), position.character);
}

}  // namespace qmk
