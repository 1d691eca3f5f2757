#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/lsp_client.h"
#include "support/paths.h"

namespace qmk::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A game installation and a mod beside it, written for one test.
class E2eStartup : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    base = fs::temp_directory_path() / ("qmk_startup_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(base);
    game = base / "game";
    mod = base / "mod";
    write(game / "common/scripted_effects/game_effects.txt", "my_game_effect = {\n\tadd_political_power = 1\n}\n");
    write(game / "interface/colours.gfx",
          "bitmapfonts = {\n\ttextcolors = {\n\t\tR = { 255 0 128 }\n\t\tZ = { 10 11 12 }\n\t}\n}\n");
    write(mod / "interface/mod_colours.gfx", "bitmapfonts = {\n\ttextcolors = {\n\t\tR = { 1 2 3 }\n\t}\n}\n");
    write(mod / "common/scripted_effects/mod_effects.txt", "mod_effect = {\n\tmy_game_effect = yes\n}\n");
    write(mod / "common/broken.txt", "a = {\n");
  }
  void TearDown() override { fs::remove_all(base); }

  static void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  // Starts the server in the mod with the game path set, as a client that
  // takes the file-watcher registration unless `capabilities` says otherwise.
  void start(LspProcess& server, const json& capabilities = watching_client()) {
    ASSERT_TRUE(server.initialize({{"gamePath", game.string()}}, file_uri(mod), capabilities)) << server.stderr_text();
    server.notify("initialized", json::object());
  }

  // Messages up to the first one `stop` accepts (which is returned), kept in `log`.
  std::optional<json> until(LspProcess& server, const std::function<bool(const json&)>& stop) {
    while (auto message = server.next_message()) {
      log.push_back(*message);
      if (stop(*message)) return message;
    }
    return std::nullopt;
  }

  static bool is_log_line(const json& m, std::string_view prefix) {
    return m.value("method", "") == "window/logMessage" && m["params"]["message"].get<std::string>().starts_with(prefix);
  }

  std::optional<json> until_log(LspProcess& server, std::string_view prefix) {
    return until(server, [prefix](const json& m) { return is_log_line(m, prefix); });
  }

  // Waits for the watcher registration and answers it with `result`.
  void answer_registration(LspProcess& server, const json& result = nullptr) {
    const auto request = until(server, [](const json& m) { return m.value("method", "") == "client/registerCapability"; });
    ASSERT_TRUE(request);
    server.send({{"jsonrpc", "2.0"}, {"id", (*request)["id"]}, {"result", result}});
  }

  void open(LspProcess& server, const std::string& uri, const std::string& text) {
    server.notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
    ASSERT_TRUE(until(server, [&](const json& m) {
      return m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri;
    })) << "no diagnostics for " << uri;
  }

  json definition(LspProcess& server, const std::string& uri, int line, int character) {
    const auto answer = server.response(server.request("textDocument/definition", position_params(uri, line, character)));
    return answer ? (*answer)["result"] : json("no answer");
  }

  std::string definition_uri(LspProcess& server, const std::string& uri, int line, int character) {
    const json result = definition(server, uri, line, character);
    if (result.is_array() && !result.empty()) return result[0]["uri"];
    if (result.is_object()) return result["uri"];
    return result.dump();
  }

  fs::path base, game, mod;
  std::vector<json> log;
};

TEST_F(E2eStartup, StartupLogsInOrderThenDefinitionReachesTheGame) {
  LspProcess server({}, mod);
  start(server);
  ASSERT_TRUE(until_log(server, "All scanners completed in ")) << server.stderr_text();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0]["params"]["message"], "server initialized!");
  EXPECT_EQ(log[0]["params"]["type"], 3);
  EXPECT_EQ(log[1]["params"]["message"],
            "Config: styling=on, workspace_scan=off, log_level=INFO, cosmetic_loc_indent=off, loc_ignore=[], "
            "files_ignore=[]");

  const auto colours = until(server, [](const json& m) { return m.value("method", "") == "hoi4/colorCodes"; });
  ASSERT_TRUE(colours);
  // The mod's layer wins; codes come in byte order.
  EXPECT_EQ((*colours)["params"].dump(), R"({"R":"#010203","Z":"#0A0B0C"})");

  const auto request = until(server, [](const json& m) { return m.value("method", "") == "client/registerCapability"; });
  ASSERT_TRUE(request);
  const json& registration = (*request)["params"]["registrations"][0];
  EXPECT_EQ(registration["id"], "hoi4-watched-files");
  EXPECT_EQ(registration["method"], "workspace/didChangeWatchedFiles");
  EXPECT_EQ(registration["registerOptions"]["watchers"][0],
            json::parse(R"({"globPattern":"**/*.{txt,yml,asset,gfx,gui,csv,lua,mod}","kind":7})"));
  server.send({{"jsonrpc", "2.0"}, {"id", (*request)["id"]}, {"result", nullptr}});

  const std::string uri = file_uri(mod / "common/scripted_effects/mod_effects.txt");
  open(server, uri, "mod_effect = {\n\tmy_game_effect = yes\n}\n");
  EXPECT_EQ(definition_uri(server, uri, 1, 4), file_uri(game / "common/scripted_effects/game_effects.txt"));

  const auto codes = server.response(server.request("workspace/executeCommand", {{"command", "hoi4/getColorCodes"}}));
  ASSERT_TRUE(codes);
  EXPECT_EQ((*codes)["result"].dump(), R"({"R":"#010203","Z":"#0A0B0C"})");
}

TEST_F(E2eStartup, ARepeatedInitializedStartsNothing) {
  LspProcess server({}, mod);
  start(server);
  answer_registration(server);
  server.notify("initialized", json::object());
  // The first thing a sequence does is log; two seconds of silence will do.
  while (auto message = server.next_message(std::chrono::milliseconds(2000))) {
    EXPECT_FALSE(is_log_line(*message, "server initialized!")) << message->dump();
    EXPECT_NE(message->value("method", ""), "client/registerCapability");
  }
}

// The registration goes only to a client that declared it takes one.
TEST_F(E2eStartup, TheWatcherIsRegisteredOnlyWithAClientThatDeclaresIt) {
  const json kNoWatcher[] = {
      json::object(),
      {{"workspace", {{"didChangeWatchedFiles", {{"dynamicRegistration", false}}}}}},
      {{"workspace", {{"didChangeWatchedFiles", json::object()}}}},
      {{"workspace", {{"didChangeWatchedFiles", {{"dynamicRegistration", "yes"}}}}}},
  };
  for (const json& capabilities : kNoWatcher) {
    SCOPED_TRACE(capabilities.dump());
    LspProcess server({}, mod);
    start(server, capabilities);
    ASSERT_TRUE(until(server, [](const json& m) { return m.value("method", "") == "hoi4/colorCodes"; }));
    // The registration would follow the scan at once; two seconds of silence will do.
    while (auto message = server.next_message(std::chrono::milliseconds(2000)))
      EXPECT_NE(message->value("method", ""), "client/registerCapability");
    const auto codes = server.response(server.request("workspace/executeCommand", {{"command", "hoi4/getColorCodes"}}));
    EXPECT_TRUE(codes);
  }
}

// Without a mod registry folder the workspace descriptor still counts: the
// game's file of a replaced folder is not scanned, so the mod's own effect of
// the same name is the workspace's to rename, and no registry notice pops up
// for a descriptor that names no dependency. A carriage return alone ends a
// descriptor's line too.
TEST_F(E2eStartup, ReplacedFoldersCountWithoutARegistry) {
  if (const char* home = std::getenv("HOME");
      home && fs::is_directory(fs::path(home) / ".local/share/Paradox Interactive/Hearts of Iron IV/mod"))
    GTEST_SKIP() << "this machine has a mod registry folder";
  const std::string text = "my_game_effect = {\n\tadd_political_power = 2\n}\n";
  write(mod / "common/scripted_effects/mod_effects.txt", text);
  const std::string uri = file_uri(mod / "common/scripted_effects/mod_effects.txt");
  for (const std::string line_end : {"\n", "\r"}) {
    SCOPED_TRACE(line_end == "\r" ? "lone carriage returns" : "line feeds");
    write(mod / "descriptor.mod", "name = \"Mod\"" + line_end + "replace_path = \"common/scripted_effects\"" + line_end);
    log.clear();
    LspProcess server({}, mod);
    start(server);
    answer_registration(server);
    for (const json& m : log) EXPECT_NE(m.value("method", ""), "window/showMessage") << m.dump();

    open(server, uri, text);
    const json prepared = ask(server, "textDocument/prepareRename", position_params(uri, 0, 4));
    EXPECT_FALSE(prepared.contains("error")) << prepared.dump();
    EXPECT_TRUE(prepared["result"].is_object()) << prepared.dump();
  }
}

// A workspace its own descriptor names as a dependency is not scanned a
// second time as a dependency: its names stay findable once its file is
// opened unchanged and again once that file is closed.
TEST_F(E2eStartup, AWorkspaceNamedAsItsOwnDependencyIsOneRoot) {
  const fs::path registry = base / "registry";
  write(registry / "m.mod", "name=\"m\"\npath=\"" + mod.string() + "\"\n");
  write(mod / "descriptor.mod", "name = \"m\"\ndependencies = { \"m\" }\n");
  const std::string text = "m_eff = {\n\tadd_political_power = 1\n}\n";
  write(mod / "common/scripted_effects/m_effects.txt", text);
  const std::string uri = file_uri(mod / "common/scripted_effects/m_effects.txt");

  LspProcess server({}, mod);
  ASSERT_TRUE(server.initialize({{"gamePath", game.string()}, {"modRegistryPath", registry.string()}}, file_uri(mod),
                                watching_client()))
      << server.stderr_text();
  server.notify("initialized", json::object());
  answer_registration(server);
  std::vector<std::string> lines;
  for (const json& m : log)
    if (m.value("method", "") == "window/logMessage") lines.push_back(m["params"]["message"]);
  const auto has_line = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has_line("Skipped dependency mod " + mod.string() + ": it is the workspace"))
      << ::testing::PrintToString(lines);
  EXPECT_FALSE(has_line("Resolved dependency mod: " + mod.string())) << ::testing::PrintToString(lines);
  EXPECT_TRUE(has_line("Resolved 0/1 dependency mods from workspace descriptor.mod"))
      << ::testing::PrintToString(lines);

  const auto symbols = [&] { return ask(server, "workspace/symbol", {{"query", "m_eff"}})["result"]; };
  const auto found = [&] {
    const json result = symbols();
    return result.is_array() && !result.empty();
  };
  EXPECT_TRUE(found()) << symbols().dump();
  open(server, uri, text);
  EXPECT_TRUE(found()) << "after didOpen: " << symbols().dump();
  const auto prepared = [&] { return ask(server, "textDocument/prepareRename", position_params(uri, 0, 2)); };
  EXPECT_TRUE(prepared()["result"].is_object()) << prepared().dump();

  server.notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
  bool kept = false;
  for (int attempt = 0; attempt < 20 && !kept; ++attempt) {
    kept = found() && prepared()["result"].is_object();
    if (!kept) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(kept) << "after didClose: " << symbols().dump() << " " << prepared().dump();
}

// An empty table name in the mod's map settings names no file: a focus file
// is checked as script and keeps its findings.
TEST_F(E2eStartup, AnEmptyTableNameNamesNoFile) {
  write(mod / "map/default.map", "definitions = \"\"\n");
  LspProcess server({}, mod);
  start(server);
  answer_registration(server);
  const std::string uri = file_uri(mod / "common/national_focus/f.txt");
  server.notify("textDocument/didOpen",
                {{"textDocument",
                  {{"uri", uri},
                   {"languageId", "hoi4"},
                   {"version", 1},
                   {"text", "focus_tree = {\n\tid = t_tree\n\tfocus = {\n\t\tid = t_focus\n\t\tcompletion_reward = {\n"
                            "\t\t\tadd_ideas = no_such_idea\n\t\t}\n\t}\n}\n"}}}});
  const auto published = until(server, [&](const json& m) {
    return m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri;
  });
  ASSERT_TRUE(published);
  std::vector<std::string> messages;
  for (const json& d : (*published)["params"]["diagnostics"]) messages.push_back(d["message"]);
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Unknown idea: 'no_such_idea'"), messages.end())
      << ::testing::PrintToString(messages);
  for (const std::string& message : messages) EXPECT_FALSE(message.starts_with("Expected at least")) << message;
}

TEST_F(E2eStartup, RequestsAreAnsweredWhileTheScanRunsAndExitIsPrompt) {
  LspProcess server({}, mod);
  start(server);
  // Answered at once, whether or not the scan is over.
  const auto answer = server.response(server.request("workspace/executeCommand", {{"command", "hoi4/getColorCodes"}}));
  ASSERT_TRUE(answer);
  EXPECT_TRUE((*answer)["result"].is_object());
  server.notify("exit");
  EXPECT_EQ(server.wait_exit(5s), 1);
}

TEST_F(E2eStartup, ARejectedRegistrationIsWarnedAndServingGoesOn) {
  LspProcess server({}, mod);
  start(server);
  const auto request = until(server, [](const json& m) { return m.value("method", "") == "client/registerCapability"; });
  ASSERT_TRUE(request);
  server.send({{"jsonrpc", "2.0"}, {"id", (*request)["id"]}, {"error", {{"code", -32601}, {"message", "nope"}}}});
  const auto warning = until_log(server, "Failed to register file watchers: ");
  ASSERT_TRUE(warning);
  EXPECT_EQ((*warning)["params"]["type"], 2);
  EXPECT_NE((*warning)["params"]["message"].get<std::string>().find("nope"), std::string::npos);
  const auto codes = server.response(server.request("workspace/executeCommand", {{"command", "hoi4/getColorCodes"}}));
  EXPECT_TRUE(codes);
}

TEST_F(E2eStartup, WatchedFileEventsUpdateAndPurgeDefinitions) {
  LspProcess server({}, mod);
  start(server);
  answer_registration(server);
  // An events file: changes of scripted effects re-validate it.
  const std::string uri = file_uri(mod / "events/user.txt");
  const fs::path game_file = game / "common/scripted_effects/game_effects.txt";
  auto edit = [&](int version, const std::string& text) {
    server.notify("textDocument/didChange",
                  {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", {{{"text", text}}}}});
    ASSERT_TRUE(until(server, [&](const json& m) {
      return m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri;
    }));
  };
  auto changed = [&](const fs::path& path, int type) {
    server.notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", file_uri(path)}, {"type", type}}}}});
    // The open document's new list marks the end of the handling.
    ASSERT_TRUE(until(server, [&](const json& m) {
      return m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri;
    }));
  };
  open(server, uri, "my_game_effect = yes\n");
  ASSERT_EQ(definition_uri(server, uri, 0, 4), file_uri(game_file));

  // Present but not UTF-8: a scan skips it, so it leaves the index.
  write(game_file, "my_game_effect = {\n\tx = \"\xff\xfe\"\n}\n");
  changed(game_file, 2);
  EXPECT_EQ(definition(server, uri, 0, 4), json(nullptr));

  // A new file on disk is indexed.
  const fs::path created = mod / "common/scripted_effects/created.txt";
  write(created, "created_effect = {}\n");
  changed(created, 1);
  edit(2, "created_effect = yes\n");
  EXPECT_EQ(definition_uri(server, uri, 0, 4), file_uri(created));

  // Deleted: gone from the index.
  fs::remove(created);
  changed(created, 3);
  EXPECT_EQ(definition(server, uri, 0, 4), json(nullptr));

  edit(3, "my_game_effect = yes\n");
  fs::remove(game_file);
  changed(game_file, 3);
  EXPECT_EQ(definition(server, uri, 0, 4), json(nullptr));
}

TEST_F(E2eStartup, ClosingADocumentWithUnsavedEditsDropsItsDefinitions) {
  LspProcess server({}, mod);
  start(server);
  answer_registration(server);
  const std::string user = file_uri(mod / "common/scripted_effects/mod_effects.txt");
  const std::string edited = file_uri(mod / "common/scripted_effects/other.txt");
  write(mod / "common/scripted_effects/other.txt", "old_effect = { }\n");
  open(server, user, "mod_effect = {\n\tunsaved_effect = yes\n}\n");
  open(server, edited, "old_effect = { }\n");
  server.notify("textDocument/didChange", {{"textDocument", {{"uri", edited}, {"version", 2}}},
                                           {"contentChanges", {{{"text", "unsaved_effect = { }\n"}}}}});
  ASSERT_TRUE(until(server, [&](const json& m) {
    return m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == edited;
  }));
  ASSERT_EQ(definition_uri(server, user, 1, 4), edited);

  server.notify("textDocument/didClose", {{"textDocument", {{"uri", edited}}}});
  // Requests on the user's document come after the close has been handled.
  bool gone = false;
  for (int attempt = 0; attempt < 50 && !gone; ++attempt) {
    gone = definition(server, user, 1, 4).is_null();
    if (!gone) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(gone);
}

TEST_F(E2eStartup, EnablingTheWorkspaceScanPublishesUnopenedFiles) {
  LspProcess server({}, mod);
  start(server);
  answer_registration(server);
  const std::string broken = file_uri(mod / "common/broken.txt");
  const std::string open_uri = file_uri(mod / "common/open_broken.txt");
  write(mod / "common/open_broken.txt", "b = {\n");
  open(server, open_uri, "b = {}\n");

  // The second change switches a setting the scan reads: the same settings
  // again would start no scan.
  int changes = 0;
  auto scan = [&] {
    log.clear();
    const json validator = {{"workspaceScan", {{"enabled", true}}}, {"scopeValidationEnabled", ++changes > 1}};
    server.notify("workspace/didChangeConfiguration", {{"settings", {{"hoi4", {{"validator", validator}}}}}});
    return until_log(server, "Workspace scan complete.");
  };
  auto published_for = [&](const std::string& uri) {
    std::optional<json> last;
    for (const json& m : log)
      if (m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri) last = m["params"];
    return last;
  };

  ASSERT_TRUE(scan());
  const auto first = published_for(broken);
  ASSERT_TRUE(first) << json(log).dump();
  EXPECT_FALSE((*first)["diagnostics"].empty());
  // The open document's list comes from the editor's text, not the disk's
  // (the change validates it again while the scan runs).
  const auto open_list = published_for(open_uri);
  EXPECT_TRUE(!open_list || (*open_list)["diagnostics"].empty()) << open_list->dump();

  // Fixed on disk: the next scan clears its list.
  write(mod / "common/broken.txt", "a = {}\n");
  ASSERT_TRUE(scan());
  const auto second = published_for(broken);
  ASSERT_TRUE(second);
  EXPECT_TRUE((*second)["diagnostics"].empty()) << second->dump();
}

// Until the start-up has stored its scan no list goes out: a file opened at
// once, or one the workspace scan checks when a settings change switches it
// on at once, would be checked against an index the scan is still filling.
TEST_F(E2eStartup, NoListIsCheckedAgainstTheIndexBeforeTheScanIsStored) {
  QMK_REQUIRE_GAME();
  const std::string text =
      "add_namespace = ev\ncountry_event = {\n\tid = ev.1\n\timmediate = {\n"
      "\t\tcountry_event = generic.5\n\t\tadd_ideas = GER_autarky_idea\n\t}\n}\n";
  write(mod / "events/ev.txt", text);
  const std::string uri = file_uri(mod / "events/ev.txt");
  struct Case {
    const char* label;
    std::function<void(LspProcess&)> right_after_initialized;
  };
  const Case cases[] = {
      {"opened",
       [&](LspProcess& server) {
         server.notify("textDocument/didOpen",
                       {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
       }},
      {"workspace scan switched on",
       [](LspProcess& server) {
         server.notify("workspace/didChangeConfiguration",
                       {{"settings", {{"hoi4", {{"validator", {{"workspaceScan", {{"enabled", true}}}}}}}}}});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LspProcess server({}, mod);
    ASSERT_TRUE(server.initialize({{"gamePath", game_dir().string()}}, file_uri(mod))) << server.stderr_text();
    server.notify("initialized", json::object());
    c.right_after_initialized(server);
    const auto first = until(server, [&](const json& m) {
      return m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri;
    });
    ASSERT_TRUE(first);
    const std::string list = (*first)["params"]["diagnostics"].dump();
    EXPECT_EQ(list.find("generic.5"), std::string::npos) << list;
    EXPECT_EQ(list.find("GER_autarky_idea"), std::string::npos) << list;
  }
}

// An editor that sends the whole section on every change: six log-level
// changes start no scan after the start-up's; switching the scan off clears
// the lists it published.
TEST_F(E2eStartup, SettingsChangesRescanOnlyForWhatTheScanReads) {
  LspProcess server({}, mod);
  ASSERT_TRUE(server.initialize({{"gamePath", game.string()}, {"workspaceScanEnabled", true}}, file_uri(mod),
                                watching_client()));
  server.notify("initialized", json::object());
  const std::string broken = file_uri(mod / "common/broken.txt");
  ASSERT_TRUE(until_log(server, "Workspace scan complete."));
  answer_registration(server);
  auto section = [](bool on, const char* level) {
    return json{{"settings",
                 {{"hoi4",
                   {{"validator", {{"workspaceScan", {{"enabled", on}}}, {"ignoreFiles", json::array()}}},
                    {"styling", {{"enabled", true}}},
                    {"logLevel", level}}}}}};
  };
  for (const char* level : {"debug", "info", "trace", "warn", "info", "error"})
    server.notify("workspace/didChangeConfiguration", section(true, level));
  server.notify("workspace/didChangeConfiguration", section(false, "info"));
  const auto cleared = until(server, [&](const json& m) {
    return m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == broken &&
           m["params"]["diagnostics"].empty();
  });
  EXPECT_TRUE(cleared) << "switching the scan off left its findings";
  int scans = 0;
  for (const json& m : log) scans += is_log_line(m, "Starting workspace diagnostic scan") ? 1 : 0;
  EXPECT_EQ(scans, 1);
}

// With no workspace named (no rootUri, workspaceFolders or rootPath) nothing
// on disk is walked as the workspace, whatever the working folder holds.
TEST_F(E2eStartup, NoWorkspaceNamedWalksNoFolder) {
  LspProcess server({}, mod);
  ASSERT_TRUE(
      server.initialize({{"gamePath", game.string()}, {"workspaceScanEnabled", true}}, nullptr, watching_client()));
  server.notify("initialized", json::object());
  const auto why = until_log(server, "Workspace diagnostic scan skipped");
  ASSERT_TRUE(why) << json(log).dump();
  EXPECT_EQ((*why)["params"]["message"], "Workspace diagnostic scan skipped: the client named no workspace folder");
  answer_registration(server);
  // Requests are served in order after the start-up: nothing was published
  // for the working folder's files.
  ASSERT_TRUE(server.response(server.request("shutdown")));
  for (const json& m : server.seen()) log.push_back(m);
  for (const json& m : log) {
    EXPECT_NE(m.value("method", ""), "textDocument/publishDiagnostics") << m.dump();
    EXPECT_FALSE(is_log_line(m, "Starting workspace diagnostic scan")) << m.dump();
  }
}

// Folder and file links in the workspace are not followed: not up the tree,
// not above it, not beside it. A sibling folder's variable would be indexed
// and its broken file published by the workspace scan if they were.
TEST_F(E2eStartup, LinksOutOfTheWorkspaceAreNotFollowed) {
  write(base / "other/common/sibling.txt", "set_variable = { sibling_var = 1 }\nb = {\n");
  write(base / "other/localisation/sibling_l_english.yml", "l_english:\n sibling_key:0 \"Sibling\"\n");
  write(mod / "common/own.txt", "set_variable = { own_var = 1 }\n");
  write(base / "other/gfx/picture.dds", "");
  struct Case {
    const char* name;
    fs::path target;
    bool folder;
    bool named = true;  // where the scan would read what lies there
  };
  const Case cases[] = {
      // Folders the scan reads nothing from, were they real.
      {"up", "..", true, false},
      {"around", base, true, false},
      {"beside", base / "other", true, false},
      {"common/beside", base / "other/common", true},
      {"common/beside.txt", base / "other/common/sibling.txt", false},
      // A linked folder the loaders read by name.
      {"localisation", base / "other/localisation", true},
      // A file of the same root, indexed by its own path.
      {"common/alias.txt", mod / "common/own.txt", false},
      {"common/picture.dds", base / "other/gfx/picture.dds", false, false},
      {"tools", base / "other", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    if (c.folder) fs::create_directory_symlink(c.target, mod / c.name);
    else fs::create_symlink(c.target, mod / c.name);
    LspProcess server({}, mod);
    ASSERT_TRUE(server.initialize({{"workspaceScanEnabled", true}}, file_uri(mod)));
    server.notify("initialized", json::object());
    ASSERT_TRUE(until_log(server, "Workspace scan complete."));
    auto names = [&](const char* query) {
      const auto answer = server.response(server.request("workspace/symbol", {{"query", query}}));
      std::vector<std::string> out;
      if (answer)
        for (const json& symbol : (*answer)["result"]) out.push_back(symbol["name"]);
      return out;
    };
    EXPECT_EQ(names("own_var"), std::vector<std::string>{"own_var"});
    EXPECT_TRUE(names("sibling").empty()) << "sibling_var or sibling_key indexed";
    bool broken_published = false;
    for (const json& m : log) {
      if (m.value("method", "") != "textDocument/publishDiagnostics") continue;
      const std::string uri = m["params"]["uri"];
      EXPECT_EQ(uri.find("sibling"), std::string::npos) << uri;
      broken_published = broken_published || uri == file_uri(mod / "common/broken.txt");
    }
    EXPECT_TRUE(broken_published);
    // One line names the link, so the modder can see why its files are missing.
    const std::string link = (fs::weakly_canonical(mod) / c.name).string();
    int named = 0;
    for (const json& m : log)
      if (is_log_line(m, "Link not followed: " + link + " ")) {
        ++named;
        EXPECT_EQ(m["params"]["type"], 3) << m.dump();
        EXPECT_EQ(m["params"]["message"],
                  "Link not followed: " + link + " (what it points to is indexed only at its own path inside a scan root)");
      }
    EXPECT_EQ(named, c.named ? 1 : 0) << json(log).dump();
    ASSERT_TRUE(server.response(server.request("shutdown")));
    server.notify("exit");
    EXPECT_EQ(server.wait_exit(), 0);
    fs::remove(mod / c.name);
  }
}

}  // namespace
}  // namespace qmk::test
