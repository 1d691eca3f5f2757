#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lsp/config.h"
#include "lsp/ignore_pattern_compiler.h"
#include "lsp/lsp_documents_harness.h"
#include "lsp/settings_change.h"
#include "lsp/startup_sequence.h"
#include "lsp/watched_files.h"
#include "index/scan_roots.h"
#include "scanner/incremental_update.h"
#include "support/temp_tree.h"
#include "utils/paths.h"

namespace qmk {
namespace {

using test::BackendHarness;
using test::TempTree;

IgnorePatterns patterns(const Json& list, bool escape) { return *compile_ignore_patterns(list, escape); }

TEST(LspStartup, ConfigSummaryNamesEverySetting) {
  struct Case {
    const char* label;
    std::function<void(Config&)> set;
    const char* want;
  };
  const Case cases[] = {
      {"defaults", [](Config&) {},
       "Config: styling=on, workspace_scan=off, log_level=INFO, cosmetic_loc_indent=off, loc_ignore=[], files_ignore=[]"},
      {"flags flipped",
       [](Config& c) {
         c.styling_enabled = 0;
         c.workspace_scan_enabled = 1;
         c.cosmetic_loc_indent = 1;
         c.log_level = 4;
       },
       "Config: styling=off, workspace_scan=on, log_level=TRACE, cosmetic_loc_indent=on, loc_ignore=[], files_ignore=[]"},
      {"a stored level past the names", [](Config& c) { c.log_level = 7; },
       "Config: styling=on, workspace_scan=off, log_level=INFO, cosmetic_loc_indent=off, loc_ignore=[], files_ignore=[]"},
      {"patterns as compiled",
       [](Config& c) {
         c.set_ignore_localization(patterns(Json::array({"a(b)"}), true));
         c.set_ignore_files(patterns(Json::array({"x", "say \"hi\""}), false));
       },
       R"x(Config: styling=on, workspace_scan=off, log_level=INFO, cosmetic_loc_indent=off, loc_ignore=["a\\(b\\)"], files_ignore=["x", "say \"hi\""])x"},
  };
  for (const Case& c : cases) {
    Config config;
    c.set(config);
    EXPECT_EQ(config_summary(config), c.want) << c.label;
  }
}

Json settings(const Json& hoi4) { return Json{{"settings", {{"hoi4", hoi4}}}}; }

TEST(LspStartup, SettingsChangeStoresOnlyWellTypedValues) {
  struct Case {
    const char* label;
    Json params;
    bool stored;
    bool scan;
    std::function<void(const Config&)> check;
  };
  const Case cases[] = {
      {"no hoi4 section", Json{{"settings", {{"other", 1}}}}, false, false,
       [](const Config& c) { EXPECT_EQ(c.styling_enabled.load(), 1); }},
      {"settings not an object", Json{{"settings", 3}}, false, false, [](const Config&) {}},
      {"empty section", settings(Json::object()), true, false,
       [](const Config& c) { EXPECT_EQ(c.log_level.load(), 2); }},
      {"scan enabled", settings({{"validator", {{"workspaceScan", {{"enabled", true}}}}}}), true, true,
       [](const Config& c) { EXPECT_EQ(c.workspace_scan_enabled.load(), 1); }},
      {"scan disabled", settings({{"validator", {{"workspaceScan", {{"enabled", false}}}}}}), true, false,
       [](const Config& c) { EXPECT_EQ(c.workspace_scan_enabled.load(), 0); }},
      {"scan switch outside validator", settings({{"workspaceScan", {{"enabled", true}}}}), true, false,
       [](const Config& c) { EXPECT_EQ(c.workspace_scan_enabled.load(), 0); }},
      {"flag as a string", settings({{"styling", {{"enabled", "false"}}}}), true, false,
       [](const Config& c) { EXPECT_EQ(c.styling_enabled.load(), 1); }},
      {"styling flags",
       settings({{"styling", {{"enabled", false}, {"cosmeticLocalizationIndentation", true}}}}), true, false,
       [](const Config& c) {
         EXPECT_EQ(c.styling_enabled.load(), 0);
         EXPECT_EQ(c.cosmetic_loc_indent.load(), 1);
       }},
      {"scope validation", settings({{"validator", {{"scopeValidationEnabled", true}}}}), true, false,
       [](const Config& c) { EXPECT_EQ(c.scope_validation_enabled.load(), 1); }},
      {"log level Debug is info", settings({{"logLevel", "Debug"}}), true, false,
       [](const Config& c) { EXPECT_EQ(c.log_level.load(), 2); }},
      {"log level trace", settings({{"logLevel", "trace"}}), true, false,
       [](const Config& c) { EXPECT_EQ(c.log_level.load(), 4); }},
      {"ignoreFiles as a string keeps the list", settings({{"validator", {{"ignoreFiles", "x"}}}}), true, false,
       [](const Config& c) { EXPECT_EQ(c.ignore_files()->size(), 1u); }},
      {"ignoreFiles empty clears the list", settings({{"validator", {{"ignoreFiles", Json::array()}}}}), true, false,
       [](const Config& c) { EXPECT_TRUE(c.ignore_files()->empty()); }},
      {"paths are ignored", settings({{"gamePath", "/g"}, {"dependencyModPaths", {"/d"}}}), true, false,
       [](const Config& c) {
         EXPECT_FALSE(c.game_path());
         EXPECT_TRUE(c.dependency_mod_paths().empty());
       }},
  };
  for (const Case& c : cases) {
    Config config;
    config.set_ignore_files(patterns(Json::array({"keep"}), true));
    const SettingsOutcome outcome = apply_settings(config, c.params);
    EXPECT_EQ(outcome.stored, c.stored) << c.label;
    EXPECT_EQ(outcome.workspace_scan, c.scan ? WorkspaceScanAction::Start : WorkspaceScanAction::Keep) << c.label;
    c.check(config);
  }
}

// The workspace scan runs again only when a setting it reads changed: an
// editor that sends the whole section on every change (the log level, say)
// starts no scan; switching it off stops it.
TEST(LspStartup, SettingsChangeRescansOnlyForWhatTheScanReads) {
  const Json on = {{"workspaceScan", {{"enabled", true}}}};
  const Json whole = {{"validator", on}, {"styling", {{"enabled", true}}}, {"logLevel", "info"}};
  auto with = [&](Json validator_extra, Json hoi4_extra) {
    Json section = whole;
    section["validator"].update(validator_extra);
    section.update(hoi4_extra);
    return settings(section);
  };
  struct Case {
    const char* label;
    bool scan_on;
    Json params;
    WorkspaceScanAction action;
  };
  const Case cases[] = {
      {"switched on", false, settings({{"validator", on}}), WorkspaceScanAction::Start},
      {"on again, nothing else", true, settings({{"validator", on}}), WorkspaceScanAction::Keep},
      {"log level only", true, with(Json::object(), {{"logLevel", "debug"}}), WorkspaceScanAction::Keep},
      {"cosmetic indentation only", true, with(Json::object(), {{"styling", {{"cosmeticLocalizationIndentation", true}}}}),
       WorkspaceScanAction::Keep},
      {"styling switched", true, with(Json::object(), {{"styling", {{"enabled", false}}}}), WorkspaceScanAction::Start},
      {"scope validation switched", true, with({{"scopeValidationEnabled", true}}, Json::object()),
       WorkspaceScanAction::Start},
      {"ignore list changed", true, with({{"ignoreFiles", {"x"}}}, Json::object()), WorkspaceScanAction::Start},
      {"same ignore list", true, with({{"ignoreFiles", Json::array()}}, Json::object()), WorkspaceScanAction::Keep},
      {"localisation ignore list changed", true, with({{"ignoreLocalization", {"y"}}}, Json::object()),
       WorkspaceScanAction::Start},
      {"switched off", true, settings({{"validator", {{"workspaceScan", {{"enabled", false}}}}}}),
       WorkspaceScanAction::Stop},
      {"off stays off", false, settings({{"validator", {{"workspaceScan", {{"enabled", false}}}}}}),
       WorkspaceScanAction::Keep},
      {"off, styling switched", false, settings({{"styling", {{"enabled", false}}}}), WorkspaceScanAction::Keep},
  };
  for (const Case& c : cases) {
    Config config;
    config.workspace_scan_enabled.store(c.scan_on ? 1 : 0);
    EXPECT_EQ(apply_settings(config, c.params).workspace_scan, c.action) << c.label;
  }
}

// A folder name in parentheses means the same at the handshake and on a change.
TEST(LspStartup, IgnorePatternsCompileAlikeOnAChange) {
  Config config;
  apply_settings(config, settings({{"validator", {{"ignoreFiles", {"mods/(old)/"}}}}}));
  ASSERT_EQ(config.ignore_files()->size(), 1u);
  const re2::RE2& re = *config.ignore_files()->front();
  EXPECT_TRUE(re2::RE2::PartialMatch("/w/mods/(old)/a.txt", re));
  EXPECT_FALSE(re2::RE2::PartialMatch("/w/mods/old/a.txt", re));
}

TEST(LspStartup, KnownFilesHoldFileKeysOnce) {
  TempTree tree;
  tree.write("common/a.txt", "a = 1\n");
  tree.write("localisation/b_l_english.yml", "l_english:\n");
  tree.write("common/c.lua", "x\n");
  tree.write(".git/d.txt", "x\n");
  BackendHarness h;
  // A root written with a trailing dot segment still gives canonical keys.
  record_known_files(*h.backend.symbol_index, tree.key() + "/common/..", *h.backend.config);
  auto keys = [&] {
    std::vector<std::string> out;
    for (const SharedStr& k : h.backend.symbol_index->known_files.keys()) out.emplace_back(k.view());
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(keys(), (std::vector<std::string>{tree.key() + "/common/a.txt", tree.key() + "/localisation/b_l_english.yml"}));

  const std::string created = tree.write("common/e.txt", "e = 1\n").string();
  EXPECT_EQ(refresh_file_from_disk(h.backend, file_key_of_path(created)), FileRefresh::Updated);
  EXPECT_EQ(refresh_file_from_disk(h.backend, file_key_of_path(created)), FileRefresh::Updated);
  EXPECT_EQ(keys().size(), 3u);
  std::filesystem::remove(tree.path("common/a.txt"));
  // Watched-file events count under the scan roots only.
  h.backend.scan_roots.store(std::make_shared<const std::vector<std::string>>(std::vector<std::string>{tree.key()}));
  did_change_watched_files(h.backend, {{"file://" + tree.key() + "/common/a.txt", 3}});
  EXPECT_EQ(keys(), (std::vector<std::string>{tree.key() + "/common/e.txt", tree.key() + "/localisation/b_l_english.yml"}));
}

// A file that is gone, or that the scan skips for not being UTF-8, leaves the
// index; only a readable one is re-indexed.
TEST(LspStartup, RefreshFromDiskPurgesAFileGoneOrNotUtf8) {
  struct Case {
    const char* label;
    std::optional<std::string> disk;  // none: the file is deleted
    FileRefresh want;
    const char* defined;  // the effect the index then holds
  };
  const Case cases[] = {
      {"readable", "new_effect = { }\n", FileRefresh::Updated, "new_effect"},
      {"not UTF-8", "bad = { x = \"\xff\" }\n", FileRefresh::Purged, nullptr},
      {"deleted", std::nullopt, FileRefresh::Purged, nullptr},
  };
  for (const Case& c : cases) {
    TempTree tree;
    BackendHarness h;
    tree.write("common/scripted_effects/e.txt", "old_effect = { }\n");
    const std::string key = tree.key() + "/common/scripted_effects/e.txt";
    update_index_from_text(*h.backend.symbol_index, key, "old_effect = { }\n");
    if (c.disk) tree.write("common/scripted_effects/e.txt", *c.disk);
    else std::filesystem::remove(key);
    EXPECT_EQ(refresh_file_from_disk(h.backend, key), c.want) << c.label;
    const auto& effects = h.backend.symbol_index->scripted_effects;
    for (const char* name : {"old_effect", "new_effect"})
      EXPECT_EQ(effects.layer_count(name), c.defined && std::string(c.defined) == name ? 1u : 0u) << c.label << " " << name;
  }
}

// A workspace file replaced by a link leaves the index on its change or
// delete event, as a deleted file does: the walk follows no link, so a game
// file at the same place is in force again.
TEST(LspStartup, AFileReplacedByALinkLeavesTheIndex) {
  namespace fs = std::filesystem;
  struct Case {
    const char* label;
    const char* target;  // below the temporary folder; "/" for the file system's root
    int type;
    bool game_copy;
  };
  const Case cases[] = {
      {"a file outside the workspace, changed", "outside.txt", 2, false},
      {"a file outside the workspace, deleted", "outside.txt", 3, false},
      {"the root folder, changed", "/", 2, false},
      {"the root folder, deleted", "/", 3, false},
      {"another workspace file, changed", "w/events/c.txt", 2, false},
      {"another workspace file, deleted", "w/events/c.txt", 3, false},
      {"a file outside, with a game file at the place", "outside.txt", 2, true},
  };
  for (const Case& c : cases) {
    TempTree tree;
    BackendHarness h;
    const std::vector<std::string> roots = {tree.key() + "/g", tree.key() + "/w"};
    tree.make_dir("g");
    set_scan_roots(roots);
    h.backend.scan_roots.store(std::make_shared<const std::vector<std::string>>(roots));
    SymbolIndex& index = *h.backend.symbol_index;
    const std::string game = tree.key() + "/g/events/b.txt";
    const std::string linked = tree.key() + "/w/events/b.txt";
    const std::string other = tree.key() + "/w/events/c.txt";
    if (c.game_copy) {
      tree.write("g/events/b.txt", "country_event = { id = wl.2 }\n");
      update_index_from_text(index, game, "country_event = { id = wl.2 }\n");
    }
    tree.write("w/events/b.txt", "country_event = { id = wl.2 }\n");
    tree.write("w/events/c.txt", "country_event = { id = wl.3 }\n");
    tree.write("outside.txt", "country_event = { id = wl.2 }\n");
    update_index_from_text(index, linked, "country_event = { id = wl.2 }\n");
    update_index_from_text(index, other, "country_event = { id = wl.3 }\n");

    fs::remove(linked);
    fs::create_symlink(std::string(c.target) == "/" ? fs::path("/") : tree.path(c.target), linked);
    did_change_watched_files(h.backend, {{"file://" + linked, c.type}});
    std::vector<std::string> files;
    if (auto value = index.events.get("wl.2"))
      for (const auto& layer : value->layers()) files.emplace_back(layer.file.view());
    EXPECT_EQ(files, c.game_copy ? std::vector<std::string>{game} : std::vector<std::string>{}) << c.label;
    EXPECT_EQ(index.events.layer_count("wl.3"), 1u) << c.label;
    set_scan_roots({});
  }
}

TEST(LspStartup, OpenDocumentsAreReindexedFromTheirStoredText) {
  TempTree tree;
  BackendHarness h;
  tree.write("common/scripted_effects/e.txt", "disk_effect = { }\n");
  const std::string key = tree.key() + "/common/scripted_effects/e.txt";
  update_index_from_text(*h.backend.symbol_index, key, "disk_effect = { }\n");
  h.backend.documents->insert("file://" + key, std::string("edited_effect = { }\n"));
  reindex_open_documents(h.backend);
  EXPECT_EQ(h.backend.symbol_index->scripted_effects.layer_count("disk_effect"), 0u);
  EXPECT_EQ(h.backend.symbol_index->scripted_effects.layer_count("edited_effect"), 1u);
}

}  // namespace
}  // namespace qmk
