#include "features/hover/loc_reference.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "features/hover/loc_patterns.h"
#include "utils/line_index.h"

namespace qmk {
namespace {

// Line `number` without its line end; none when the text has no such line
// (a final line feed opens none).
std::optional<std::string_view> line_of(std::string_view text, std::uint32_t number) {
  std::size_t start = 0;
  for (std::uint32_t k = 0; k < number; ++k) {
    const std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) return std::nullopt;
    start = nl + 1;
  }
  if (start >= text.size()) return std::nullopt;
  std::size_t end = text.find('\n', start);
  if (end == std::string_view::npos) end = text.size();
  if (end > start && text[end - 1] == '\r') --end;
  return text.substr(start, end - start);
}

// The "."-separated segment of the bracket command holding byte `column`; none
// when the column lies on a bracket or a ".".
std::optional<std::string> bracket_segment(std::string_view line, const PatternMatch& m, std::size_t column) {
  if (column < m.group_start || column >= m.group_end) return std::nullopt;
  const std::string_view inner = m.group(line);
  const std::size_t at = column - m.group_start;
  if (inner[at] == '.') return std::nullopt;
  const std::size_t dot_before = inner.rfind('.', at);
  const std::size_t start = dot_before == std::string_view::npos ? 0 : dot_before + 1;
  const std::size_t end = std::min(inner.find('.', at), inner.size());
  return std::string(inner.substr(start, end - start));
}

}  // namespace

std::optional<std::string> loc_reference_at(std::string_view text, Position position) {
  const auto [number, column] = position_to_byte_column(text, position.line, position.character);
  const auto line = line_of(text, number);
  if (!line) return std::nullopt;
  if (const auto m = match_holding(*line, find_bracket_command, column))
    if (auto segment = bracket_segment(*line, *m, column)) return segment;
  if (const auto m = match_holding(*line, find_variable_reference, column)) return std::string(m->group(*line));
  return std::nullopt;
}

}  // namespace qmk
