/*
 * Checks how settings, disk events and open documents reach the config and the symbol index. Most
 * tests are tables: each case gets a fresh config or a fresh temporary tree and backend, the index
 * is seeded by hand, one change is applied, and the definitions left in the index are counted.
 * Different names in the disk, editor and game texts show which source won. The scan roots exist
 * both in the backend and as a process-wide list, so tests that set the latter empty it again
 * after each case.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lsp/config.h"
#include "lsp/ignore_pattern_compiler.h"
#include "lsp/lsp_documents_harness.h"
#include "lsp/settings_change.h"
#include "lsp/startup_sequence.h"
#include "lsp/text_document_sync.h"
#include "lsp/watched_files.h"
#include "index/scan_roots.h"
#include "scanner/incremental_update.h"
#include "support/temp_tree.h"
#include "utils/file_text.h"
#include "utils/paths.h"

namespace qmk {
namespace {

using test::BackendHarness;
using test::TempTree;

// The result is dereferenced unchecked, so pass only lists that compile. With escape on,
// parentheses are taken literally: "a(b)" becomes a\(b\).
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
         // Level 4 prints as TRACE. The next case stores 7, which has no name, and gets INFO, the
         // same as the default level 2.
         c.log_level = 4;
       },
       "Config: styling=off, workspace_scan=on, log_level=TRACE, cosmetic_loc_indent=on, loc_ignore=[], files_ignore=[]"},
      {"a stored level past the names", [](Config& c) { c.log_level = 7; },
       "Config: styling=on, workspace_scan=off, log_level=INFO, cosmetic_loc_indent=off, loc_ignore=[], files_ignore=[]"},
      {"patterns as compiled",
       [](Config& c) {
         // The summary shows the compiled pattern as a quoted string, so the backslash added by
         // escaping is doubled there. The second list is compiled without escaping, and its own
         // quotes are escaped by the summary.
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

// Wraps a section in the shape that apply_settings takes, with "hoi4" below "settings".
Json settings(const Json& hoi4) { return Json{{"settings", {{"hoi4", hoi4}}}}; }

TEST(LspStartup, SettingsChangeStoresOnlyWellTypedValues) {
  struct Case {
    const char* label;
    Json params;
    // Tells whether a hoi4 section was found, not whether a value changed: it is true for an empty
    // section and for one whose flag has the wrong type.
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
         // Both paths are well formed, but a settings change must not move them.
         EXPECT_FALSE(c.game_path());
         EXPECT_TRUE(c.dependency_mod_paths().empty());
       }},
  };
  for (const Case& c : cases) {
    Config config;
    // Seeds one pattern, so that a list left alone (size 1) can be told from one that was cleared
    // (empty).
    config.set_ignore_files(patterns(Json::array({"keep"}), true));
    const SettingsOutcome outcome = apply_settings(config, c.params);
    EXPECT_EQ(outcome.stored, c.stored) << c.label;
    // Each config starts with the scan off, so disabling it is no change and gives Keep; Stop
    // needs a scan that was on.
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
  // Works on a copy of the whole section. The update is shallow: passing a "styling" object
  // replaces the old one, so the cosmetic case sends no "enabled" flag, and the missing flag must
  // keep its stored value for the answer to be Keep.
  auto with = [&](Json validator_extra, Json hoi4_extra) {
    Json section = whole;
    section["validator"].update(validator_extra);
    section.update(hoi4_extra);
    return settings(section);
  };
  struct Case {
    const char* label;
    // With this true, Start in the action means that the scan has to run again.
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
    // The other settings keep their defaults, so sending styling on or an empty ignore list
    // changes nothing, while {"x"} does.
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
  // Left unescaped, the parentheses would form a group, and the pattern would match mods/old/
  // instead of mods/(old)/. The two checks would then both turn round.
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
  // Sorts the keys, so that the comparisons do not depend on the order in which the index gives
  // them.
  auto keys = [&] {
    std::vector<std::string> out;
    for (const SharedStr& k : h.backend.symbol_index->known_files.keys()) out.emplace_back(k.view());
    std::sort(out.begin(), out.end());
    return out;
  };
  // Four files were written and two are recorded: the .lua file and the one below .git are left
  // out.
  EXPECT_EQ(keys(), (std::vector<std::string>{tree.key() + "/common/a.txt", tree.key() + "/localisation/b_l_english.yml"}));

  const std::string created = tree.write("common/e.txt", "e = 1\n").string();
  EXPECT_EQ(refresh_file_from_disk(h.backend, file_key_of_path(created)), FileRefresh::Updated);
  EXPECT_EQ(refresh_file_from_disk(h.backend, file_key_of_path(created)), FileRefresh::Updated);
  // Two keys were known before; the new file was refreshed twice and still adds just one.
  EXPECT_EQ(keys().size(), 3u);
  std::filesystem::remove(tree.path("common/a.txt"));
  // Watched-file events count under the scan roots only.
  h.backend.scan_roots.store(std::make_shared<const std::vector<std::string>>(std::vector<std::string>{tree.key()}));
  // Type 3 is the protocol's delete event. The file is removed from disk first, so event and disk
  // agree.
  did_change_watched_files(h.backend, {{"file://" + tree.key() + "/common/a.txt", 3}});
  EXPECT_EQ(keys(), (std::vector<std::string>{tree.key() + "/common/e.txt", tree.key() + "/localisation/b_l_english.yml"}));
}

// While it lives, the process reads files with the rights of the ordinary
// user 65534 when it runs as root, whom no file mode stops. Every thread
// switches (the C library's set*id calls reach them all), so reads on the
// pools count too. `error()` says why it could not switch.
class AsOrdinaryUser {
 public:
  AsOrdinaryUser() {
    // Without root's rights file modes already apply, so nothing is switched and error() stays
    // empty.
    if (::geteuid() != 0) return;
    // The group goes first, because after giving up user 0 the process would lack the right to
    // change it. The destructor takes the opposite order for the same reason.
    if (::setegid(kUser) != 0) {
      error_ = std::string("cannot switch to group 65534: ") + std::strerror(errno);
      return;
    }
    if (::seteuid(kUser) != 0) {
      error_ = std::string("cannot switch to user 65534: ") + std::strerror(errno);
      // Going on with a half-switched identity would distort the tests that follow, so failing to
      // undo the group ends the process.
      if (::setegid(gid_) != 0) std::abort();
      return;
    }
    // Set once both switches have worked, so the destructor has either a full switch to undo or
    // nothing.
    switched_ = true;
  }
  ~AsOrdinaryUser() {
    if (switched_ && (::seteuid(0) != 0 || ::setegid(gid_) != 0)) std::abort();
  }
  // A copy would switch the rights back at its own end, while the first object still stands.
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;
  const std::string& error() const { return error_; }

 private:
  static constexpr uid_t kUser = 65534;
  // Read before the constructor's body runs, so it holds the group to return to.
  gid_t gid_ = ::getegid();
  bool switched_ = false;
  std::string error_;
};

// Why the file at `path` is not unreadable in itself to the calling user
// (its folders reachable, its opening refused), or empty when it is.
std::string not_unreadable(const std::string& path) {
  // stat needs search rights on the folders but no read right on the file, so a failure here
  // points to the way there and not to the file's own mode.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return "its folders cannot be entered: " + std::string(std::strerror(errno));
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd >= 0) {
    ::close(fd);
    return "it can still be opened";
  }
  // Just a refusal for lack of rights counts. Another error would send the refresh down a
  // different path from the one under test.
  return errno == EACCES ? "" : "opening it fails otherwise: " + std::string(std::strerror(errno));
}

// A file that is gone, or that the scan skips (not UTF-8, over the size
// limit, unreadable), leaves the index with one log line saying why; only a
// readable one is re-indexed, and a skipped one comes back once readable.
TEST(LspStartup, RefreshFromDiskPurgesAFileGoneOrNotUtf8) {
  namespace fs = std::filesystem;
  struct Case {
    const char* label;
    std::optional<std::string> disk;  // none: the file is deleted
    FileRefresh want;
    // Null means that neither the old nor the new effect may remain.
    const char* defined;  // the effect the index then holds
    std::function<void(const fs::path&)> spoil = {};  // what then happens to the file on disk
    const char* log = nullptr;                          // the end of the log line
    bool ordinary_user = false;                         // refreshed with an ordinary user's rights
  };
  const Case cases[] = {
      {"readable", "new_effect = { }\n", FileRefresh::Updated, "new_effect"},
      {"not UTF-8", "bad = { x = \"\xff\" }\n", FileRefresh::Purged, nullptr, {},
       "is not UTF-8 text; its index entries are removed"},
      {"deleted", std::nullopt, FileRefresh::Purged, nullptr},
      {"over the size limit", "new_effect = { }\n", FileRefresh::Purged, nullptr,
       [](const fs::path& p) { fs::resize_file(p, kMaxFileBytes + 1); },
       "is larger than 64 MiB; not read; its index entries are removed"},
      {"unreadable", "new_effect = { }\n", FileRefresh::Purged, nullptr,
       [](const fs::path& p) { fs::permissions(p, fs::perms::none); },
       "could not be read (Permission denied); its index entries are removed", true},
  };
  // Collects the cases that cannot be set up here, so the others still run; the test is marked as
  // skipped at the end.
  std::string skipped;
  for (const Case& c : cases) {
    TempTree tree;
    BackendHarness h;
    tree.write("common/scripted_effects/e.txt", "old_effect = { }\n");
    const std::string key = tree.key() + "/common/scripted_effects/e.txt";
    // Puts the old text into the index, so that a purge shows as old_effect disappearing and an
    // update as new_effect taking its place.
    update_index_from_text(*h.backend.symbol_index, key, "old_effect = { }\n");
    if (c.disk) tree.write("common/scripted_effects/e.txt", *c.disk);
    else std::filesystem::remove(key);
    // Runs after the write, as it changes the file in place: one byte past the limit, or no
    // permissions at all.
    if (c.spoil) c.spoil(key);
    // Declared after the tree and the backend, so that on the early continue the rights come back
    // before the temporary files are cleaned up.
    std::optional<AsOrdinaryUser> user;
    if (c.ordinary_user) {
      // Opens the folders to others for reading and entering, so that the file's own mode is the
      // sole obstacle. This has to precede the switch, because the ordinary user may not change
      // folders that belong to root.
      for (const char* folder : {"", "common", "common/scripted_effects"})
        fs::permissions(tree.path(folder), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                               fs::perms::others_read | fs::perms::others_exec);
      user.emplace();
      // Confirms that the file really is refused. Where it can still be opened, the case would
      // fail for a reason that has nothing to do with the refresh.
      const std::string why = user->error().empty() ? not_unreadable(key) : user->error();
      if (!why.empty()) {
        skipped += std::string(c.label) + ": the file cannot be made unreadable here (" + why + "). ";
        continue;
      }
    }
    EXPECT_EQ(refresh_file_from_disk(h.backend, key), c.want) << c.label;
    const auto& effects = h.backend.symbol_index->scripted_effects;
    for (const char* name : {"old_effect", "new_effect"})
      EXPECT_EQ(effects.layer_count(name), c.defined && std::string(c.defined) == name ? 1u : 0u) << c.label << " " << name;
    std::vector<std::string> logs;
    // Keeps the messages that name this file. The deleted case and the readable one must produce
    // none.
    for (const Json& p : h.sink.params_of("window/logMessage"))
      if (p["message"].get<std::string>().find(key) != std::string::npos) logs.push_back(p["message"]);
    if (c.log) {
      ASSERT_EQ(logs.size(), 1u) << c.label;
      EXPECT_TRUE(logs[0].ends_with(c.log)) << c.label << ": " << logs[0];
    } else {
      EXPECT_EQ(logs, std::vector<std::string>{}) << c.label;
    }

    // The rights must be back before the file is replaced, since the folders let others read but
    // not write.
    user.reset();
    // Removes the spoiled file instead of overwriting it, so neither its size nor its permissions
    // carry over to the new one.
    fs::remove(key);
    tree.write("common/scripted_effects/e.txt", "back_effect = { }\n");
    EXPECT_EQ(refresh_file_from_disk(h.backend, key), FileRefresh::Updated) << c.label;
    EXPECT_EQ(effects.layer_count("back_effect"), 1u) << c.label << ": readable again";
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// A workspace file replaced by a link leaves the index on its change or
// delete event, as a deleted file does: the walk follows no link, so a game
// file at the same place is in force again.
TEST(LspStartup, AFileReplacedByALinkLeavesTheIndex) {
  namespace fs = std::filesystem;
  struct Case {
    const char* label;
    const char* target;  // below the temporary folder; "/" for the file system's root
    // The protocol's event type: 2 for changed, 3 for deleted.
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
    // Sets both root lists to the same value, the game first and the workspace after it, so that
    // the workspace file stands over the game file at the same relative place.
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
    // Defines the same event as the replaced file. Were the link followed, wl.2 would stay in the
    // index under the workspace path and the check on files would show it.
    tree.write("outside.txt", "country_event = { id = wl.2 }\n");
    update_index_from_text(index, linked, "country_event = { id = wl.2 }\n");
    update_index_from_text(index, other, "country_event = { id = wl.3 }\n");

    // The index still holds the entry made from the real file; the event below has to take it out.
    fs::remove(linked);
    // The root folder is given as it is, since tree.path() would place it below the temporary
    // folder.
    fs::create_symlink(std::string(c.target) == "/" ? fs::path("/") : tree.path(c.target), linked);
    did_change_watched_files(h.backend, {{"file://" + linked, c.type}});
    std::vector<std::string> files;
    // A null value means that no file defines the event, and the list stays empty. With a game
    // copy it must hold the game's path alone.
    if (auto value = index.events.get("wl.2"))
      for (const auto& layer : value->layers()) files.emplace_back(layer.file.view());
    EXPECT_EQ(files, c.game_copy ? std::vector<std::string>{game} : std::vector<std::string>{}) << c.label;
    // The file c.txt must keep its own entry, even in the cases where the link points at it.
    EXPECT_EQ(index.events.layer_count("wl.3"), 1u) << c.label;
    // The list is shared by the whole process, so the next case must not find these roots.
    set_scan_roots({});
  }
}

// A folder replaced by a link takes its files out of the index on an event
// for one of them alone, whatever its type and wherever the link points: the
// walk follows no link. A game file at the same place is in force again.
TEST(LspStartup, AFileInAFolderReplacedByALinkLeavesTheIndex) {
  namespace fs = std::filesystem;
  struct Case {
    const char* label;
    const char* target;  // below the temporary folder
    bool game_copy;
  };
  const Case cases[] = {
      {"a folder outside holding the file", "outside", false},
      {"an empty folder outside", "empty", false},
      {"another workspace folder holding the file", "w/common/other", false},
      {"a folder outside, with a game file at the place", "outside", true},
  };
  for (const Case& c : cases) {
    // Covers created, changed and deleted, as the outcome must rest on what is on disk and not on
    // the type reported.
    for (const int type : {1, 2, 3}) {
      TempTree tree;
      BackendHarness h;
      const std::vector<std::string> roots = {tree.key() + "/g", tree.key() + "/w"};
      tree.make_dir("g");
      tree.make_dir("empty");
      set_scan_roots(roots);
      h.backend.scan_roots.store(std::make_shared<const std::vector<std::string>>(roots));
      SymbolIndex& index = *h.backend.symbol_index;
      const std::string text = "linked_effect = { }\n";
      const std::string game = tree.key() + "/g/common/scripted_effects/e.txt";
      const std::string file = tree.key() + "/w/common/scripted_effects/e.txt";
      if (c.game_copy) {
        // Gives the game file an effect of another name, so the counts tell whose text is in
        // force.
        tree.write("g/common/scripted_effects/e.txt", "game_effect = { }\n");
        update_index_from_text(index, game, "game_effect = { }\n");
      }
      tree.write("w/common/scripted_effects/e.txt", text);
      tree.write("outside/e.txt", text);
      tree.write("w/common/other/e.txt", text);
      // Of the three workspace and outside copies of this text just this one is indexed, so
      // linked_effect must fall from 1 to 0. A followed link would keep it at 1.
      update_index_from_text(index, file, text);

      fs::remove_all(tree.path("w/common/scripted_effects"));
      fs::create_directory_symlink(tree.path(c.target), tree.path("w/common/scripted_effects"));
      // The event names the file and not the folder that became a link, so the refresh has to look
      // at the parents of the path too.
      did_change_watched_files(h.backend, {{"file://" + file, type}});
      const std::string label = std::string(c.label) + ", type " + std::to_string(type);
      EXPECT_EQ(index.scripted_effects.layer_count("linked_effect"), 0u) << label;
      EXPECT_EQ(index.scripted_effects.layer_count("game_effect"), c.game_copy ? 1u : 0u) << label;
      // The set of known files is kept apart from the definitions, so it is checked for itself.
      EXPECT_FALSE(index.known_files.contains(file)) << label;
      set_scan_roots({});
    }
  }
}

// What the index holds for a file open in the editor is its text there,
// however it got there, until it is closed; the disk's text then.
TEST(LspStartup, AnOpenDocumentsTextIsWhatTheIndexHolds) {
  namespace fs = std::filesystem;
  struct Case {
    const char* label;
    bool mod_copy;     // the workspace has a file at the game file's place
    std::function<void(Backend&, const std::string& uri, const std::string& mod)> then;
    const char* holds;  // the event the index then holds
  };
  // The id shows the source of the text: op.1 is the game file on disk, op.2 the editor's text for
  // it and op.3 the workspace file.
  const auto open = [](Backend& b, const std::string& uri) { did_open(b, {uri, "country_event = { id = op.2 }\n"}); };
  const Case cases[] = {
      {"opened", false, [&](Backend& b, const std::string& uri, const std::string&) { open(b, uri); }, "op.2"},
      {"opened, then a changed event", false,
       [&](Backend& b, const std::string& uri, const std::string&) {
         open(b, uri);
         // Nothing on disk has changed, so reading the file for this event would bring back op.1
         // over the editor's text.
         did_change_watched_files(b, {{uri, 2}});
       },
       "op.2"},
      {"opened, then closed", false,
       [&](Backend& b, const std::string& uri, const std::string&) {
         open(b, uri);
         // With the document closed the disk counts again, hence op.1.
         did_close(b, {uri});
       },
       "op.1"},
      {"opened under the workspace's file, which is then deleted", true,
       [&](Backend& b, const std::string& uri, const std::string& mod) {
         open(b, uri);
         // The workspace file stood over the game file. With it gone the game file is in force
         // again, and what returns must be the open text, op.2, and not op.1 from disk.
         fs::remove(mod);
         did_change_watched_files(b, {{"file://" + mod, 3}});
       },
       "op.2"},
      {"opened under the workspace's file, which then leaves the scan", true,
       [&](Backend& b, const std::string& uri, const std::string& mod) {
         open(b, uri);
         Json list = Json::array({"/w/events/"});
         b.config->set_ignore_files(patterns(list, false));
         // The file still exists, but the new pattern covers its folder, so a changed event has to
         // take it out of the index just as a delete would.
         did_change_watched_files(b, {{"file://" + mod, 2}});
       },
       "op.2"},
  };
  for (const Case& c : cases) {
    TempTree tree;
    BackendHarness h;
    const std::vector<std::string> roots = {tree.key() + "/g", tree.key() + "/w"};
    // Made in each case, so that the workspace root exists even without a file in it.
    tree.make_dir("w");
    set_scan_roots(roots);
    h.backend.scan_roots.store(std::make_shared<const std::vector<std::string>>(roots));
    SymbolIndex& index = *h.backend.symbol_index;
    const std::string game = tree.key() + "/g/events/a.txt";
    const std::string mod = tree.key() + "/w/events/a.txt";
    tree.write("g/events/a.txt", "country_event = { id = op.1 }\n");
    update_index_from_text(index, game, "country_event = { id = op.1 }\n");
    if (c.mod_copy) {
      tree.write("w/events/a.txt", "country_event = { id = op.3 }\n");
      update_index_from_text(index, mod, "country_event = { id = op.3 }\n");
    }
    // The document opened is the game file, passed as a URI; the workspace file is passed as a
    // plain path, whether or not it was written.
    c.then(h.backend, "file://" + game, mod);
    // Checks the three ids together, so a leftover definition fails the case just as a missing one
    // does.
    for (const char* id : {"op.1", "op.2", "op.3"})
      EXPECT_EQ(index.events.layer_count(id), std::string(id) == c.holds ? 1u : 0u) << c.label << ": " << id;
    set_scan_roots({});
  }
}

TEST(LspStartup, OpenDocumentsAreReindexedFromTheirStoredText) {
  TempTree tree;
  BackendHarness h;
  tree.write("common/scripted_effects/e.txt", "disk_effect = { }\n");
  const std::string key = tree.key() + "/common/scripted_effects/e.txt";
  update_index_from_text(*h.backend.symbol_index, key, "disk_effect = { }\n");
  // Goes straight into the document store and not through did_open, so the index still holds the
  // disk text until the next call.
  h.backend.documents->insert("file://" + key, std::string("edited_effect = { }\n"));
  reindex_open_documents(h.backend);
  // The editor's text must replace the file's entries; merely adding to them would leave
  // disk_effect at 1.
  EXPECT_EQ(h.backend.symbol_index->scripted_effects.layer_count("disk_effect"), 0u);
  EXPECT_EQ(h.backend.symbol_index->scripted_effects.layer_count("edited_effect"), 1u);
}

}  // namespace
}  // namespace qmk
