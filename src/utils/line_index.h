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
// Ranges inside the program count lines by line feeds alone; the protocol also
// ends a line at a carriage return that no line feed follows. Texts without
// such a carriage return convert in constant time, the others through the byte
// offset in logarithmic time.
// Pure-ASCII lines need no table; only lines with other bytes keep per-byte offsets.
// Texts of 4 GiB or more are indexed up to their first 4 GiB - 2 bytes.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text);
  // The index of `text` without its first `prefix` bytes, from the index of the whole `text`;
  // cheaper than a new scan when the prefix holds no line feed.
  LineIndex(const LineIndex& whole, std::string_view text, std::uint32_t prefix);

  // Protocol range (UTF-16 columns) of a byte range of the indexed text. A
  // line past the text keeps its line and byte columns; a column past its
  // line's end runs on into the following bytes from the line's last
  // protocol line, up to the end of the text.
  Range to_lsp_range(const LineColRange& range) const;

  // Protocol position of a byte offset (clamped to the text's end).
  Position offset_to_position(std::uint32_t offset) const;
  // UTF-16 units before the character holding byte `offset` (clamped to the text's end);
  // `line`, when it is the line (by line feeds) holding the offset, saves its search.
  std::uint32_t utf16_before_offset(std::uint32_t offset, std::uint32_t line = kNoLine) const;
  static constexpr std::uint32_t kNoLine = 0xFFFFFFFF;

  // True when line `line` (by line feeds) of the text holds only ASCII bytes.
  bool is_ascii_line(std::uint32_t line) const;
  // True when some line ends in a carriage return alone.
  bool has_lone_cr() const { return !protocol_starts_.empty(); }
  // Lines as the protocol counts them: ended by "\r\n", "\n" or a lone "\r";
  // a line end at the very end of the text opens a last, empty line.
  std::uint32_t protocol_line_count() const;
  std::uint32_t protocol_line_start(std::uint32_t line) const;
  // The first and last protocol line of line `line` (by line feeds); a line
  // past the text is itself both.
  std::pair<std::uint32_t, std::uint32_t> protocol_lines_of(std::uint32_t line) const;

  // UTF-16 units before the character holding each byte, plus the total as last entry.
  // Built on first use.
  const std::vector<std::uint32_t>& utf16_at() const;
  // 0, then the offset after every line feed.
  const std::vector<std::uint32_t>& line_starts() const { return line_starts_; }
  std::uint32_t text_len() const { return text_len_; }
  // Bytes held by the tables, the one built by utf16_at aside.
  std::size_t table_bytes() const;

 private:
  struct FullTable;

  // Line UTF-16 starts and per-line offsets, given the line starts and the lines with non-ASCII bytes.
  void build_tables(std::string_view text, const std::vector<std::uint32_t>& non_ascii);

  // UTF-16 units before the character holding byte `b` of line `line` (b <= text_len).
  std::uint32_t utf16_before(std::uint32_t line, std::uint32_t b) const;
  std::uint32_t utf16_character(std::uint32_t line, std::uint32_t byte_col) const;

  // The index of the line (by line feeds) holding byte `b` (b <= text_len).
  std::uint32_t line_holding(std::uint32_t b) const;
  Position to_lsp_position(std::uint32_t line, std::uint32_t byte_col) const;

  std::vector<std::uint32_t> line_starts_;
  // With a lone carriage return: 0, then the offset after every line end of
  // any kind; empty otherwise (the protocol lines are the line-feed lines).
  std::vector<std::uint32_t> protocol_starts_;
  // The lines with a non-ASCII byte, ascending; for each, the UTF-16 units
  // before its start, where its byte offsets start in `tables_`, and the bytes
  // minus UTF-16 units of the text up to its end.
  std::vector<std::uint32_t> wide_lines_;
  std::vector<std::uint32_t> wide_units_;
  std::vector<std::uint32_t> wide_tables_;
  std::vector<std::uint32_t> wide_saved_;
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

// (line, byte column) of a protocol position, the line counted by line feeds
// alone; a character past its protocol line's end means that end. A protocol
// line that does not exist (a line end at the very end of the text opens none)
// is returned unchanged.
std::pair<std::uint32_t, std::uint32_t> position_to_byte_column(std::string_view text, std::uint32_t line,
                                                                std::uint32_t character);

// Byte offset of a protocol position in `text`: a line past the last one
// means the end of the text, a character past its line's end the line's end
// (before its line end), a character inside a surrogate pair the start of
// that character.
std::size_t position_to_offset(std::string_view text, Position position);

}  // namespace qmk
