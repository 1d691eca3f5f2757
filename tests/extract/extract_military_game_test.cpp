/*
 * Runs the extractors for orders of battle, balances of power, unit types and technologies over
 * the files of a real game folder and checks a few well-known entries. Each test finds its folder,
 * skips itself if there is none, gathers the records of all files into shared outputs through
 * for_each_game_file, prints the totals and then looks at single records. The totals are for
 * reading only; no test checks them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "extract/balance_of_power.h"
#include "extract/order_of_battle.h"
#include "extract/technologies.h"
#include "extract/unit_types.h"
#include "parser/parser.h"
#include "support/paths.h"
#include "utils/file_text.h"
#include "utils/utf8.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

// Parses every readable UTF-8 ".txt" file under `folder` (subfolders too, as
// the scan does) once and hands it to `extract` with its path.
std::size_t for_each_game_file(const fs::path& folder,
                               const std::function<void(const ParsedFile&, const std::string&)>& extract) {
  std::vector<fs::path> paths;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == ".txt") paths.push_back(entry.path());
  // A directory walk has no set order. Sorting gives the files the same order on each run, so a
  // name defined in two files is settled the same way every time.
  std::sort(paths.begin(), paths.end());
  std::size_t read = 0;
  for (const fs::path& path : paths) {
    FileBytes file = read_regular_file(path);
    // Files that cannot be read or are not valid UTF-8 are passed over without failing the test,
    // and they are missing from the returned count.
    if (!file.bytes || !is_valid_utf8(*file.bytes)) continue;
    const ParsedFile parsed = parse_script(*file.bytes);
    // Both the bytes and the parsed script are gone after this turn of the loop, so a callback
    // must not keep views into them.
    extract(parsed, path.generic_string());
    ++read;
  }
  return read;
}

// Gives an empty path for a missing folder, which QMK_REQUIRE_FOLDER turns into a skip. That check
// has to come before for_each_game_file, whose iterator is made without an error code and would
// throw.
fs::path game_folder(std::string_view relative) {
  const fs::path folder = test::game_dir() / relative;
  return fs::is_directory(folder) ? folder : fs::path();
}

// GTEST_SKIP returns from the function it stands in, so this must be used in the test body itself;
// in a helper it would leave only the helper. The do-while makes it a single statement.
#define QMK_REQUIRE_FOLDER(folder)                         \
  do {                                                     \
    if ((folder).empty()) GTEST_SKIP() << "no game folder"; \
  } while (0)

TEST(ExtractMilitaryGame, OrdersOfBattle) {
  QMK_REQUIRE_GAME();
  const fs::path folder = game_folder("history/units");
  QMK_REQUIRE_FOLDER(folder);
  ExtractorOutput<DivisionTemplateRecord> templates;
  ExtractorOutput<FleetRecord> fleets;
  // The lambda captures the outputs by reference, so they grow from file to file and hold the
  // whole folder afterwards.
  const std::size_t files = for_each_game_file(folder, [&](const ParsedFile& f, const std::string& path) {
    extract_oob_definitions(items_of(f.items), f.text_view(), path, templates, fleets);
  });
  std::printf("history/units: %zu files, %zu division templates, %zu fleets\n", files, templates.size(),
              fleets.size());
  // ASSERT ends the test here if the name is absent, so the lookup by at() below is reached only
  // when there is a record.
  ASSERT_TRUE(templates.contains("Infanterie-Division"));
  EXPECT_FALSE(templates.at("Infanterie-Division").regiments.empty());
  ASSERT_TRUE(fleets.contains("Home Command"));
  EXPECT_TRUE(fleets.at("Home Command").naval_base.has_value());
}

TEST(ExtractMilitaryGame, BalancesOfPower) {
  QMK_REQUIRE_GAME();
  const fs::path folder = game_folder("common/bop");
  QMK_REQUIRE_FOLDER(folder);
  ExtractorOutput<BopRecord> out;
  const std::size_t files = for_each_game_file(folder, [&](const ParsedFile& f, const std::string& path) {
    extract_bop_definitions(items_of(f.items), f.text_view(), path, out);
  });
  std::printf("common/bop: %zu files, %zu balances of power\n", files, out.size());
  ASSERT_TRUE(out.contains("SWE_riksdag_political_balance"));
  const BopRecord& swe = out.at("SWE_riksdag_political_balance");
  EXPECT_EQ(swe.left_side, "SWE_bop_left_side");
  EXPECT_FALSE(swe.ranges.empty());
  EXPECT_FALSE(swe.sides.empty());
}

TEST(ExtractMilitaryGame, UnitTypes) {
  QMK_REQUIRE_GAME();
  const fs::path folder = game_folder("common/units");
  QMK_REQUIRE_FOLDER(folder);
  ExtractorOutput<UnitTypeRecord> out;
  const std::size_t files = for_each_game_file(folder, [&](const ParsedFile& f, const std::string& path) {
    extract_unit_types(items_of(f.items), f.text_view(), path, out);
  });
  std::printf("common/units: %zu files, %zu unit types\n", files, out.size());
  ASSERT_TRUE(out.contains("infantry"));
  const UnitTypeRecord& infantry = out.at("infantry");
  EXPECT_EQ(infantry.group, "infantry");
  EXPECT_EQ(infantry.combat_width, 2);
  // Checks membership only; the other categories and their order may change without breaking the
  // test.
  EXPECT_NE(std::find(infantry.categories.begin(), infantry.categories.end(), "category_front_line"),
            infantry.categories.end());
  ASSERT_TRUE(out.contains("engineer"));
  EXPECT_TRUE(out.at("engineer").is_support);
}

TEST(ExtractMilitaryGame, Technologies) {
  QMK_REQUIRE_GAME();
  const fs::path folder = game_folder("common/technologies");
  QMK_REQUIRE_FOLDER(folder);
  ExtractorOutput<TechnologyRecord> out;
  const std::size_t files = for_each_game_file(folder, [&](const ParsedFile& f, const std::string& path) {
    extract_technologies(items_of(f.items), f.text_view(), path, out);
  });
  std::printf("common/technologies: %zu files, %zu technologies\n", files, out.size());
  ASSERT_TRUE(out.contains("infantry_weapons"));
  const TechnologyRecord& tech = out.at("infantry_weapons");
  // Compares the whole list, so a second path entry would fail as well as a missing one.
  EXPECT_EQ(tech.path, std::vector<std::string>{"infantry_weapons1"});
  EXPECT_EQ(tech.start_year, 1918);
  // 1.5 has an exact binary form, so comparing doubles for equality is sound here.
  EXPECT_EQ(tech.research_cost, 1.5);
  EXPECT_EQ(tech.folder, "infantry_folder");
  EXPECT_TRUE(out.contains("basic_ship_hull_light"));
}

}  // namespace
}  // namespace qmk
