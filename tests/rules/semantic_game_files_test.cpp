#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/index_fixture.h"
#include "support/paths.h"
#include "support/rule_harness.h"

namespace qmk {
namespace {

// Every rule over every script file of the game installation, against an
// index with a few entries of each map these rules read: no crash, no throw.
TEST(SemanticGameFiles, RulesRunOverEveryScriptFile) {
  QMK_REQUIRE_GAME();
  const std::filesystem::path game = test::game_dir();
  test::IndexFixture fx;
  fx.add(IndexKind::Building, "infrastructure", "", {}, [](BuildingRecord& r) { r.max_level = 5; });
  fx.add(IndexKind::Resource, "steel", "");
  fx.add(IndexKind::StateCategory, "city", "");
  fx.add(IndexKind::Terrain, "ocean", "", {}, [](TerrainRecord& r) { r.naval_terrain = true; });
  fx.add(IndexKind::Province, "1", "", {}, [](ProvinceRecord& r) { r.terrain = "plains"; });
  fx.add(IndexKind::LocalisationKey, "KEY", "");
  fx.index().decision_categories.insert(SharedStr("economy_decisions"));
  test::RuleRunOptions options;
  options.scan_roots = {game.generic_string()};
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(game)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
    const std::string path = entry.path().generic_string();
    SCOPED_TRACE(path);
    EXPECT_NO_THROW(test::run_rules_on(fx.index(), path, test::read_file(entry.path()), options));
    ++files;
  }
  EXPECT_GT(files, 0u);
}

}  // namespace
}  // namespace qmk
