#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "utils/line_col_range.h"
#include "utils/text_position.h"

namespace qmk {

// Line starts and UTF-16 offsets of one text; converts byte ranges to protocol ranges.
// Pure-ASCII lines need no table; only lines with other bytes keep per-byte offsets.
// Texts of 4 GiB or more are indexed up to their first 4 GiB - 2 bytes.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text);
  // The index of `text` without its first `prefix` bytes, from the index of the whole `text`;
  // cheaper than a new scan when the prefix holds no line feed.
  LineIndex(const LineIndex& whole, std::string_view text, std::uint32_t prefix);

  // Protocol range (UTF-16 columns) of a byte range of the indexed text.
  Range to_lsp_range(const LineColRange& range) const;

  // UTF-16 units before the character holding each byte, plus the total as last entry.
  // Built on first use.
  const std::vector<std::uint32_t>& utf16_at() const;
  // 0, then the offset after every line feed.
  const std::vector<std::uint32_t>& line_starts() const { return line_starts_; }
  std::uint32_t text_len() const { return text_len_; }

 private:
  struct FullTable;

  // Line UTF-16 starts and per-line offsets, given the line starts and the lines with non-ASCII bytes.
  void build_tables(std::string_view text, const std::vector<std::uint32_t>& non_ascii);

  // UTF-16 units before the character holding byte `b` of line `line` (b <= text_len).
  std::uint32_t utf16_before(std::uint32_t line, std::uint32_t b) const;
  std::uint32_t utf16_character(std::uint32_t line, std::uint32_t byte_col) const;

  std::vector<std::uint32_t> line_starts_;
  // Per line up to the last one with a non-ASCII byte: the UTF-16 units
  // before its start, and where its byte offsets start in `tables_`
  // (kAsciiLine for a pure-ASCII line).
  std::vector<std::uint32_t> line_units_;
  std::vector<std::uint32_t> line_table_;
  std::vector<std::uint32_t> tables_;
  std::uint32_t saved_ = 0;  // bytes minus UTF-16 units of the whole text
  std::uint32_t text_len_ = 0;
  std::uint32_t total_units_ = 0;
  std::shared_ptr<FullTable> full_;
};

// For each byte, the UTF-16 units before its character; one extra last entry with the total.
std::vector<std::uint32_t> utf16_offsets(std::string_view text);

// Byte offset of UTF-16 column `u` in a line's utf16_offsets table (never empty); a column inside a
// surrogate pair maps to the start of its character, one past the end to the line length.
std::size_t utf16_to_byte_offset(std::span<const std::uint32_t> table, std::uint32_t u);

// (line, byte column) of a protocol position; a line that does not exist is returned unchanged.
std::pair<std::uint32_t, std::uint32_t> position_to_byte_column(std::string_view text, std::uint32_t line,
                                                                std::uint32_t character);

}  // namespace qmk
