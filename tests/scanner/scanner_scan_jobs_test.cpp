/*
 * Runs scan jobs on the fixture mod in scan_mod and compares the keys they leave in their output
 * maps with fixed lists. A test collects one folder's files through files_under, passes them to a
 * job without ignore patterns, and reads the map back, usually through sorted_keys, so that
 * neither directory order nor map order affects the result. The last test needs no fixture: it
 * checks which path strings the variable scan accepts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scanner/file_walk.h"
#include "scanner/scan_jobs.h"
#include "support/paths.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

const fs::path& mod_root() {
  static const fs::path root = test::fixtures_dir() / "scan_mod";
  return root;
}

// The fixture's files below `folder`, as the scan would hand them over.
std::vector<fs::path> files_under(std::string_view folder) {
  // Files with other extensions never reach a job here, so a fixture in another format would need
  // its extension added to this list.
  static constexpr std::string_view kAll[] = {"txt", "gfx"};
  std::vector<fs::path> out;
  for (const fs::path& file : collect_files(mod_root() / folder, kAll, nullptr, false)) out.push_back(file);
  // Directory listing order is unspecified, while a later file takes precedence over an earlier
  // one in a layered map; sorting makes each run the same.
  std::sort(out.begin(), out.end());
  return out;
}

template <class Map>
std::vector<std::string> sorted_keys(const Map& map) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : map) keys.push_back(key);
  // The sort compares bytes, so upper case comes before lower case: expected lists must be written
  // that way, as with "Mod_Idea" before "mod_idea".
  std::sort(keys.begin(), keys.end());
  return keys;
}

using Names = std::vector<std::string>;

TEST(ScanJobs, EachJobFillsItsMapFromItsFolder) {
  struct Row {
    const char* folder;
    // The jobs fill maps of different record types, so each row holds a captureless lambda that
    // owns its map and returns only the names.
    Names (*run)(ScanFileList);
    Names expected;
  };
  const Row rows[] = {
      {"common/ideas",
       [](ScanFileList files) {
         LayeredOutput<IdeaRecord> out;
         scan_idea_files(files, nullptr, out);
         return sorted_keys(out);
       },
       {"Mod_Idea", "mod_idea"}},
      {"common/decisions",
       [](ScanFileList files) {
         LayeredOutput<DecisionRecord> out;
         scan_decision_files(files, nullptr, out);
         return sorted_keys(out);
       },
       {"mod_decision"}},
      {"common/modifiers",
       [](ScanFileList files) {
         LayeredOutput<DefinitionRecord> out;
         scan_modifier_files(files, nullptr, out);
         return sorted_keys(out);
       },
       {"mod_modifier", "mod_number"}},
      {"common/scripted_triggers",
       [](ScanFileList files) {
         LayeredOutput<ScriptedDefinitionRecord> out;
         scan_scripted_trigger_files(files, nullptr, out);
         return sorted_keys(out);
       },
       {"mod_trigger"}},
      {"events",
       [](ScanFileList files) { return sorted_keys(scan_event_namespace_files(files, nullptr)); },
       {"mod"}},
      {"interface",
       [](ScanFileList files) {
         LayeredOutput<SpriteRecord> out;
         scan_sprite_files(files, nullptr, out);  // the stray brace is reported, the sprite kept
         return sorted_keys(out);
       },
       {"GFX_mod"}},
      {"common/unit_leader",
       [](ScanFileList files) {
         LayeredOutput<TraitRecord> out;
         scan_trait_files(files, nullptr, "Unit Leader Trait", out);
         EXPECT_EQ(out.at("mod_trait").current().label, "Unit Leader Trait");
         return sorted_keys(out);
       },
       {"mod_trait"}},
  };
  for (const Row& row : rows) {
    const std::vector<fs::path> files = files_under(row.folder);
    EXPECT_EQ(row.run(files), row.expected) << row.folder;
  }
}

TEST(ScanJobs, EventsCarryTheEventsTheyFire) {
  LayeredOutput<EventRecord> out;
  const std::vector<fs::path> files = files_under("events");
  scan_event_files(files, nullptr, out);
  ASSERT_EQ(sorted_keys(out), (Names{"mod.1", "mod.2"}));
  EXPECT_EQ(out.at("mod.1").current().triggered_events, (Names{"mod.2"}));
  EXPECT_TRUE(out.at("mod.2").current().triggered_events.empty());
}

TEST(ScanJobs, DecisionCategoryFilesListTheirBlockKeys) {
  DecisionCategoryFiles out;
  const std::vector<fs::path> files = files_under("common/decisions/categories");
  scan_decision_category_files(files, nullptr, out);
  // This has to stop the test on failure, because the next line dereferences begin(), which is not
  // allowed on an empty map.
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out.begin()->second, (Names{"mod_category"}));
}

TEST(ScanJobs, VariablePathTestUsesWholeFolderNames) {
  struct Row {
    std::string_view path;
    bool scanned;
  };
  // A folder name counts only as a whole path part: "mapmodes/x.txt" and "common/gfx_old/x.txt"
  // are scanned although they contain "map" and "gfx". "map.txt" is a file name, not a folder, a
  // backslash separates parts too, and "a/localisation/x.txt" shows that the folder need not come
  // first.
  const Row rows[] = {
      {"common/ideas/x.txt", true},   {"map/x.txt", false},         {"gfx\\x.txt", false},
      {"a/localisation/x.txt", false}, {"interface/x.txt", false},  {"mapmodes/x.txt", true},
      {"common/gfx_old/x.txt", true}, {"map.txt", true},
  };
  for (const Row& row : rows) EXPECT_EQ(is_variable_scan_path(row.path), row.scanned) << row.path;
}

}  // namespace
}  // namespace qmk
