#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "parser/line_col_range.h"
#include "utils/text_position.h"

namespace qmk {

// Line starts and per-byte UTF-16 offsets of one text; converts byte ranges to protocol ranges.
// Texts of 4 GiB or more are indexed up to their first 4 GiB - 2 bytes.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text);

  // Protocol range (UTF-16 columns) of a byte range of the indexed text.
  Range to_lsp_range(const LineColRange& range) const;

  // UTF-16 units before the character holding each byte, plus the total as last entry.
  const std::vector<std::uint32_t>& utf16_at() const { return utf16_at_; }
  // 0, then the offset after every line feed.
  const std::vector<std::uint32_t>& line_starts() const { return line_starts_; }
  std::uint32_t text_len() const { return text_len_; }

 private:
  std::uint32_t utf16_character(std::uint32_t line, std::uint32_t byte_col) const;

  std::vector<std::uint32_t> utf16_at_;
  std::vector<std::uint32_t> line_starts_;
  std::uint32_t text_len_ = 0;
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
