/*
 * Runs the extractors over the files of an installed game and spot-checks the result by well-known
 * names, values and counts. game_files() collects and sorts the paths, extract_game() parses each
 * file and lets one extractor add to a shared output, and report() prints the number of records.
 * Each test calls QMK_REQUIRE_GAME() before it touches the game folder. The expectations depend on
 * the content of the installed game, so a game update can call for new values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "extract/abilities.h"
#include "extract/achievements.h"
#include "extract/buildings.h"
#include "extract/focuses.h"
#include "extract/resources.h"
#include "extract/scripted_localisations.h"
#include "extract/state_categories.h"
#include "extract/strategic_regions.h"
#include "extract/technology_tags.h"
#include "extract/terrain_categories.h"
#include "extract/traits.h"
#include "parser/parser.h"
#include "support/paths.h"
#include "utils/file_text.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

// The .txt files below the given game folders (or the given files), sorted.
std::vector<fs::path> game_files(std::initializer_list<const char*> entries) {
  std::vector<fs::path> files;
  for (const char* entry : entries) {
    const fs::path p = test::game_dir() / entry;
    // An entry may name a single file, such as common/achievements.txt, which is taken whatever
    // its extension. An entry that does not exist adds nothing and raises no error.
    if (fs::is_regular_file(p)) files.push_back(p);
    if (!fs::is_directory(p)) continue;
    for (const auto& e : fs::recursive_directory_iterator(p)) {
      if (e.is_regular_file() && e.path().extension() == ".txt") files.push_back(e.path());
    }
  }
  // Directory iteration has no specified order, and where a name is defined twice the order of the
  // files can decide which record remains. Sorting makes the result repeatable, and since it
  // covers the whole list, the order of the entries does not matter.
  std::sort(files.begin(), files.end());
  return files;
}

// Runs `extract(items, text, path, out)` over every file into one output.
template <class Out, class Extract>
Out extract_game(std::initializer_list<const char*> entries, Extract&& extract, std::size_t* file_count = nullptr) {
  // One output is shared by all the files, whereas the bytes and the parsed tree last for one pass
  // of the loop.
  Out out;
  const std::vector<fs::path> files = game_files(entries);
  for (const fs::path& path : files) {
    FileBytes read = read_regular_file(path);
    // A file that cannot be read is passed over here but still counted in file_count, so a
    // comparison of records with files shows the gap.
    if (!read.bytes) continue;
    const ParsedFile parsed = parse_script(*read.bytes);
    // The path string is a temporary that lives until the call returns. generic_string() gives
    // forward slashes on each platform.
    extract(items_of(parsed.items), parsed.text_view(), path.generic_string(), out);
  }
  if (file_count) *file_count = files.size();
  return out;
}

void report(const char* kind, std::size_t count) { std::printf("[game] %s: %zu\n", kind, count); }

TEST(ExtractDefsGame, FocusesTraitsAndAbilities) {
  QMK_REQUIRE_GAME();
  const auto focuses = extract_game<ExtractorOutput<FocusRecord>>({"common/national_focus", "common/continuous_focus"},
                                                                   extract_focuses);
  report("national focuses", focuses.size());
  EXPECT_GT(focuses.size(), 1000u);
  EXPECT_TRUE(focuses.contains("GER_prioritize_economic_growth"));
  EXPECT_TRUE(focuses.contains("CONGO_belgian_congo"));

  ExtractorOutput<TraitRecord> traits;
  // The label depends on the folder, so every folder needs a run of its own. The order matters
  // too: a trait name found in more than one folder ends up with the label of the last.
  const std::pair<const char*, const char*> trait_folders[] = {
      {"common/unit_leader", "Unit Leader Trait"}, {"common/country_leader", "Country Leader Trait"},
      {"common/traits", "Trait"}};
  for (const auto& [folder, label] : trait_folders) {
    auto part = extract_game<ExtractorOutput<TraitRecord>>(
        {folder}, [&](Items items, std::string_view text, std::string_view path, ExtractorOutput<TraitRecord>& out) {
          // extract_traits() takes the label as an extra argument, so the lambda adapts it to the
          // four arguments that extract_game() passes.
          extract_traits(items, text, path, label, out);
        });
    // Replaces a record already there, where insert() would keep the earlier one. The record can
    // be moved because part is discarded after the loop.
    for (auto& [name, record] : part) traits.insert_or_assign(name, std::move(record));
  }
  report("traits", traits.size());
  ASSERT_TRUE(traits.contains("skilled_staffer"));
  EXPECT_EQ(traits.at("skilled_staffer").label, "Unit Leader Trait");
  ASSERT_TRUE(traits.contains("dictator"));
  EXPECT_EQ(traits.at("dictator").label, "Country Leader Trait");

  auto abilities = extract_game<ExtractorOutput<LeaderAbilityRecord>>({"common/abilities"}, extract_abilities);
  add_builtin_abilities_if_empty(abilities);
  report("leader abilities", abilities.size());
  // Fatal, because at() throws for a missing key; the other ASSERT lines ahead of an at() serve
  // the same purpose.
  ASSERT_TRUE(abilities.contains("force_attack"));
  const LeaderAbilityRecord& force_attack = abilities.at("force_attack");
  EXPECT_FALSE(force_attack.file.empty());
  EXPECT_EQ(force_attack.name_key, std::optional<std::string>("ABILITY_FORCE_ATTACK"));
  EXPECT_EQ(force_attack.type, std::optional<std::string>("army_leader"));
  EXPECT_TRUE(force_attack.has_allowed);
}

TEST(ExtractDefsGame, MapAndEconomyDefinitions) {
  QMK_REQUIRE_GAME();
  const auto terrain = extract_game<ExtractorOutput<TerrainRecord>>({"common/terrain"}, extract_terrain_categories);
  report("terrain categories", terrain.size());
  ASSERT_TRUE(terrain.contains("ocean"));
  EXPECT_TRUE(terrain.at("ocean").is_water);

  const auto buildings = extract_game<ExtractorOutput<BuildingRecord>>({"common/buildings"}, extract_buildings);
  report("buildings", buildings.size());
  ASSERT_TRUE(buildings.contains("arms_factory"));
  // Line numbers count from zero, so this is the 54th line of the file. An edit above that entry
  // in the game's file is enough to change it.
  EXPECT_EQ(buildings.at("arms_factory").range.start_line, 53u);  // this game version writes no max_level
  EXPECT_TRUE(buildings.contains("naval_base"));

  const auto resources = extract_game<ExtractorOutput<ResourceRecord>>({"common/resources"}, extract_resources);
  report("resources", resources.size());
  EXPECT_TRUE(resources.contains("oil"));
  EXPECT_TRUE(resources.contains("aluminium"));

  const auto categories =
      extract_game<ExtractorOutput<StateCategoryRecord>>({"common/state_category"}, extract_state_categories);
  report("state categories", categories.size());
  ASSERT_TRUE(categories.contains("city"));
  EXPECT_EQ(categories.at("city").local_building_slots, std::optional<std::int32_t>(6));

  std::size_t region_files = 0;
  const auto regions = extract_game<NumberedOutput<StrategicRegionRecord>>({"map/strategicregions"},
                                                                          extract_strategic_regions, &region_files);
  report("strategic regions", regions.size());
  // Expects one region per file. An unreadable file, or two files that share an id, would leave
  // fewer records than files.
  EXPECT_EQ(regions.size(), region_files);
  // This output is keyed by the region's number and not by its name, hence the integer lookup.
  ASSERT_TRUE(regions.contains(1));
  EXPECT_EQ(regions.at(1).name, "STRATEGICREGION_1");
  EXPECT_FALSE(regions.at(1).provinces.empty());
  EXPECT_EQ(regions.at(1).weather, std::optional<std::string>("Defined"));
}

TEST(ExtractDefsGame, AchievementsLocalisationAndTechnologyTags) {
  QMK_REQUIRE_GAME();
  // The game keeps its achievements in one file beside the folder.
  const auto achievements = extract_game<ExtractorOutput<AchievementRecord>>(
      {"common/achievements", "common/achievements.txt"}, extract_achievements);
  report("achievements", achievements.size());
  EXPECT_TRUE(achievements.contains("friend_in_need"));

  const auto scripted = extract_game<ExtractorOutput<DefinitionRecord>>({"common/scripted_localisation"},
                                                                       extract_scripted_localisations);
  report("scripted localisation", scripted.size());
  EXPECT_TRUE(scripted.contains("GetKdfWagenName"));

  const auto tags =
      extract_game<ExtractorOutput<TechnologyTagRecord>>({"common/technology_tags"}, extract_technology_tags);
  report("technology categories and folders", tags.size());
  ASSERT_TRUE(tags.contains("light_air"));
  // Categories and folders share one output and are told apart by this field, which is compared as
  // a number: 0 for the category light_air, 1 for infantry_folder.
  EXPECT_EQ(tags.at("light_air").is_folder, 0);
  ASSERT_TRUE(tags.contains("infantry_folder"));
  EXPECT_EQ(tags.at("infantry_folder").is_folder, 1);
  EXPECT_EQ(tags.at("infantry_folder").ledger, std::optional<std::string>("army"));
}

}  // namespace
}  // namespace qmk
