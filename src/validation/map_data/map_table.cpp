/*
 * Cuts table lines into columns with byte offsets, parses their numbers strictly and converts byte
 * spans to protocol ranges. Validators split a line first, parse a column's text, then pass that
 * column's start and end to table_range for a finding.
 */
#include "validation/map_data/map_table.h"

#include <climits>


#include "parser/ast.h"
#include "utils/line_index.h"
#include "utils/numbers.h"

namespace qmk {

// The result is never empty, so column 0 can be read even for an empty line. "a;;b" gives columns
// starting at 0, 2 and 3, the middle one empty.
std::vector<TableColumn> split_columns(std::string_view line, std::uint32_t offset) {
  std::vector<TableColumn> columns;
  std::size_t start = 0;
  while (true) {
    std::size_t semi = line.find(';', start);
    std::size_t end = semi == std::string_view::npos ? line.size() : semi;
    columns.push_back(TableColumn{line.substr(start, end - start), offset + static_cast<std::uint32_t>(start)});
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  return columns;
}

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The number forms admit only a sign and ASCII digits.
bool is_plain_integer(std::string_view text, bool allow_minus) {
  // One sign at most is dropped: "+7" passes, "+" and "+-7" fail.
  if (!text.empty() && (text.front() == '+' || (allow_minus && text.front() == '-'))) text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text)
    if (!is_ascii_digit(c)) return false;
  return true;
}

}  // namespace

std::optional<std::uint32_t> parse_map_id(std::string_view text) {
  if (!is_plain_integer(text, false)) return std::nullopt;
  return parse_u32(text);
}

std::optional<std::uint32_t> parse_colour_component(std::string_view text) {
  auto value = parse_map_id(text);
  if (!value || *value > 255) return std::nullopt;
  return value;
}

std::optional<std::int32_t> parse_coordinate(std::string_view text) {
  if (!is_plain_integer(text, true)) return std::nullopt;
  return parse_i32(text);
}

Range table_range(const LineIndex& line_index, std::uint32_t line, std::uint32_t start, std::uint32_t end) {
  return line_index.to_lsp_range(LineColRange{line, start, line, end});
}

}  // namespace qmk
