/*
 * Runs extractors for ideologies, ideas, states, AI areas and plans, continents, country tag
 * aliases and sprites over real game data, and checks a few known names in each result.
 * files_under lists a folder in a fixed order, extract_all reads and parses each file and passes
 * it to a callback, and the callback adds records to an output that grows over all files. Sprites
 * take another path, since their parser works on the raw text. A test skips when a folder it needs
 * is absent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "extract/ai_definitions.h"
#include "extract/continents.h"
#include "extract/country_tag_aliases.h"
#include "extract/ideas.h"
#include "extract/ideologies.h"
#include "extract/sprites.h"
#include "extract/states.h"
#include "parser/parser.h"
#include "utils/file_text.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

// The location comes from a macro and so is fixed when the tests are built; moving the data
// afterwards makes the folder checks skip.
const fs::path kGame = fs::path(QMK_REFERENCE_DIR) / "game";

// The files under `folder` of the game, sorted, whose extension is one of
// `extensions` (any file when empty).
std::vector<fs::path> files_under(std::string_view folder, std::initializer_list<std::string_view> extensions) {
  std::vector<fs::path> files;
  std::error_code ec;
  // The calls that take an error code do not throw: a missing folder gives an empty list, and an
  // error during the walk ends it with the files found so far.
  for (auto it = fs::recursive_directory_iterator(kGame / folder, ec); !ec && it != fs::end(it); it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const std::string ext = it->path().extension().string();
    // Extensions are compared with their dot and in exact letter case, so ".txt" does not match a
    // file ending in ".TXT".
    if (extensions.size() == 0 ||
        std::any_of(extensions.begin(), extensions.end(), [&](std::string_view e) { return ext == e; }))
      files.push_back(it->path());
  }
  // The walk has no set order, so sorting keeps the order in which files reach an extractor the
  // same on each run.
  std::sort(files.begin(), files.end());
  return files;
}

std::string read_text(const fs::path& path) {
  FileBytes bytes = read_regular_file(path);
  // Marks the test as failed but lets it go on with an empty text. An ASSERT could not stand here,
  // because it needs a function that returns void.
  EXPECT_TRUE(bytes.bytes) << path << ": " << bytes.message;
  return bytes.bytes ? std::move(*bytes.bytes) : std::string();
}

// Parses each file once and hands it to `extract` with its path text.
void extract_all(const std::vector<fs::path>& files,
                 const std::function<void(const ParsedFile&, const std::string&)>& extract) {
  for (const fs::path& path : files) {
    // The text is a temporary that is gone once this statement ends, so the callback's use of
    // text_view depends on ParsedFile holding the text itself.
    const ParsedFile parsed = parse_script(read_text(path));
    extract(parsed, path.string());
  }
}

// Returns from the test that uses it. Where a test has several of these, checks made before a
// missing folder have already run, and those after it do not.
#define QMK_REQUIRE_FOLDER(folder)                                                    \
  do {                                                                                \
    if (!fs::exists(kGame / (folder))) GTEST_SKIP() << "no game folder " << (folder); \
  } while (0)

// Works for any map keyed by string, which covers both extracted and derived outputs. EXPECT lets
// the loop go on, so one run reports all missing names.
template <class Map>
void expect_names(const Map& out, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) EXPECT_TRUE(out.contains(std::string(name))) << name;
}

TEST(ExtractPoliticsGame, Ideologies) {
  QMK_REQUIRE_FOLDER("common/ideologies");
  ExtractorOutput<IdeologyRecord> ideologies;
  extract_all(files_under("common/ideologies", {}), [&](const ParsedFile& f, const std::string& path) {
    extract_ideologies(items_of(f.items), f.text_view(), path, ideologies);
  });
  // Derived once all files are read, because it works from the complete set of ideologies. Each
  // entry is found by its own name and points back to its ideology through parent, as nazism does
  // to fascism.
  const auto subs = derive_sub_ideologies(ideologies);
  std::printf("ideologies: %zu, sub-ideologies: %zu\n", ideologies.size(), subs.size());
  expect_names(ideologies, {"democratic", "fascism", "communism", "neutrality"});
  expect_names(subs, {"nazism", "liberalism"});
  EXPECT_EQ(subs.at("nazism").parent, "fascism");
}

TEST(ExtractPoliticsGame, IdeasAndStates) {
  QMK_REQUIRE_FOLDER("common/ideas");
  ExtractorOutput<IdeaRecord> ideas;
  extract_all(files_under("common/ideas", {".txt"}), [&](const ParsedFile& f, const std::string& path) {
    extract_idea_pictures(items_of(f.items), f.text_view(), path, ideas);
  });
  std::printf("ideas: %zu\n", ideas.size());
  expect_names(ideas, {"war_economy", "tot_economic_mobilisation"});
  EXPECT_EQ(ideas.at("war_economy").category, "economy");

  QMK_REQUIRE_FOLDER("history/states");
  NumberedOutput<StateRecord> states;
  extract_all(files_under("history/states", {".txt"}), [&](const ParsedFile& f, const std::string& path) {
    extract_states(items_of(f.items), f.text_view(), path, states);
  });
  std::printf("states: %zu\n", states.size());
  // States are held by number instead of name. The ASSERT stops the test before at(1) is asked for
  // a state that is not there.
  ASSERT_TRUE(states.contains(1));
  EXPECT_EQ(states.at(1).name, "STATE_1");
  // A lower bound instead of an exact count, so game data with more states still passes.
  EXPECT_GT(states.size(), 900u);
}

TEST(ExtractPoliticsGame, AiAreasPlansContinentsAndAliases) {
  QMK_REQUIRE_FOLDER("common/ai_areas");
  ExtractorOutput<AiAreaRecord> areas;
  extract_all(files_under("common/ai_areas", {".txt"}), [&](const ParsedFile& f, const std::string& path) {
    extract_ai_areas(items_of(f.items), f.text_view(), path, areas);
  });
  std::printf("AI areas: %zu\n", areas.size());
  expect_names(areas, {"suez", "scandinavia"});
  // The name areas must not come out as an area of its own.
  EXPECT_FALSE(areas.contains("areas"));
  EXPECT_FALSE(areas.at("suez").strategic_regions.empty());

  QMK_REQUIRE_FOLDER("common/ai_strategy_plans");
  ExtractorOutput<AiStrategyPlanRecord> plans;
  extract_all(files_under("common/ai_strategy_plans", {".txt"}), [&](const ParsedFile& f, const std::string& path) {
    extract_ai_strategy_plans(items_of(f.items), f.text_view(), path, plans);
  });
  std::printf("AI strategy plans: %zu\n", plans.size());
  expect_names(plans, {"ARG_fascism_plan", "ARG_historical_plan"});
  EXPECT_TRUE(plans.at("ARG_fascism_plan").has_ai_national_focuses);

  QMK_REQUIRE_FOLDER("map");
  ExtractorOutput<DefinitionRecord> continents;
  // Reads one fixed file without files_under. The check above covers only the folder, so if
  // continent.txt itself cannot be read the test fails in read_text instead of skipping.
  extract_all({kGame / "map/continent.txt"}, [&](const ParsedFile& f, const std::string& path) {
    extract_continents(items_of(f.items), f.text_view(), path, continents);
  });
  std::printf("continents: %zu\n", continents.size());
  expect_names(continents, {"europe", "asia", "africa"});

  QMK_REQUIRE_FOLDER("common/country_tag_aliases");
  ExtractorOutput<DefinitionRecord> aliases;
  extract_all(files_under("common/country_tag_aliases", {}), [&](const ParsedFile& f, const std::string& path) {
    extract_country_tag_aliases(items_of(f.items), f.text_view(), path, aliases);
  });
  std::printf("country tag aliases: %zu\n", aliases.size());
  expect_names(aliases, {"SPA", "SPB"});
}

TEST(ExtractPoliticsGame, Sprites) {
  QMK_REQUIRE_FOLDER("interface");
  ExtractorOutput<SpriteRecord> sprites;
  std::size_t failure_lines = 0;
  for (const fs::path& path : files_under("interface", {".gfx", ".gui"})) {
    // The parser adds sprites to the shared output and returns a list of failure lines for this
    // file. Their number is summed and printed but not checked, so failures alone do not fail the
    // test.
    failure_lines += parse_sprite_file(path.string(), read_text(path), sprites).size();
  }
  std::printf("sprites: %zu (GFX parse failure lines: %zu)\n", sprites.size(), failure_lines);
  expect_names(sprites, {"GFX_archetype_CAS_equipment_medium", "GFX_idea_SOV_ussr_academy_of_sciences"});
  EXPECT_EQ(sprites.at("GFX_archetype_CAS_equipment_medium").texture_file,
            "gfx/interface/archetypes/archetype_CAS_equipment.dds");
  EXPECT_GT(sprites.size(), 1000u);
}

}  // namespace
}  // namespace qmk
