/*
 * Runs file_kind over a table of paths and URIs, each paired with one of three map configurations,
 * and compares the kind it returns. The configuration supplies the file names of the two map
 * tables, so one path can change kind with it, while other kinds follow from the name, the folder
 * or the extension alone.
 */
#include <gtest/gtest.h>

#include "parser/file_kind.h"

namespace qmk {
namespace {

TEST(FileKind, DecidedOnWholeNamesOfThePathOrUri) {
  const MapConfig defaults;
  // The second name holds a folder, so both components must match: "/m/map/adj.csv" is the
  // adjacency table, but "/m/adj.csv" is just another table.
  const MapConfig custom{"provinces.csv", "map/adj.csv"};
  // Empty names must match nothing. If an empty name were accepted as the tail of a path, every
  // script would turn into a map table.
  const MapConfig empty{"", ""};
  struct Case {
    const char* path;
    const MapConfig* config;
    FileKind kind;
  };
  // Only the localisation extension ignores case: "a.YML" is recognised, while "DEFINITION.CSV"
  // and "Adjacency_Rules.txt" fall through to Script.
  const Case cases[] = {
      {"file:///m/localisation/a_l_english.yml", &defaults, FileKind::Localisation},
      {"/m/localisation/a.YML", &defaults, FileKind::Localisation},
      {R"(C:\m\localisation\a.Yml)", &defaults, FileKind::Localisation},
      {"/m/a.yml/b.txt", &defaults, FileKind::Script},
      {"/m/map/supply_nodes.txt", &defaults, FileKind::SupplyNodes},
      {R"(C:\m\map\railways.txt)", &defaults, FileKind::Railways},
      {"/m/map/buildings.txt", &defaults, FileKind::MapBuildings},
      {"/m/common/buildings.txt", &defaults, FileKind::Script},
      {"map/unitstacks.txt", &defaults, FileKind::Script},
      {"/m/map/weatherpositions.txt", &defaults, FileKind::WeatherPositions},
      {"/m/map/adjacency_rules.txt", &defaults, FileKind::AdjacencyRules},
      {"/m/common/adjacency_rules/adjacency_rules.txt", &defaults, FileKind::AdjacencyRules},
      {"adjacency_rules.txt", &defaults, FileKind::AdjacencyRules},
      {"/m/map/my_adjacency_rules.txt", &defaults, FileKind::Script},
      {"/m/common/scripted_effects/my_adjacency_rules.txt", &defaults, FileKind::Script},
      {"/m/map/Adjacency_Rules.txt", &defaults, FileKind::Script},
      {"/m/map/adjacencies.csv", &defaults, FileKind::Adjacencies},
      {"/m/other/adjacencies.csv", &defaults, FileKind::Adjacencies},
      {"/m/map/old_adjacencies.csv", &defaults, FileKind::OtherTable},
      {"/m/map/definition.csv", &defaults, FileKind::ProvinceDefinitions},
      {"/m/map/DEFINITION.CSV", &defaults, FileKind::Script},
      {"/m/map/provinces.csv", &custom, FileKind::ProvinceDefinitions},
      {"/m/map/adj.csv", &custom, FileKind::Adjacencies},
      {R"(C:\m\map\adj.csv)", &custom, FileKind::Adjacencies},
      {"/m/adj.csv", &custom, FileKind::OtherTable},
      {".csv", &defaults, FileKind::OtherTable},
      {"/m/events/a.txt", &defaults, FileKind::Script},
      {"untitled:Untitled-1", &defaults, FileKind::Script},
      {"/m/events/a.txt", &empty, FileKind::Script},
  };
  // The path is printed on failure because one loop runs the whole table.
  for (const Case& c : cases) EXPECT_EQ(file_kind(c.path, *c.config), c.kind) << c.path;
}

}  // namespace
}  // namespace qmk
