#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "support/lsp_client.h"

namespace qmk::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A mod workspace of three files and a folder beside it, both removed after the test.
class E2eRename : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    base = fs::temp_directory_path() / ("qmk_rename_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(base);
    root = base / "mod";
    write(root / "events/a.txt", "add_namespace = e\ncountry_event = {\n\tid = e.1\n}\n");
    write(root / "events/b.txt", "country_event = {\n\tid = e.5\n\toption = { country_event = { id = e.1 days = 3 } }\n}\n");
    write(root / "common/scripted_effects/c.txt", "fire_it = { country_event = e.1 }\n");
    write(base / "game/events/g.txt", "news_event = e.1\n");
  }
  void TearDown() override { fs::remove_all(base); }

  static void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

  json ask(LspProcess& server, const std::string& method, const json& params) {
    const auto answer = server.response(server.request(method, params));
    return answer ? *answer : json("no answer");
  }

  void notify_open(LspProcess& server, const std::string& uri, const std::string& text) {
    server.notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
  }

  fs::path base;
  fs::path root;
};

TEST_F(E2eRename, EventIdAcrossTheWorkspaceWithAnUnsavedDocument) {
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));

  const std::string a = file_uri(root / "events/a.txt");
  const std::string game = file_uri(base / "game/events/g.txt");
  notify_open(server, a, "add_namespace = e\ncountry_event = {\n\tid = e.1\n}\n");
  notify_open(server, game, "news_event = e.1\n");
  // Unsaved: a call the file on disk does not have. The change re-indexes
  // the document once its edit pause is over.
  const std::string unsaved = "add_namespace = e\ncountry_event = {\n\tid = e.1\n\timmediate = { country_event = e.1 }\n}\n";
  server.notify("textDocument/didChange", {{"textDocument", {{"uri", a}, {"version", 2}}},
                                           {"contentChanges", json::array({{{"text", unsaved}}})}});

  // The name under the cursor, not the whole event.
  const json prepared = ask(server, "textDocument/prepareRename", position_params(a, 2, 7));
  EXPECT_EQ(prepared["result"],
            json::parse(R"({"range":{"start":{"line":2,"character":6},"end":{"line":2,"character":9}},"placeholder":"e.1"})"))
      << prepared.dump();

  json params = position_params(a, 2, 7);
  params["newName"] = "e.2";
  const json answer = ask(server, "textDocument/rename", params);
  ASSERT_TRUE(answer["result"].is_object()) << answer.dump();
  const json& changes = answer["result"]["changes"];

  using Edit = std::tuple<int, int, int, std::string>;
  std::map<std::string, std::set<Edit>> got;
  for (const auto& [uri, edits] : changes.items())
    for (const json& e : edits)
      got[uri].emplace(e["range"]["start"]["line"], e["range"]["start"]["character"], e["range"]["end"]["character"],
                       e["newText"]);
  const std::map<std::string, std::set<Edit>> expected = {
      {a, {{2, 6, 9, "e.2"}, {3, 31, 34, "e.2"}}},
      {file_uri(root / "events/b.txt"), {{2, 35, 38, "e.2"}}},
      {file_uri(root / "common/scripted_effects/c.txt"), {{0, 28, 31, "e.2"}}},
  };
  EXPECT_EQ(got, expected) << answer.dump();
  EXPECT_FALSE(changes.contains(game));

  // A definition the index does not hold (opened, never saved nor changed):
  // null for both.
  const std::string fresh = file_uri(root / "events/d.txt");
  notify_open(server, fresh, "country_event = {\n\tid = e.9\n}\n");
  const json none = ask(server, "textDocument/prepareRename", position_params(fresh, 1, 7));
  EXPECT_TRUE(none["result"].is_null()) << none.dump();
}

}  // namespace
}  // namespace qmk::test
