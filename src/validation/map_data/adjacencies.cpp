/*
 * Checks a map's adjacency table line by line and appends a record for each problem. Blank lines,
 * comments, the header and the end marker are passed over. Other rows are first tested for their
 * number of columns, and only then are provinces, coordinates and rule read by position. Malformed
 * numbers are errors, while unknown ids and rules are warnings. The overload that takes an index
 * only builds the lookups and hands over.
 */
#include "validation/map_data/adjacencies.h"

#include <absl/strings/match.h>
#include <fmt/format.h>

#include "utils/line_index.h"
#include "utils/text_lines.h"
#include "utils/unicode.h"
#include "validation/diagnostics.h"
#include "validation/map_data/map_table.h"

namespace qmk {
namespace {

constexpr std::size_t kMinColumns = 9;

// The game's table closes with a line whose start and end provinces are -1.
bool is_end_marker(const std::vector<TableColumn>& columns) {
  // Reads the first two columns unchecked, so the caller must test the column count first.
  return trim_white_space(columns[0].text) == "-1" && trim_white_space(columns[1].text) == "-1";
}

}  // namespace

void validate_adjacencies(const MapLookups& lookups, std::string_view text, std::vector<Diagnostic>& diagnostics) {
  const LineIndex line_index(text);
  std::uint32_t number = 0;
  LineReader reader(text);
  // The counter is raised in the loop header, so skipped lines count too and reported line numbers
  // stay true to the text.
  for (std::string_view line; reader.next(line); ++number) {
    std::string_view trimmed = trim_white_space(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    if (trimmed.size() > 7 && trimmed.starts_with("From;To;")) continue;
    // Trimming removes leading blanks, so their number is handed to the split: for a line that
    // starts with two spaces the offset is 2.
    const auto offset = static_cast<std::uint32_t>(trimmed.data() - line.data());
    const auto columns = split_columns(trimmed, offset);
    auto report = [&](const TableColumn& column, DiagnosticSeverity severity, std::string message) {
      push_diagnostic(diagnostics, make_map_diagnostic(table_range(line_index, number, column.start, column.end()),
                                                       severity, std::move(message)));
    };
    if (columns.size() < kMinColumns) {
      push_diagnostic(diagnostics,
                      make_map_diagnostic(table_range(line_index, number, 0, static_cast<std::uint32_t>(line.size())),
                                          DiagnosticSeverity::Error,
                                          fmt::format("Expected at least 9 columns, found {}", columns.size())));
      continue;
    }
    // The end marker does not stop the loop; rows after it are checked too.
    if (is_end_marker(columns)) continue;
    auto check_end = [&](const TableColumn& column, std::string_view format_error, std::string_view unknown) {
      auto id = parse_map_id(column.text);
      if (!id)
        report(column, DiagnosticSeverity::Error, std::string(format_error));
      else if (is_unknown(lookups.province, *id))
        report(column, DiagnosticSeverity::Warning, fmt::format("{}{}", unknown, *id));
    };
    check_end(columns[0], "Start province ID must be an integer", "Unknown start province ID: ");
    check_end(columns[1], "End province ID must be an integer", "Unknown end province ID: ");

    const auto& through = columns[3];
    if (!through.text.empty()) {
      if (auto id = parse_coordinate(through.text)) {
        // Only a positive id is looked up, which also keeps the cast to unsigned from wrapping.
        // Zero or a negative value such as -1 counts as no through province and gives a hint on
        // sea rows only.
        if (*id > 0) {
          if (is_unknown(lookups.province, static_cast<std::uint32_t>(*id)))
            report(through, DiagnosticSeverity::Warning, fmt::format("Unknown through province ID: {}", *id));
        } else if (absl::EqualsIgnoreCase(absl::string_view(columns[2].text.data(), columns[2].text.size()), "sea")) {
          report(through, DiagnosticSeverity::Hint,
                 "Sea adjacencies usually require a Through province unless they directly border.");
        }
      } else if (!trim_white_space(through.text).empty()) {
        report(through, DiagnosticSeverity::Error, "Through province ID must be an integer");
      }
    }
    for (std::size_t k = 4; k <= 7; ++k) {
      const auto& column = columns[k];
      // A blank coordinate is accepted; anything else has to parse.
      if (!trim_white_space(column.text).empty() && !parse_coordinate(column.text))
        report(column, DiagnosticSeverity::Error, "Coordinate must be an integer");
    }
    std::string_view rule = trim_white_space(columns[8].text);
    // The trimmed name is looked up, but the whole column is reported. An empty rule is accepted.
    if (!rule.empty() && is_unknown(lookups.adjacency_rule, rule))
      report(columns[8], DiagnosticSeverity::Warning, fmt::format("Unknown adjacency rule: {}", rule));
  }
}

void validate_adjacencies(const SymbolIndex& index, std::string_view text, std::vector<Diagnostic>& diagnostics) {
  validate_adjacencies(map_lookups_from_index(index), text, diagnostics);
}

}  // namespace qmk
