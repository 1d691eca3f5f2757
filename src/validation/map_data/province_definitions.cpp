/*
 * Checks a province table line by line: the column count first, then the form of single columns,
 * and last the terrain name against a set of known names. The set is built once per call, from the
 * lookups or, when they yield nothing, from the built-in defaults. Apart from a short line, which
 * ends its own check at once, a problem in one column does not stop the others, so one line can
 * give several findings.
 */
#include "validation/map_data/province_definitions.h"

#include <string>

#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>

#include "utils/line_index.h"
#include "utils/text_lines.h"
#include "utils/unicode.h"
#include "validation/diagnostics.h"
#include "validation/map_data/map_table.h"

namespace qmk {

const std::array<std::string_view, 14> DEFAULT_TERRAINS = {
    "unknown", "ocean", "forest", "hills", "mountain", "plains", "urban",
    "jungle", "marsh", "desert", "lakes", "water_fjords", "water_shallow_sea", "water_deep_ocean"};

namespace {

// The checks index columns 0 to 7, so eight is the least count that keeps each access in bounds.
constexpr std::size_t kMinColumns = 8;

absl::flat_hash_set<std::string> terrain_set(const MapLookups& lookups) {
  absl::flat_hash_set<std::string> names;
  if (lookups.terrain_names)
    for (auto& name : lookups.terrain_names()) names.insert(std::move(name));
  // Covers both an absent function and one that returns no names, so the set is never empty.
  if (names.empty())
    for (auto name : DEFAULT_TERRAINS) names.emplace(name);
  return names;
}

}  // namespace

void validate_province_definitions(const MapLookups& lookups, std::string_view text,
                                   std::vector<Diagnostic>& diagnostics) {
  const auto terrains = terrain_set(lookups);
  const LineIndex line_index(text);
  std::uint32_t number = 0;
  LineReader reader(text);
  for (std::string_view line; reader.next(line); ++number) {
    std::string_view trimmed = trim_white_space(line);
    // The trimmed text serves just this test. The split below takes the raw line, so column
    // offsets need no correction for leading blanks.
    if (trimmed.empty() || trimmed.front() == '#') continue;
    const auto columns = split_columns(line);
    auto report = [&](const TableColumn& column, std::string message) {
      push_diagnostic(diagnostics, make_map_diagnostic(table_range(line_index, number, column.start, column.end()),
                                                       DiagnosticSeverity::Error, std::move(message)));
    };
    // Must come before any column is read: "1;2;3" is reported with 3 columns and left there.
    // Columns past the eighth are not looked at.
    if (columns.size() < kMinColumns) {
      push_diagnostic(diagnostics,
                      make_map_diagnostic(table_range(line_index, number, 0, static_cast<std::uint32_t>(line.size())),
                                          DiagnosticSeverity::Error,
                                          fmt::format("Expected at least 8 columns, found {}", columns.size())));
      continue;
    }
    // The game reads numbers with blanks around them (its own table has "5 " as a continent).
    auto numeric = [](const TableColumn& column) { return trim_white_space(column.text); };
    // The parser rejects blanks, hence the trimmed copy, but the report takes the original column,
    // so the marked range includes its blanks.
    if (!parse_map_id(numeric(columns[0]))) report(columns[0], "Province ID must be an integer");
    for (std::size_t k = 1; k <= 3; ++k)
      if (!parse_colour_component(numeric(columns[k])))
        report(columns[k], "Color component must be an integer between 0 and 255");
    std::string_view type = trim_white_space(columns[4].text);
    // This comparison is case-sensitive, as is the coastal one: "Land" is reported.
    if (type != "land" && type != "sea" && type != "lake")
      report(columns[4], "Province type must be 'land', 'sea', or 'lake'");
    std::string_view coastal = trim_white_space(columns[5].text);
    if (coastal != "true" && coastal != "false") report(columns[5], "Coastal status must be 'true' or 'false'");
    if (!parse_map_id(numeric(columns[7]))) report(columns[7], "Continent must be an integer");
    // Lower case lets "Forest" match the default name "forest"; the message shows the lowered form
    // as well.
    std::string terrain = to_lower_full(trim_white_space(columns[6].text));
    // An empty terrain column is accepted without a finding.
    if (!terrain.empty() && !terrains.contains(terrain)) {
      const auto& column = columns[6];
      push_diagnostic(
          diagnostics,
          make_diagnostic(table_range(line_index, number, column.start, column.end()), DiagnosticCode::QMK5005,
                          fmt::format("Unknown terrain '{}'. Terrains are defined in common/terrain/*.txt", terrain)));
    }
  }
}

void validate_province_definitions(const SymbolIndex& index, std::string_view text,
                                   std::vector<Diagnostic>& diagnostics) {
  validate_province_definitions(map_lookups_from_index(index), text, diagnostics);
}

}  // namespace qmk
