#include "utils/line_index.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "utils/unicode.h"

namespace qmk {

namespace {

// Longest text the 32-bit tables can describe (the table has one entry more than bytes).
constexpr std::size_t kMaxIndexed = std::numeric_limits<std::uint32_t>::max() - 1;

}  // namespace

std::vector<std::uint32_t> utf16_offsets(std::string_view text) {
  if (text.size() > kMaxIndexed) text = text.substr(0, kMaxIndexed);
  std::vector<std::uint32_t> out(text.size() + 1);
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
    for (std::uint32_t k = 0; k < d.length; ++k) out[i + k] = u;
    u += d.code_point >= 0x10000 ? 2 : 1;
    i += d.length;
  }
  out[text.size()] = u;
  return out;
}

LineIndex::LineIndex(std::string_view text) {
  if (text.size() > kMaxIndexed) text = text.substr(0, kMaxIndexed);
  text_len_ = static_cast<std::uint32_t>(text.size());
  line_starts_.push_back(0);
  const char* base = text.data();
  const char* end = base + text.size();
  for (const char* p = base; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))));) {
    ++p;
    line_starts_.push_back(static_cast<std::uint32_t>(p - base));
  }
  utf16_at_ = utf16_offsets(text);
}

std::uint32_t LineIndex::utf16_character(std::uint32_t line, std::uint32_t byte_col) const {
  if (line >= line_starts_.size()) return byte_col;
  const std::uint32_t s = line_starts_[line];
  const std::uint64_t b = std::min<std::uint64_t>(text_len_, std::uint64_t{s} + byte_col);
  const std::uint32_t at_b = utf16_at_[b];
  const std::uint32_t at_s = utf16_at_[s];
  return at_b > at_s ? at_b - at_s : 0;
}

Range LineIndex::to_lsp_range(const LineColRange& r) const {
  return Range{Position{r.start_line, utf16_character(r.start_line, r.start_col)},
               Position{r.end_line, utf16_character(r.end_line, r.end_col)}};
}

std::size_t utf16_to_byte_offset(std::span<const std::uint32_t> t, std::uint32_t u) {
  const std::size_t n = t.size();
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
  // Find the requested line; a final "\n" does not open a further line.
  std::size_t start = 0;
  for (std::uint32_t k = 0; k < line; ++k) {
    const std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) return {line, character};
    start = nl + 1;
  }
  if (start >= text.size()) return {line, character};
  std::size_t end = text.find('\n', start);
  if (end == std::string_view::npos) {
    end = text.size();
  } else if (end > start && text[end - 1] == '\r') {
    --end;
  }
  const std::vector<std::uint32_t> table = utf16_offsets(text.substr(start, end - start));
  const std::uint32_t u = std::min(character, table.back());
  return {line, static_cast<std::uint32_t>(utf16_to_byte_offset(table, u))};
}

}  // namespace qmk
