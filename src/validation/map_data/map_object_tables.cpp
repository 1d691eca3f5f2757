/*
 * Scans semicolon-separated map object tables line by line and warns when the leading column is a
 * well-formed id that the matching lookup lacks. Each scan takes a line from the reader, hands it
 * to unknown_leading_id and turns a returned id into a diagnostic at that line's zero-based
 * number. The overloads taking a SymbolIndex build the lookups and forward to the overloads that
 * do the work.
 */
#include "validation/map_data/map_object_tables.h"

#include <optional>

#include <fmt/format.h>

#include "utils/line_index.h"
#include "utils/text_lines.h"
#include "utils/unicode.h"
#include "validation/diagnostics.h"
#include "validation/map_data/map_table.h"

namespace qmk {
namespace {

// Unit-stack findings end at this fixed column whatever the line's length.
constexpr std::uint32_t kUnitStackEndColumn = 100;

// The column's text is a view into the scanned line, so a result must not outlive that text.
struct UnknownId {
  TableColumn column;
  std::uint32_t id;
};

// Column 0 of a line with at least `min_columns` columns, when it is an id that the consulted lookup lacks.
std::optional<UnknownId> unknown_leading_id(std::string_view line, std::size_t min_columns,
                                            const std::function<bool(std::uint32_t)>& lookup) {
  if (!lookup) return std::nullopt;
  const auto columns = split_columns(line);
  // Short lines are passed over in silence: with a minimum of 7, "12;a;b" has 3 columns and gives
  // no finding.
  if (columns.size() < min_columns) return std::nullopt;
  auto id = parse_map_id(columns[0].text);
  // Text that is no id is not reported either. If 12 is missing from the lookup, "12" is returned,
  // while " 12" fails to parse because of its blank.
  if (!id || lookup(*id)) return std::nullopt;
  return UnknownId{columns[0], *id};
}

Diagnostic column_warning(const LineIndex& line_index, std::uint32_t line, const TableColumn& column,
                          std::string message) {
  return make_map_diagnostic(table_range(line_index, line, column.start, column.end()), DiagnosticSeverity::Warning,
                             std::move(message));
}

}  // namespace

void validate_unit_stacks(const MapLookups& lookups, std::string_view text, std::vector<Diagnostic>& diagnostics) {
  // Unknown ids are the sole finding of this table, so without a province lookup the whole scan
  // can be skipped.
  if (!lookups.province) return;
  std::uint32_t number = 0;
  std::optional<LineIndex> line_index;  // built for the first finding
  LineReader reader(text);
  // The loop header advances the number, so lines without a finding still count and later ranges
  // stay on the right line.
  for (std::string_view line; reader.next(line); ++number) {
    if (auto unknown = unknown_leading_id(line, 7, lookups.province))
      push_diagnostic(diagnostics, make_map_diagnostic(line_range(line_index ? *line_index : line_index.emplace(text),
                                                                  number, 0, kUnitStackEndColumn),
                                                       DiagnosticSeverity::Warning,
                                                       fmt::format("Unknown province ID: {}", unknown->id)));
  }
}

// Unlike its two neighbours, this scan does not stop when its lookup is absent: empty lines are
// reported regardless, and unknown_leading_id makes the id check do nothing by itself.
void validate_map_buildings(const MapLookups& lookups, std::string_view text, std::vector<Diagnostic>& diagnostics) {
  const LineIndex line_index(text);
  std::uint32_t number = 0;
  LineReader reader(text);
  for (std::string_view line; reader.next(line); ++number) {
    // A line of blanks counts as empty too. The range uses the untrimmed length, so three spaces
    // are marked from 0 to 3.
    if (trim_white_space(line).empty()) {
      push_diagnostic(diagnostics,
                      make_map_diagnostic(table_range(line_index, number, 0, static_cast<std::uint32_t>(line.size())),
                                          DiagnosticSeverity::Warning,
                                          "Empty line in buildings.txt is counted as an error in HOI4 error logs."));
    } else if (auto unknown = unknown_leading_id(line, 7, lookups.state)) {
      push_diagnostic(diagnostics, column_warning(line_index, number, unknown->column,
                                                  fmt::format("Unknown state ID: {}", unknown->id)));
    }
  }
}

void validate_weather_positions(const MapLookups& lookups, std::string_view text,
                                std::vector<Diagnostic>& diagnostics) {
  if (!lookups.strategic_region) return;
  const LineIndex line_index(text);
  std::uint32_t number = 0;
  LineReader reader(text);
  for (std::string_view line; reader.next(line); ++number) {
    // Five columns are enough here, against seven in the other two tables.
    if (auto unknown = unknown_leading_id(line, 5, lookups.strategic_region))
      push_diagnostic(diagnostics, column_warning(line_index, number, unknown->column,
                                                  fmt::format("Unknown strategic region ID: {}", unknown->id)));
  }
}

// The temporary lookups live until the forwarded call returns, and the index they refer to belongs
// to the caller, so no closure dangles.
void validate_unit_stacks(const SymbolIndex& index, std::string_view text, std::vector<Diagnostic>& diagnostics) {
  validate_unit_stacks(map_lookups_from_index(index), text, diagnostics);
}

void validate_map_buildings(const SymbolIndex& index, std::string_view text, std::vector<Diagnostic>& diagnostics) {
  validate_map_buildings(map_lookups_from_index(index), text, diagnostics);
}

void validate_weather_positions(const SymbolIndex& index, std::string_view text,
                                std::vector<Diagnostic>& diagnostics) {
  validate_weather_positions(map_lookups_from_index(index), text, diagnostics);
}

}  // namespace qmk
