#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/lsp_client.h"
#include "support/read_probe.h"

namespace qmk::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string idea_file(const std::string& name) { return "ideas = {\n\teconomy = {\n\t\t" + name + " = { }\n\t}\n}\n"; }

// A mod workspace whose ideas the test changes on disk, a folder outside it
// and a working folder for the server, all removed after the test.
class E2eWatchedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    base = fs::weakly_canonical(fs::temp_directory_path()) /
           ("qmk_watched_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(base);
    mod = base / "mod";
    write_file(mod / "common/ideas/user.txt", idea_file("user_idea"));
    write_file(mod / "common/ideas/sub/a.txt", idea_file("sub_idea_a"));
    write_file(mod / "common/ideas/sub/deeper/b.txt", idea_file("sub_idea_b"));
    write_file(mod / "common/ideas/kept.txt", idea_file("kept_idea"));
    write_file(base / "elsewhere/common/ideas/o.txt", idea_file("outside_idea"));
    write_file(base / "cwd/common/ideas/rel.txt", idea_file("relative_idea"));
  }
  void TearDown() override { fs::remove_all(base); }

  static std::string uri(const fs::path& path) { return "file://" + path.generic_string(); }

  void start(LspProcess& server) {
    ASSERT_TRUE(server.initialize(nullptr, uri(mod))) << server.stderr_text();
    ASSERT_TRUE(initialized_and_scanned(server));
    server.notify("textDocument/didOpen", {{"textDocument",
                                            {{"uri", user},
                                             {"languageId", "hoi4"},
                                             {"version", 1},
                                             {"text", idea_file("user_idea")}}}});
    ASSERT_TRUE(published(server));
  }

  // Starts the server and waits for the end of the start-up (the watcher's
  // registration, answered), so no list of its own comes later. `open_first`,
  // when given, is a didOpen sent before "initialized".
  void start_settled(LspProcess& server, const json* open_first = nullptr) {
    ASSERT_TRUE(server.initialize(nullptr, uri(mod), watching_client())) << server.stderr_text();
    if (open_first) server.notify("textDocument/didOpen", *open_first);
    server.notify("initialized", json::object());
    std::optional<json> registration;
    while (!registration) {
      const auto message = server.next_message(std::chrono::seconds(60));
      ASSERT_TRUE(message);
      if (message->value("method", "") == "client/registerCapability") registration = message;
    }
    server.send({{"jsonrpc", "2.0"}, {"id", (*registration)["id"]}, {"result", nullptr}});
  }

  // Waits for the open document's next list: the end of a notification's handling.
  bool published(LspProcess& server) {
    while (auto message = server.next_message(std::chrono::seconds(20)))
      if (message->value("method", "") == "textDocument/publishDiagnostics" && (*message)["params"]["uri"] == user)
        return true;
    return false;
  }

  // Sends the events followed by a change of the open document's own file,
  // which re-validates it once they are all applied.
  void events(LspProcess& server, json changes) {
    changes.push_back({{"uri", user}, {"type", 2}});
    server.notify("workspace/didChangeWatchedFiles", {{"changes", changes}});
  }

  bool indexed(LspProcess& server, const std::string& name) {
    const auto answer = server.response(server.request("workspace/symbol", {{"query", name}}));
    return answer && answer->dump().find("\"" + name + "\"") != std::string::npos;
  }

  // `indexed` once the edit has reached the index (a list published for the
  // open text can come before the change's own).
  bool indexed_soon(LspProcess& server, const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!indexed(server, name))
      if (std::chrono::steady_clock::now() > deadline) return false;
    return true;
  }

  fs::path base;
  fs::path mod;
  std::string user;
};

TEST_F(E2eWatchedFiles, EventsOutsideTheScanRootsChangeNothing) {
  user = uri(mod / "common/ideas/user.txt");
  LspProcess server({}, base / "cwd");
  start(server);
  events(server, json::array({
                     {{"uri", uri(base / "elsewhere/common/ideas/o.txt")}, {"type", 1}},
                     // Relative: it would be the server's working folder's file.
                     {{"uri", "file:common/ideas/rel.txt"}, {"type", 1}},
                     // A host name: no file of this machine.
                     {{"uri", "file://otherhost" + (base / "elsewhere/common/ideas/o.txt").generic_string()}, {"type", 2}},
                     // Climbs out of the workspace.
                     {{"uri", uri(mod) + "/../elsewhere/common/ideas/o.txt"}, {"type", 1}},
                 }));
  ASSERT_TRUE(published(server));
  EXPECT_FALSE(indexed(server, "outside_idea"));
  EXPECT_FALSE(indexed(server, "relative_idea"));
  EXPECT_TRUE(indexed(server, "user_idea"));
}

TEST_F(E2eWatchedFiles, AFileOutsideTheScanRootsIsNeverRead) {
  const fs::path outside = base / "elsewhere/common/ideas/o.txt";
  ReadProbe probe(outside);
  if (!probe.works()) GTEST_SKIP() << "this file system does not record reads";
  user = uri(mod / "common/ideas/user.txt");
  LspProcess server({}, base / "cwd");
  start(server);
  probe.arm();
  events(server, json::array({{{"uri", uri(outside)}, {"type", 2}}}));
  ASSERT_TRUE(published(server));
  EXPECT_FALSE(probe.was_read());
}

TEST_F(E2eWatchedFiles, FolderEventsApplyToEveryFileBelowAndTheDiskIsTrusted) {
  user = uri(mod / "common/ideas/user.txt");
  LspProcess server({}, base / "cwd");
  start(server);
  ASSERT_TRUE(indexed(server, "sub_idea_a"));
  ASSERT_TRUE(indexed(server, "sub_idea_b"));

  // A folder removed with everything in it: one event for the folder.
  fs::remove_all(mod / "common/ideas/sub");
  events(server, json::array({{{"uri", uri(mod / "common/ideas/sub")}, {"type", 3}}}));
  ASSERT_TRUE(published(server));
  EXPECT_FALSE(indexed(server, "sub_idea_a"));
  EXPECT_FALSE(indexed(server, "sub_idea_b"));

  // A folder created with files in it: one event for the folder.
  write_file(mod / "common/ideas/fresh/c.txt", idea_file("fresh_idea_c"));
  write_file(mod / "common/ideas/fresh/inner/d.txt", idea_file("fresh_idea_d"));
  events(server, json::array({{{"uri", uri(mod / "common/ideas/fresh")}, {"type", 1}}}));
  ASSERT_TRUE(published(server));
  EXPECT_TRUE(indexed(server, "fresh_idea_c"));
  EXPECT_TRUE(indexed(server, "fresh_idea_d"));

  // A deletion reported for a file that is still there keeps it.
  events(server, json::array({{{"uri", uri(mod / "common/ideas/kept.txt")}, {"type", 3}}}));
  ASSERT_TRUE(published(server));
  EXPECT_TRUE(indexed(server, "kept_idea"));
}

TEST_F(E2eWatchedFiles, AnOpenDocumentKeepsItsEditorTextOverALateChangeEvent) {
  user = uri(mod / "common/ideas/user.txt");
  LspProcess server({}, base / "cwd");
  start(server);
  // Typed after the last save: the disk still has the older text.
  server.notify("textDocument/didChange",
                {{"textDocument", {{"uri", user}, {"version", 2}}},
                 {"contentChanges", {{{"text", idea_file("user_idea") + idea_file("typed_idea")}}}}});
  ASSERT_TRUE(published(server));
  ASSERT_TRUE(indexed_soon(server, "typed_idea"));
  events(server, json::array());
  ASSERT_TRUE(published(server));
  EXPECT_TRUE(indexed(server, "typed_idea"));
  EXPECT_TRUE(indexed(server, "user_idea"));
}

// Waits for the next list published for `uri`.
bool published_for(LspProcess& server, const std::string& uri) {
  while (auto message = server.next_message(std::chrono::seconds(20)))
    if (message->value("method", "") == "textDocument/publishDiagnostics" && (*message)["params"]["uri"] == uri)
      return true;
  return false;
}

// Waits until the handlers of the messages sent so far about `document` have
// started (a request naming it comes after them) and no handler is running.
void settle(LspProcess& server, const std::string& document) {
  ASSERT_TRUE(server.response(server.request("textDocument/hover", position_params(document, 0, 0))));
  for (int i = 0; i < 500; ++i) {
    const auto answer = server.response(server.request("workspace/executeCommand", {{"command", "hoi4/getMemoryUsage"}}));
    ASSERT_TRUE(answer);
    if ((*answer)["result"]["pendingTasks"] == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  FAIL() << "handlers still running";
}

// An idea file of about `size` bytes that defines `name` alone, its block
// padded with keys.
std::string padded_idea_file(const std::string& name, std::size_t size) {
  std::string text = "ideas = {\n\teconomy = {\n\t\t" + name + " = {\n";
  while (text.size() < size) text += "\t\t\tallowed = { always = yes }\n";
  return text + "\t\t}\n\t}\n}\n";
}

// The files the scan leaves out (a built-in name, a word and a pattern of
// ignoreFiles) stay out of the index whatever brings them in: a change event,
// an edit of the open document, a save.
TEST_F(E2eWatchedFiles, FilesTheScanLeavesOutAreNeverIndexed) {
  struct Row {
    const char* file;
    const char* name;
  };
  const Row rows[] = {{"common/ideas/skipme.txt", "skipme_idea"},
                      {"common/ideas/fake.txt", "fake_idea"},
                      {"common/ideas/x_old.txt", "old_idea"}};
  for (const Row& row : rows) write_file(mod / row.file, idea_file(row.name));
  user = uri(mod / "common/ideas/user.txt");
  LspProcess server({}, base / "cwd");
  ASSERT_TRUE(server.initialize(json{{"ignoreFiles", {"skipme", "_old\\.txt$"}}}, uri(mod))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  ASSERT_TRUE(indexed(server, "user_idea"));
  for (const Row& row : rows) EXPECT_FALSE(indexed(server, row.name)) << row.file << " at start";

  server.notify("textDocument/didOpen",
                {{"textDocument", {{"uri", user}, {"languageId", "hoi4"}, {"version", 1}, {"text", idea_file("user_idea")}}}});
  ASSERT_TRUE(published(server));
  json changes = json::array();
  for (const Row& row : rows) changes.push_back({{"uri", uri(mod / row.file)}, {"type", 2}});
  events(server, changes);
  ASSERT_TRUE(published(server));
  for (const Row& row : rows) EXPECT_FALSE(indexed(server, row.name)) << row.file << " after a change event";

  for (const Row& row : rows) {
    const std::string file = uri(mod / row.file);
    const std::string text = idea_file(row.name);
    server.notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", file}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
    ASSERT_TRUE(published_for(server, file));
    server.notify("textDocument/didChange", {{"textDocument", {{"uri", file}, {"version", 2}}},
                                             {"contentChanges", {{{"text", text + "\n"}}}}});
    ASSERT_TRUE(published_for(server, file));
    EXPECT_FALSE(indexed(server, row.name)) << row.file << " edited";
    server.notify("textDocument/didSave", {{"textDocument", {{"uri", file}}}, {"text", text}});
    ASSERT_TRUE(published_for(server, file));
    EXPECT_FALSE(indexed(server, row.name)) << row.file << " saved";
  }
}

// A change of the ignoreFiles list leaves the index as a fresh start with the
// new list makes it: a file the new list leaves out goes, and comes back when
// the list lets it in again.
TEST_F(E2eWatchedFiles, ChangingTheIgnoreListReadsAsAFreshScan) {
  write_file(mod / "common/ideas/skipme.txt", idea_file("skipme_idea"));
  user = uri(mod / "common/ideas/user.txt");
  LspProcess server({}, base / "cwd");
  start_settled(server);
  server.notify("textDocument/didOpen",
                {{"textDocument", {{"uri", user}, {"languageId", "hoi4"}, {"version", 1}, {"text", idea_file("user_idea")}}}});
  ASSERT_TRUE(published(server));
  ASSERT_TRUE(indexed(server, "skipme_idea"));
  struct Step {
    json list;
    bool indexed;
  };
  for (const Step& step : {Step{json::array({"skipme"}), false}, Step{json::array(), true}}) {
    server.notify("workspace/didChangeConfiguration",
                  {{"settings", {{"hoi4", {{"validator", {{"ignoreFiles", step.list}}}}}}}});
    // The open document's new list comes after the index is brought up to date.
    ASSERT_TRUE(published(server));
    EXPECT_EQ(indexed(server, "skipme_idea"), step.indexed) << step.list.dump();
    EXPECT_TRUE(indexed(server, "kept_idea"));
  }
}

// A change of the ignoreFiles list with documents open, saved or not, in the
// workspace, a dependency mod or outside the roots: workspace/symbol then
// answers as a fresh server started with the new list and the same documents
// open does.
TEST_F(E2eWatchedFiles, ChangingTheIgnoreListWithOpenDocumentsAnswersAsAFreshServer) {
  auto event = [](const std::string& id) { return "country_event = {\n\tid = " + id + "\n}\n"; };
  struct Row {
    const char* label;
    std::vector<std::pair<std::string, std::string>> disk;    // below the row's folder: path, text
    std::vector<std::pair<std::string, std::string>> opened;  // the same, opened and not saved
    json before;
    json after;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Row rows[] = {
      {"an unsaved workspace file left out",
       {},
       {{"mod/events/new.txt", event("qmkev.1")}},
       json::array(),
       {"events/"},
       {},
       {"qmkev.1"}},
      {"an unsaved workspace file let in",
       {},
       {{"mod/events/new.txt", event("qmkev.1")}},
       {"events/"},
       json::array(),
       {"qmkev.1"},
       {}},
      {"an unsaved workspace file over a game file let in",
       {{"game/events/e.txt", event("qmkev.2")}},
       {{"mod/events/e.txt", event("qmkev.1")}},
       {"events/"},
       json::array(),
       {"qmkev.1"},
       {"qmkev.2"}},
      {"an unsaved workspace file over a game file left out",
       {{"game/events/e.txt", event("qmkev.2")}},
       {{"mod/events/e.txt", event("qmkev.1")}},
       json::array(),
       {"mod/events/"},
       {"qmkev.2"},
       {"qmkev.1"}},
      {"a game file under an unsaved workspace file let in",
       {{"game/events/e.txt", event("qmkev.2")}},
       {{"mod/events/e.txt", event("qmkev.1")}},
       {"game/events/"},
       json::array(),
       {"qmkev.1"},
       {"qmkev.2"}},
      {"a saved workspace file open with other text left out",
       {{"mod/events/s.txt", event("qmkev.3")}},
       {{"mod/events/s.txt", event("qmkev.1")}},
       json::array(),
       {"events/"},
       {},
       {"qmkev.1", "qmkev.3"}},
      {"a saved workspace file open with other text let in",
       {{"mod/events/s.txt", event("qmkev.3")}},
       {{"mod/events/s.txt", event("qmkev.1")}},
       {"events/"},
       json::array(),
       {"qmkev.1"},
       {"qmkev.3"}},
      {"an unsaved dependency file over a game file let in",
       {{"game/events/e.txt", event("qmkev.2")}},
       {{"dep/events/e.txt", event("qmkev.1")}},
       {"events/"},
       json::array(),
       {"qmkev.1"},
       {"qmkev.2"}},
      {"an unsaved dependency file left out",
       {},
       {{"dep/events/n.txt", event("qmkev.1")}},
       json::array(),
       {"events/"},
       {},
       {"qmkev.1"}},
      {"an unsaved file outside the roots",
       {},
       {{"elsewhere/events/o.txt", event("qmkev.1")}},
       json::array(),
       {"events/"},
       {"qmkev.1"},
       {}},
  };
  int number = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const fs::path folder = base / ("row" + std::to_string(number++));
    for (const char* root : {"game", "dep", "mod"}) fs::create_directories(folder / root);
    for (const auto& [path, text] : row.disk) write_file(folder / path, text);
    auto start = [&](LspProcess& server, const json& ignored) {
      ASSERT_TRUE(server.initialize({{"gamePath", (folder / "game").string()},
                                     {"dependencyModPaths", {(folder / "dep").string()}},
                                     {"ignoreFiles", ignored}},
                                    uri(folder / "mod"), watching_client()))
          << server.stderr_text();
      server.notify("initialized", json::object());
      // The watcher's registration ends the start-up.
      std::optional<json> registration;
      while (!registration) {
        const auto message = server.next_message(std::chrono::seconds(60));
        ASSERT_TRUE(message);
        if (message->value("method", "") == "client/registerCapability") registration = message;
      }
      server.send({{"jsonrpc", "2.0"}, {"id", (*registration)["id"]}, {"result", nullptr}});
      for (const auto& [path, text] : row.opened)
        server.notify("textDocument/didOpen", {{"textDocument",
                                                {{"uri", uri(folder / path)},
                                                 {"languageId", "hoi4"},
                                                 {"version", 1},
                                                 {"text", text}}}});
      settle(server, uri(folder / row.opened.back().first));
    };
    // Each symbol in full, sorted: the same names at the same places.
    auto symbols = [](LspProcess& server) {
      std::vector<std::string> out;
      const auto answer = server.response(server.request("workspace/symbol", {{"query", "qmkev"}}));
      if (answer && (*answer)["result"].is_array())
        for (const json& symbol : (*answer)["result"]) out.push_back(symbol.dump());
      std::sort(out.begin(), out.end());
      return out;
    };
    auto lists = [](const std::vector<std::string>& found, const std::string& name) {
      return std::any_of(found.begin(), found.end(), [&](const std::string& symbol) {
        return symbol.find("\"name\":\"" + name + "\"") != std::string::npos;
      });
    };

    LspProcess fresh({}, base / "cwd");
    start(fresh, row.after);
    if (HasFatalFailure()) return;
    const std::vector<std::string> expected = symbols(fresh);
    for (const std::string& name : row.present) EXPECT_TRUE(lists(expected, name)) << name << " on a fresh server";
    for (const std::string& name : row.absent) EXPECT_FALSE(lists(expected, name)) << name << " on a fresh server";

    LspProcess changed({}, base / "cwd");
    start(changed, row.before);
    if (HasFatalFailure()) return;
    changed.notify("workspace/didChangeConfiguration",
                   {{"settings", {{"hoi4", {{"validator", {{"ignoreFiles", row.after}}}}}}}});
    settle(changed, uri(folder / row.opened.back().first));
    EXPECT_EQ(symbols(changed), expected);
  }
}

// A change that makes names come or go reaches every open document that may
// use them, whatever folder each is in: a continent defined in a new
// subcontinent file for an AI area; an idea whose file is deleted, or which
// an edit of its open file removes, for a focus and an event.
TEST_F(E2eWatchedFiles, OpenDocumentsFollowNamesThatComeOrGo) {
  const std::string area = "areas = {\n\tx_area = {\n\t\tcontinents = { asia_x }\n\t}\n}\n";
  const std::string focus =
      "focus_tree = {\n\tid = t_tree\n\tfocus = {\n\t\tid = t_focus\n\t\tcompletion_reward = {\n"
      "\t\t\tadd_ideas = dep_idea\n\t\t}\n\t}\n}\n";
  const std::string event =
      "add_namespace = e\ncountry_event = {\n\tid = e.1\n\timmediate = {\n\t\tadd_ideas = dep_idea\n\t}\n}\n";
  const fs::path ideas = mod / "common/ideas/i.txt";
  struct Row {
    const char* label;
    std::vector<std::pair<std::string, std::string>> opened;  // below the mod: path, text
    std::vector<std::string> checked;                         // below the mod
    std::string finding;
    bool found_after;
    std::function<void(LspProcess&)> change;
  };
  const Row rows[] = {
      {"a continent defined in a new subcontinent file",
       {{"common/ai_areas/a.txt", area}},
       {"common/ai_areas/a.txt"},
       "Unknown continent: 'asia_x'",
       false,
       [&](LspProcess& server) {
         write_file(mod / "map/subcontinent.txt", "continents = { asia_x }\n");
         server.notify("workspace/didChangeWatchedFiles",
                       {{"changes", {{{"uri", uri(mod / "map/subcontinent.txt")}, {"type", 1}}}}});
       }},
      {"an idea file deleted",
       {{"common/national_focus/f.txt", focus}, {"events/e.txt", event}},
       {"common/national_focus/f.txt", "events/e.txt"},
       "Unknown idea: 'dep_idea'",
       true,
       [&](LspProcess& server) {
         fs::remove(ideas);
         server.notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", uri(ideas)}, {"type", 3}}}}});
       }},
      {"an idea removed from its open file",
       {{"common/ideas/i.txt", idea_file("dep_idea")}, {"common/national_focus/f.txt", focus}, {"events/e.txt", event}},
       {"common/national_focus/f.txt", "events/e.txt"},
       "Unknown idea: 'dep_idea'",
       true,
       [&](LspProcess& server) {
         server.notify("textDocument/didChange", {{"textDocument", {{"uri", uri(ideas)}, {"version", 2}}},
                                                  {"contentChanges", {{{"text", idea_file("other_idea")}}}}});
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    write_file(ideas, idea_file("dep_idea"));
    fs::remove(mod / "map/subcontinent.txt");
    LspProcess server({}, base / "cwd");
    start_settled(server);
    // The latest list of each checked document, from the messages read until all have one.
    std::map<std::string, std::string> lists;
    auto read_lists = [&] {
      lists.clear();
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(6);
      while (lists.size() < row.checked.size() && std::chrono::steady_clock::now() < deadline) {
        const auto message = server.next_message(std::chrono::milliseconds(200));
        if (!message || message->value("method", "") != "textDocument/publishDiagnostics") continue;
        for (const std::string& file : row.checked)
          if ((*message)["params"]["uri"] == uri(mod / file)) lists[file] = (*message)["params"]["diagnostics"].dump();
      }
    };
    for (const auto& [file, text] : row.opened)
      server.notify("textDocument/didOpen",
                    {{"textDocument", {{"uri", uri(mod / file)}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
    read_lists();
    for (const std::string& file : row.checked) {
      ASSERT_TRUE(lists.contains(file)) << file << " opened";
      EXPECT_EQ(lists[file].find(row.finding) != std::string::npos, !row.found_after) << file << ": " << lists[file];
    }
    // An open that brings names checks the others again: those lists come first.
    for (const auto& opened : row.opened) settle(server, uri(mod / opened.first));
    row.change(server);
    read_lists();
    for (const std::string& file : row.checked) {
      if (!lists.contains(file)) {
        ADD_FAILURE() << file << " got no new list";
        continue;
      }
      EXPECT_EQ(lists[file].find(row.finding) != std::string::npos, row.found_after) << file << ": " << lists[file];
    }
  }
}

// A document opened with unsaved text that defines a name, then closed: the
// other open documents are checked again each time, as after an edit.
TEST_F(E2eWatchedFiles, OpeningOrClosingADocumentChecksTheOthersAgain) {
  const std::string event =
      "add_namespace = e\ncountry_event = {\n\tid = e.1\n\timmediate = {\n\t\tadd_ideas = open_idea\n\t}\n}\n";
  const std::string ideas = uri(mod / "common/ideas/i.txt");
  write_file(mod / "common/ideas/i.txt", idea_file("disk_idea"));
  user = uri(mod / "events/user.txt");
  LspProcess server({}, base / "cwd");
  start_settled(server);
  struct Step {
    const char* label;
    std::string method;
    json params;
    bool finding;  // in the next list of the user's document
  };
  const Step steps[] = {
      {"the user's document opened", "textDocument/didOpen",
       {{"textDocument", {{"uri", user}, {"languageId", "hoi4"}, {"version", 1}, {"text", event}}}}, true},
      {"the idea file opened with unsaved text", "textDocument/didOpen",
       {{"textDocument", {{"uri", ideas}, {"languageId", "hoi4"}, {"version", 1}, {"text", idea_file("open_idea")}}}},
       false},
      {"the idea file closed", "textDocument/didClose", {{"textDocument", {{"uri", ideas}}}}, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    server.notify(step.method, step.params);
    std::optional<std::string> list;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(6);
    while (!list && std::chrono::steady_clock::now() < deadline) {
      const auto message = server.next_message(std::chrono::milliseconds(200));
      if (message && message->value("method", "") == "textDocument/publishDiagnostics" &&
          (*message)["params"]["uri"] == user)
        list = (*message)["params"]["diagnostics"].dump();
    }
    ASSERT_TRUE(list) << "no new list";
    EXPECT_EQ(list->find("Unknown idea: 'open_idea'") != std::string::npos, step.finding) << *list;
  }
}

// Messages that write the index, sent back to back, take effect in the order
// they came: the index ends as the last one leaves it. Each row runs a few
// rounds on files of their own, as a handler that wrote late did so only now
// and then.
TEST_F(E2eWatchedFiles, IndexWritesTakeEffectInArrivalOrder) {
  struct Row {
    const char* label;
    bool outside;  // the file lies outside the roots
    // Sends the messages of round `i` about the file at `file` (a URI).
    std::function<void(LspProcess&, const std::string& file, int i)> send;
    bool disk_name;    // the index ends holding disk_<i>
    bool editor_name;  // the index ends holding editor_<i>
  };
  auto open = [](LspProcess& server, const std::string& file, const std::string& text) {
    server.notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", file}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
  };
  auto close = [](LspProcess& server, const std::string& file) {
    server.notify("textDocument/didClose", {{"textDocument", {{"uri", file}}}});
  };
  const Row rows[] = {
      {"opened outside the roots and closed at once", true,
       [&](LspProcess& server, const std::string& file, int i) {
         open(server, file, padded_idea_file("editor_" + std::to_string(i), 1 << 20));
         close(server, file);
       },
       false, false},
      {"opened with other text than the disk's and closed at once", false,
       [&](LspProcess& server, const std::string& file, int i) {
         open(server, file, padded_idea_file("editor_" + std::to_string(i), 1 << 20));
         close(server, file);
       },
       true, false},
      {"changed on disk, then opened", false,
       [&](LspProcess& server, const std::string& file, int i) {
         // The open comes while the disk's text, a long one, is read and indexed.
         write_file(file.substr(7), padded_idea_file("disk_" + std::to_string(i), 8 << 20));
         server.notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", file}, {"type", 2}}}}});
         std::this_thread::sleep_for(std::chrono::milliseconds(2));
         open(server, file, idea_file("editor_" + std::to_string(i)));
       },
       false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const fs::path folder = (row.outside ? base / "elsewhere" : mod) / "common/ideas";
    constexpr int kRounds = 8;
    for (int i = 0; i < kRounds; ++i)
      write_file(folder / ("r" + std::to_string(i) + ".txt"), idea_file("disk_" + std::to_string(i)));
    LspProcess server({}, base / "cwd");
    start_settled(server);
    for (int i = 0; i < kRounds; ++i) {
      const std::string file = uri(folder / ("r" + std::to_string(i) + ".txt"));
      row.send(server, file, i);
      settle(server, file);
    }
    for (int i = 0; i < kRounds; ++i) {
      SCOPED_TRACE("round " + std::to_string(i));
      const std::string disk = "disk_" + std::to_string(i);
      const std::string editor = "editor_" + std::to_string(i);
      // A close reads the disk after its handler lets the next message start.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      while ((indexed(server, disk) != row.disk_name || indexed(server, editor) != row.editor_name) &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_EQ(indexed(server, disk), row.disk_name);
      EXPECT_EQ(indexed(server, editor), row.editor_name);
    }
  }
}

// A save of a document the server never saw opened: the index follows the
// disk, as after a watched change, whatever text the save carries; a file
// outside the roots stays out.
TEST_F(E2eWatchedFiles, ASaveOfADocumentNeverOpenedReadsTheDisk) {
  struct Row {
    const char* label;
    fs::path file;
    bool disk_name;  // the index holds disk_saved
  };
  const Row rows[] = {
      {"outside the roots", base / "elsewhere/common/ideas/s.txt", false},
      {"inside the roots", mod / "common/ideas/s.txt", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    write_file(row.file, idea_file("disk_saved"));
    LspProcess server({}, base / "cwd");
    start_settled(server);
    server.notify("textDocument/didSave", {{"textDocument", {{"uri", uri(row.file)}}}, {"text", idea_file("claimed_saved")}});
    settle(server, uri(row.file));
    EXPECT_FALSE(indexed(server, "claimed_saved"));
    EXPECT_EQ(indexed(server, "disk_saved"), row.disk_name);
    fs::remove(row.file);
  }
}

// An editor's revert: the index took an edit, then the document went back to
// the disk's text and closed before that change was indexed. The index ends
// as the disk has the file.
TEST_F(E2eWatchedFiles, AClosedDocumentLeavesTheDiskInTheIndexAfterARevert) {
  struct Row {
    const char* label;
    const char* opened;  // the text the document opens with
    bool edit_indexed;   // an edit to hx_two reaches the index before the revert
    int close_after_ms;  // from the revert to the close, inside the edit pause
  };
  const Row rows[] = {
      {"reverted and closed at once", "hx_one = { }\n", true, 0},
      {"reverted and closed 50 ms later", "hx_one = { }\n", true, 50},
      {"a restored unsaved tab reverted and closed", "hx_two = { }\n", false, 0},
  };
  const fs::path file = mod / "common/scripted_effects/hx_a.txt";
  const std::string doc = uri(file);
  auto change = [&](LspProcess& server, int version, const std::string& text) {
    server.notify("textDocument/didChange",
                  {{"textDocument", {{"uri", doc}, {"version", version}}}, {"contentChanges", {{{"text", text}}}}});
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    write_file(file, "hx_one = { }\n");
    LspProcess server({}, base / "cwd");
    start_settled(server);
    server.notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", doc}, {"languageId", "hoi4"}, {"version", 1}, {"text", row.opened}}}});
    if (row.edit_indexed) change(server, 2, "hx_two = { }\n");
    ASSERT_TRUE(indexed_soon(server, "hx_two"));
    change(server, 3, "hx_one = { }\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(row.close_after_ms));
    server.notify("textDocument/didClose", {{"textDocument", {{"uri", doc}}}});
    settle(server, doc);
    // The close reads the disk after its handler lets the next message start.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while ((indexed(server, "hx_two") || !indexed(server, "hx_one")) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(indexed(server, "hx_two"));
    EXPECT_TRUE(indexed(server, "hx_one"));
  }
}

// An open localisation document never puts its editor text in the index: the
// index holds the disk's entries whichever message came last, as a fresh
// server with the same document open has them.
TEST_F(E2eWatchedFiles, AnOpenLocalisationDocumentLeavesTheDiskInTheIndex) {
  const fs::path file = mod / "localisation/english/hx_l_english.yml";
  const std::string doc = uri(file);
  const std::string bom = "\xEF\xBB\xBF";
  write_file(file, bom + "l_english:\n hx_k_one:0 \"One\"\n");
  const json open = {{"textDocument",
                      {{"uri", doc},
                       {"languageId", "yaml"},
                       {"version", 1},
                       {"text", bom + "l_english:\n hx_k_two:0 \"Two\"\n"}}}};
  struct Row {
    const char* label;
    std::function<void(LspProcess&)> run;
  };
  const Row rows[] = {
      {"opened",
       [&](LspProcess& server) {
         start_settled(server);
         server.notify("textDocument/didOpen", open);
       }},
      {"opened, then its unchanged file reported changed",
       [&](LspProcess& server) {
         start_settled(server);
         server.notify("textDocument/didOpen", open);
         server.notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", doc}, {"type", 2}}}}});
       }},
      {"opened before the start-up scan is stored",
       [&](LspProcess& server) { start_settled(server, &open); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    LspProcess server({}, base / "cwd");
    row.run(server);
    if (::testing::Test::HasFatalFailure()) return;
    settle(server, doc);
    EXPECT_TRUE(indexed(server, "hx_k_one"));
    EXPECT_FALSE(indexed(server, "hx_k_two"));
  }
}

// Files changed on disk while the start-up scan runs, reported then: once the
// start-up is over the index is as a fresh start would make it, whatever the
// scan had read of those files.
TEST_F(E2eWatchedFiles, EventsDuringTheStartUpScanAreApplied) {
  const fs::path effects = mod / "common/scripted_effects";
  write_file(base / "game/common/scripted_effects/shared.txt", "game_shared_eff = { }\n");
  // Enough files that the scan is still running when the events come.
  constexpr int kFiles = 20000;
  char name[32];
  for (int i = 0; i < kFiles; ++i) {
    std::snprintf(name, sizeof name, "%05d", i);
    write_file(effects / ("fill" + std::string(name) + ".txt"), "fill_eff_" + std::string(name) + " = { }\n");
  }
  struct Case {
    const char* label;
    fs::path file;
    std::optional<std::string> text;  // none: deleted
    int type;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {"created", effects / "new_file.txt", "my_new_eff = { }\n", 1, {"my_new_eff"}, {}},
      {"deleted", effects / "fill00005.txt", std::nullopt, 3, {}, {"fill_eff_00005"}},
      {"changed", effects / "fill00007.txt", "changed_eff = { }\n", 2, {"changed_eff"}, {"fill_eff_00007"}},
      {"created over a game file", effects / "shared.txt", "mod_shared_eff = { }\n", 1, {"mod_shared_eff"},
       {"game_shared_eff"}},
  };

  LspProcess server({}, base / "cwd");
  ASSERT_TRUE(server.initialize({{"gamePath", (base / "game").string()}}, uri(mod), watching_client()))
      << server.stderr_text();
  server.notify("initialized", json::object());
  // Logged once the walk is done, before the scan stores anything.
  bool scanning = false;
  while (!scanning) {
    const auto message = server.next_message(std::chrono::seconds(60));
    ASSERT_TRUE(message);
    scanning = message->value("method", "") == "window/logMessage" &&
               (*message)["params"]["message"].get<std::string>().starts_with("Starting localization scan");
  }
  json changes = json::array();
  for (const Case& c : cases) {
    if (c.text) write_file(c.file, *c.text);
    else fs::remove(c.file);
    changes.push_back({{"uri", uri(c.file)}, {"type", c.type}});
  }
  server.notify("workspace/didChangeWatchedFiles", {{"changes", changes}});

  // The watcher's registration ends the start-up.
  std::optional<json> registration;
  while (!registration) {
    const auto message = server.next_message(std::chrono::seconds(60));
    ASSERT_TRUE(message);
    if (message->value("method", "") == "client/registerCapability") registration = message;
  }
  EXPECT_TRUE((*registration)["params"]["registrations"][0]["method"] == "workspace/didChangeWatchedFiles");
  server.send({{"jsonrpc", "2.0"}, {"id", (*registration)["id"]}, {"result", nullptr}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (const std::string& name : c.present) EXPECT_TRUE(indexed(server, name)) << name;
    for (const std::string& name : c.absent) EXPECT_FALSE(indexed(server, name)) << name;
  }
  EXPECT_TRUE(indexed(server, "fill_eff_00006"));
}

}  // namespace
}  // namespace qmk::test
