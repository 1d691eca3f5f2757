#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/protocol_types.h"

namespace qmk {

class LineIndex;

// One ";"-separated column: its text and the byte offset of its first byte in the line.
struct TableColumn {
  std::string_view text;
  std::uint32_t start = 0;
  std::uint32_t end() const { return start + static_cast<std::uint32_t>(text.size()); }
};

// Columns of a line; a trailing ";" yields a last, empty column. `offset` is
// added to every start (for a line that was trimmed in front).
std::vector<TableColumn> split_columns(std::string_view line, std::uint32_t offset = 0);

// Number forms of the map tables; surrounding blanks make a value invalid.
std::optional<std::uint32_t> parse_map_id(std::string_view text);         // "+"? digits, <= 4294967295
std::optional<std::uint32_t> parse_colour_component(std::string_view text);  // as an id, <= 255
std::optional<std::int32_t> parse_coordinate(std::string_view text);      // ("+"|"-")? digits, 32-bit


// Protocol range of the bytes [start, end) of one line, columns in UTF-16 units.
Range table_range(const LineIndex& line_index, std::uint32_t line, std::uint32_t start, std::uint32_t end);

}  // namespace qmk
