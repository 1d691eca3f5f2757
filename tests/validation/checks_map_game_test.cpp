/*
 * Runs the map validators over the files of an installed game and expects them to stay silent. The
 * first test passes an empty index, which leaves the lookups of known ids unset, so what remains
 * is the checks on form. The second gathers ids and rule names from the game's own files, wraps
 * them in MapLookups and validates files that refer to them, so references between files have to
 * resolve. Both tests need the game directory and give a short list of findings when they fail.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "index/symbol_index.h"
#include "parser/parser.h"
#include "support/paths.h"
#include "validation/map_data/adjacencies.h"
#include "utils/text_lines.h"
#include "utils/unicode.h"
#include "validation/map_data/map_object_tables.h"
#include "validation/map_data/map_table.h"
#include "validation/map_data/province_definitions.h"
#include "validation/map_data/province_lists.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

using TableValidator = void (*)(const SymbolIndex&, std::string_view, std::vector<Diagnostic>&);

std::string describe(const fs::path& file, const std::vector<Diagnostic>& diagnostics) {
  std::string out;
  for (std::size_t i = 0; i < diagnostics.size() && i < 10; ++i)
    out += file.filename().string() + ":" + std::to_string(diagnostics[i].range.start.line + 1) + ": " +
           diagnostics[i].message + "\n";
  return out;
}

// With an empty index, the game's own map files are correct: no finding at all.
TEST(ChecksMapGame, GameMapFilesGiveNoFindingsWithAnEmptyIndex) {
  QMK_REQUIRE_GAME();
  const fs::path map = test::game_dir() / "map";
  const SymbolIndex index;

  const std::pair<const char*, TableValidator> tables[] = {
      {"definition.csv", validate_province_definitions},
      {"adjacencies.csv", validate_adjacencies},
      {"unitstacks.txt", validate_unit_stacks},
      {"buildings.txt", validate_map_buildings},
      {"weatherpositions.txt", validate_weather_positions},
      {"adjacency_rules.txt", validate_adjacency_rules},
  };
  int checked = 0;
  for (const auto& [name, validate] : tables) {
    const fs::path file = map / name;
    if (!fs::exists(file)) continue;
    std::vector<Diagnostic> diagnostics;
    validate(index, test::read_file(file), diagnostics);
    EXPECT_TRUE(diagnostics.empty()) << describe(file, diagnostics);
    ++checked;
  }
  // Missing files are skipped above, so without this floor the test would pass with nothing
  // checked.
  EXPECT_GE(checked, 3);

  int regions = 0;
  for (const auto& entry : fs::directory_iterator(map / "strategicregions")) {
    if (entry.path().extension() != ".txt") continue;
    std::vector<Diagnostic> diagnostics;
    validate_strategic_region_provinces(index, parse_script(test::read_file(entry.path())), diagnostics);
    EXPECT_TRUE(diagnostics.empty()) << describe(entry.path(), diagnostics);
    ++regions;
  }
  EXPECT_GT(regions, 100);
}

// Leading number of file names such as "12-Name.txt".
std::set<std::uint32_t> ids_of_files(const fs::path& folder) {
  std::set<std::uint32_t> ids;
  for (const auto& entry : fs::directory_iterator(folder)) {
    auto name = entry.path().filename().string();
    // For 12-Name.txt the part before the dash is 12. Blanks are trimmed first because
    // parse_map_id refuses them. Without a dash, find gives npos and substr keeps the whole name,
    // so 12.txt does not parse and is left out.
    if (auto id = parse_map_id(trim_white_space(std::string_view(name).substr(0, name.find('-'))))) ids.insert(*id);
  }
  return ids;
}

// Lookups filled from the game's own files: its references resolve.
TEST(ChecksMapGame, GameReferencesResolveAgainstGameDefinitions) {
  QMK_REQUIRE_GAME();
  const fs::path game = test::game_dir();
  std::set<std::uint32_t> provinces;
  const std::string definitions = test::read_file(game / "map/definition.csv");
  // Indexing column 0 is valid for a blank line too, since split_columns gives one empty column
  // for empty text. Lines whose first column is no number add nothing.
  for (auto line : split_lines(definitions))
    if (auto id = parse_map_id(split_columns(line)[0].text)) provinces.insert(*id);
  const std::string rules_text = test::read_file(game / "map/adjacency_rules.txt");
  std::set<std::string, std::less<>> rules;
  const ParsedFile rules_parse = parse_script(rules_text);
  for (const auto& top : rules_parse.items)
    if (const auto* s = top.statement(); s && s->value.block())
      for (const auto& item : s->value.block()->children)
        if (const auto* name = item.statement(); name && rules_parse.key(*name) == "name")
          rules.emplace(*value_text(name->value, rules_parse.text_view()));
  // Stops here if too little was gathered; with a lookup that is set but nearly empty, almost
  // every reference below would be reported as unknown.
  ASSERT_GT(provinces.size(), 10000u);
  ASSERT_GT(rules.size(), 5u);

  // The lookups capture the sets by reference, so the sets have to outlive them. No terrain names
  // are given, as definition.csv serves here as the source of ids and is not validated.
  MapLookups lookups;
  lookups.province = [&](std::uint32_t id) { return provinces.contains(id); };
  const auto states = ids_of_files(game / "history/states");
  lookups.state = [&](std::uint32_t id) { return states.contains(id); };
  const auto regions = ids_of_files(game / "map/strategicregions");
  lookups.strategic_region = [&](std::uint32_t id) { return regions.contains(id); };
  lookups.adjacency_rule = [&](std::string_view name) { return rules.contains(name); };

  using Validator = void (*)(const MapLookups&, std::string_view, std::vector<Diagnostic>&);
  const std::pair<const char*, Validator> files[] = {
      {"map/adjacencies.csv", validate_adjacencies},
      {"map/buildings.txt", validate_map_buildings},
      {"map/weatherpositions.txt", validate_weather_positions},
      {"map/adjacency_rules.txt", validate_adjacency_rules},
  };
  for (const auto& [name, validate] : files) {
    std::vector<Diagnostic> diagnostics;
    validate(lookups, test::read_file(game / name), diagnostics);
    // Sea adjacencies without a through province are hints, not faults.
    std::erase_if(diagnostics, [](const Diagnostic& d) { return d.severity == DiagnosticSeverity::Hint; });
    EXPECT_TRUE(diagnostics.empty()) << describe(game / name, diagnostics);
  }
  for (const auto& entry : fs::directory_iterator(game / "map/strategicregions")) {
    std::vector<Diagnostic> diagnostics;
    validate_strategic_region_provinces(lookups, parse_script(test::read_file(entry.path())), diagnostics);
    EXPECT_TRUE(diagnostics.empty()) << describe(entry.path(), diagnostics);
  }
}

}  // namespace
}  // namespace qmk
