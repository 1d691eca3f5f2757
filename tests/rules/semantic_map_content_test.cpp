/*
 * Runs the rules over short script texts and compares what they report on buildings, resources,
 * state categories, terrains, provinces and victory points. Each table row picks a filled or an
 * empty index, and semantic_rows turns the findings into lines of code, zero-based position and
 * message. Both indexes are built once and shared by the tests, so a test must only read them. Two
 * further tests cover what those lines leave out or need a different code list for: severity with
 * fix data, and the check of terrain files.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/semantic_rule_rows.h"
#include "support/index_fixture.h"
#include "support/rule_harness.h"

namespace qmk {
namespace {

using test::IndexFixture;

// Findings with other codes are dropped before the comparison, so a row need not list what
// unrelated rules say about its text. A row that expects a code missing here would fail even when
// the rule reports it.
const std::vector<std::string> kCodes = {"QMK1002", "QMK5001", "QMK5002", "QMK5003",
                                         "QMK5004", "QMK5005", "QMK002",  "QMK2001"};

// The lambda holds terrain by reference, so it is valid only while this call runs.
void add_province(IndexFixture& fx, const char* id, const char* terrain) {
  fx.add(IndexKind::Province, id, "/game/map/definition.csv", {},
         [&](ProvinceRecord& r) { r.terrain = terrain; });
}

// Built on the first call and then shared. Names differing in case from script values, such as
// "steel" against Steel, are what the case-sensitive rows rely on.
IndexFixture& loaded() {
  static IndexFixture fx = [] {
    IndexFixture f;
    f.add(IndexKind::Building, "infrastructure", "/game/common/buildings/b.txt", {},
          [](BuildingRecord& r) { r.max_level = 5; });
    f.add(IndexKind::Building, "naval_base", "/game/common/buildings/b.txt", {},
          [](BuildingRecord& r) { r.max_level = 10; });
    // No maximum level is set here, which is why "bunker = 99" brings no finding in
    // LevelAboveMaximum.
    f.add(IndexKind::Building, "bunker", "/game/common/buildings/b.txt");
    f.add(IndexKind::Resource, "steel", "/game/common/resources/r.txt");
    f.add(IndexKind::StateCategory, "rural", "/game/common/state_category/r.txt");
    f.add(IndexKind::StateCategory, "city", "/game/common/state_category/c.txt");
    f.add(IndexKind::Terrain, "plains", "/game/common/terrain/t.txt");
    f.add(IndexKind::Terrain, "ocean", "/game/common/terrain/t.txt", {},
          [](TerrainRecord& r) { r.naval_terrain = true; });
    f.add(IndexKind::Terrain, "deep_ocean", "/game/common/terrain/t.txt", {},
          [](TerrainRecord& r) { r.naval_terrain = true; });
    f.add(IndexKind::Terrain, "Forest", "/game/common/terrain/t.txt");
    add_province(f, "1", "plains");
    // The padding and the capital are deliberate: they make the terrain-file test show both
    // trimming and lower-casing. The other provinces name terrains spelled as indexed.
    add_province(f, "2", "  Forest ");
    add_province(f, "5", "ocean");
    add_province(f, "1234", "plains");
    return f;
  }();
  return fx;
}

// With nothing indexed, an unknown name cannot be told from a map that was not loaded, so the rows
// using this index expect no finding.
IndexFixture& empty_index() {
  static IndexFixture fx;
  return fx;
}

struct Row {
  const char* name;
  bool loaded;
  std::string path;
  std::string text;
  std::vector<std::string> expected;
};

class MapContentRules : public testing::TestWithParam<Row> {};

TEST_P(MapContentRules, Findings) {
  const Row& row = GetParam();
  IndexFixture& fx = row.loaded ? loaded() : empty_index();
  // Whole vectors are compared, so the order of the findings and their number count as well as
  // their text.
  EXPECT_EQ(test::semantic_rows(fx.index(), row.path, row.text, kCodes), row.expected);
}

// kRows copies this string during static initialisation, which follows the order of definition
// within a file, so it has to stay above the table.
const std::string kState = "/mod/history/states/1.txt";

// Province numbers are clamped before the lookup: -5 is reported as 0 and 99999999999 as
// 4294967295, while 5.9 passes as the indexed 5 and a quoted "77" is not looked up. Of two
// victory_points blocks in a state, a province outside the list is expected only from the last:
// the 5 in VictoryPointOutsideState stands in the first block and stays silent, the 5 in
// VictoryPointNotInProvinces stands in the second and is reported.
const Row kRows[] = {
    {"LevelAboveMaximum", true, kState, "buildings = { infrastructure = 12 bunker = 99 infrastructure = \"12\" }",
     {"QMK1002 0:31 Building level 12 exceeds maximum level 5 for 'infrastructure'"}},
    {"ProvinceBuildings", true, kState, "buildings = { 1234 = { naval_base = 11 dock = 1 } }",
     // The unknown name is reported when the buildings block is checked, before its levels are walked.
     {"QMK5003 0:39 Unknown building 'dock'. buildings are defined in common/buildings/*.txt",
      "QMK1002 0:36 Building level 11 exceeds maximum level 10 for 'naval_base'"}},
    {"BuildingNamesAreCaseSensitive", true, kState, "buildings = { Infrastructure = 30 }",
     {"QMK5003 0:14 Unknown building 'Infrastructure'. buildings are defined in common/buildings/*.txt"}},
    {"LevelOutsideBuildingsBlock", true, kState, "x = { infrastructure = 12 }\nbuildings = { }\ninfrastructure = 12",
     {}},
    {"NoUnknownBuildingWithEmptyMap", false, kState, "buildings = { anything = 3 1 = { other = 1 } }", {}},
    {"UnknownResource", true, kState, "resources = { steel = 4 Steel = 2 }",
     {"QMK5002 0:24 Unknown resource 'Steel'. resources are defined in common/resources/*.txt"}},
    {"UnknownStateCategory", true, kState, "state_category = town\nstate_category = city",
     {"QMK5001 0:17 Unknown state category 'town'. Known: city, rural"}},
    {"NoStateCategoryTestWithEmptyMap", false, kState, "state_category = town", {}},
    {"NavalTerrainNeedsNavalFlag", true, kState, "naval_terrain = plains\nnaval_terrain = ocean",
     {"QMK5004 0:16 Unknown naval terrain 'plains'. Known: deep_ocean, ocean. Naval terrains must be defined in "
      "common/terrain/*.txt with naval_terrain = yes"}},
    {"NavalTerrainWithEmptyMap", false, kState, "naval_terrain = plains", {}},
    {"ProvinceReferences", true, kState,
     "province = 5.9\nis_province_id = -5\nprovince = 99999999999\nprovince = \"77\"\non_province = 77",
     {"QMK002 1:17 Unknown province ID: 0", "QMK002 2:11 Unknown province ID: 4294967295",
      "QMK002 4:14 Unknown province ID: 77"}},
    {"ProvinceReferencesWithEmptyMap", false, kState, "province = 77", {}},
    {"VictoryPointsFirstValueOnly", true, "/mod/common/x.txt", "victory_points = { 4321 5 }",
     {"QMK002 0:19 Unknown province ID: 4321"}},
    {"VictoryPointOutsideState", true, kState,
     "state = { provinces = { 1 1234 } victory_points = { 5 10 } victory_points = { 1234 3 1 10 } }", {}},
    {"VictoryPointNotInProvinces", true, kState,
     "state = {\n provinces = { 1 2 }\n victory_points = { 1 10 }\n victory_points = { 5 10 2 1 }\n}",
     {"QMK2001 3:20 Victory point province 5 is not in the state's province list"}},
    {"VictoryPointWithoutProvincesBlock", false, kState, "victory_points = { 3 10 }", {}},
};

// GoogleTest needs these names to be unique and made of letters, digits and underscores, so a new
// row's name must keep to that.
INSTANTIATE_TEST_SUITE_P(Table, MapContentRules, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

TEST(MapContentRulesRecord, FixPayloads) {
  test::RuleRunOptions options;
  options.scan_roots = {"/mod"};
  // Takes the list by value so that it can erase from it and hand back the rest.
  const auto only = [](std::vector<Diagnostic> all, const char* code) {
    std::erase_if(all, [&](const Diagnostic& d) { return d.code != code; });
    return all;
  };
  // The unqualified call finds test::run_rules_on through the namespace of the type of options.
  auto level = only(run_rules_on(loaded().index(), kState, "buildings = { infrastructure = 12 }", options), "QMK1002");
  // Stops the test on a wrong count, so that level[0] is not read from an empty list.
  ASSERT_EQ(level.size(), 1u);
  EXPECT_EQ(level[0].severity, DiagnosticSeverity::Error);
  EXPECT_EQ(level[0].data, Json({{"fix", "Set to maximum level: 5"}}));
  // Province 3 is missing from { 1 2 }, and the finding appears even with an empty index, because
  // both lists come from the text. Here they stand at the top of the file, not inside a state
  // block.
  auto vp = only(run_rules_on(empty_index().index(), kState, "provinces = { 1 2 } victory_points = { 3 10 }", options),
                 "QMK2001");
  ASSERT_EQ(vp.size(), 1u);
  EXPECT_EQ(vp[0].severity, DiagnosticSeverity::Hint);
  EXPECT_EQ(vp[0].code, "QMK2001");
  EXPECT_EQ(vp[0].data, Json({{"fix", "Remove this victory point or add the province to the state"}}));
}

// The terrain-file check compares the trimmed, lower-cased terrain of every
// indexed province with the terrain names as indexed, and only in
// common/terrain of a scan root.
TEST(MapContentRulesTerrainFile, UnknownProvinceTerrain) {
  // This code needs a list of its own, as the finding depends on the index and the path, not on
  // the script text.
  const std::vector<std::string> codes = {"QMK5005"};
  // Province 2 uses " Forest " -> "forest", while only "Forest" is indexed.
  EXPECT_EQ(test::semantic_rows(loaded().index(), "/mod/common/terrain/00_terrain.txt", "categories = { }", codes),
            std::vector<std::string>{
                "QMK5005 0:0 Province 2 uses unknown terrain 'forest'. Terrains are defined in common/terrain/*.txt"});
  // Each path misses the folder in one way: a longer folder name, an extra folder between root and
  // common, terrain as the last component with no file below it, and a capital in Common.
  for (const char* path : {"/mod/common/terrain_old/t.txt", "/mod/x/common/terrain/t.txt", "/mod/common/terrain",
                           "/mod/Common/terrain/t.txt"}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(test::semantic_rows(loaded().index(), path, "categories = { }", codes).empty());
  }
  // A path under no scan root is tested on all its components.
  EXPECT_EQ(test::semantic_rows(loaded().index(), "/elsewhere/common/terrain/t.txt", "", codes, {"/mod"}).size(), 1u);
}

}  // namespace
}  // namespace qmk
