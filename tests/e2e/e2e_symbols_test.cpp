#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

class E2eSymbols : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = fs::temp_directory_path() / ("qmk_symbols_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(root);
    fs::create_directories(root / "common/ideas");
  }
  void TearDown() override { fs::remove_all(root); }

  std::string uri_of(const std::string& relative) {
    return "file://" + fs::canonical(root).generic_string() + "/" + relative;
  }

  json ask(LspProcess& server, const std::string& method, const json& params) {
    const auto answer = server.response(server.request(method, params));
    return answer ? *answer : json("no answer");
  }

  void open(LspProcess& server, const std::string& uri, const std::string& text) {
    server.notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
  }

  fs::path root;
};

TEST_F(E2eSymbols, DocumentSymbolsOfAnOpenDocument) {
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, uri_of(""))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string uri = uri_of("events/e.txt");
  open(server, uri, "\xEF\xBB\xBF" "country_event = {\r\n\tid = ev.1\r\n\thidden = yes\r\n}\r\n");

  // Requests naming the document run after its opening.
  const json answer = ask(server, "textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}});
  const json expected = json::parse(R"j([{
    "name": "country_event (ev.1)", "detail": "{ 2 items }", "kind": 24,
    "range": {"start": {"line": 0, "character": 1}, "end": {"line": 3, "character": 1}},
    "selectionRange": {"start": {"line": 0, "character": 1}, "end": {"line": 0, "character": 14}},
    "children": [
      {"name": "id", "detail": "ev.1", "kind": 20,
       "range": {"start": {"line": 1, "character": 1}, "end": {"line": 1, "character": 10}},
       "selectionRange": {"start": {"line": 1, "character": 1}, "end": {"line": 1, "character": 3}}},
      {"name": "hidden", "detail": "true", "kind": 17,
       "range": {"start": {"line": 2, "character": 1}, "end": {"line": 2, "character": 13}},
       "selectionRange": {"start": {"line": 2, "character": 1}, "end": {"line": 2, "character": 7}}}
    ]}])j");
  EXPECT_EQ(answer["result"], expected) << answer.dump();

  const json closed = ask(server, "textDocument/documentSymbol", {{"textDocument", {{"uri", uri_of("x.txt")}}}});
  EXPECT_TRUE(closed["result"].is_null()) << closed.dump();
}

TEST_F(E2eSymbols, WorkspaceSymbolFindsASavedIdea) {
  const std::string text = "ideas = {\n\teconomy = {\n\t\tmy_test_idea = { }\n\t}\n}\n";
  std::ofstream(root / "common/ideas/my_ideas.txt", std::ios::binary) << text;
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, uri_of(""))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string uri = uri_of("common/ideas/my_ideas.txt");
  open(server, uri, text);
  server.notify("textDocument/didSave", {{"textDocument", {{"uri", uri}}}});

  // The save re-indexes the file in the background: asked again until found.
  json answer;
  for (int attempt = 0; attempt < 100; ++attempt) {
    answer = ask(server, "workspace/symbol", {{"query", "MY_TEST"}});
    ASSERT_TRUE(answer["result"].is_array()) << answer.dump();
    if (!answer["result"].empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const json expected = json::parse(R"([{"name": "my_test_idea", "kind": 5, "location": {"uri": ")" + uri +
                                    R"(", "range": {"start": {"line": 2, "character": 2},
                                    "end": {"line": 2, "character": 14}}}, "containerName": "\"economy\""}])");
  EXPECT_EQ(answer["result"], expected) << answer.dump();

  const json none = ask(server, "workspace/symbol", {{"query", "zzzzqq"}});
  EXPECT_EQ(none["result"], json::array()) << none.dump();
}

// An open document with unsaved edits: the index holds its editor text, so
// its columns count that text's UTF-16 units, not the bytes of the file on
// disk.
TEST_F(E2eSymbols, ColumnsOfAnEditedOpenDocumentCountItsEditorText) {
  const std::string disk = "ideas = {\n\teconomy = {\n\t\tqmk_a = { x = \"eee\" } qmk_plain_idea = { }\n\t}\n}\n";
  std::ofstream(root / "common/ideas/wide.txt", std::ios::binary) << disk;
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, uri_of(""))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string uri = uri_of("common/ideas/wide.txt");
  open(server, uri, disk);
  std::string edited = disk;
  edited.replace(edited.find("eee"), 3, "\xC3\xA9\xC3\xA9\xC3\xA9");
  edited.replace(edited.find("qmk_plain_idea"), 14, "qmk_wide_idea");
  server.notify("textDocument/didChange",
                {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", {{{"text", edited}}}}});

  // The edit reaches the index in the background: asked until it has.
  json found;
  for (int attempt = 0; attempt < 100 && found.is_null(); ++attempt) {
    const json answer = ask(server, "workspace/symbol", {{"query", "qmk_wide"}});
    ASSERT_TRUE(answer["result"].is_array()) << answer.dump();
    if (!answer["result"].empty()) found = answer["result"][0];
    else std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(found.is_null());
  // Byte column 27 on line 2; three two-byte characters before it.
  const json range = json::parse(R"({"start": {"line": 2, "character": 24}, "end": {"line": 2, "character": 37}})");
  EXPECT_EQ(found["location"]["range"], range) << found.dump();
}

// An open document edited while the start-up scan over the game runs: once
// the start-up is done the index holds the editor's text of the file, so the
// event the edit removed is gone and the one it added is there.
TEST_F(E2eSymbols, AnEditDuringTheStartUpScanLeavesNoRemovedEvent) {
  QMK_REQUIRE_GAME();
  const std::string disk = "country_event = { id = qmkrace.1 }\ncountry_event = { id = qmkrace.2 }\n";
  fs::create_directories(root / "events");
  std::ofstream(root / "events/race.txt", std::ios::binary) << disk;
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize({{"gamePath", game_dir().string()}}, uri_of(""))) << server.stderr_text();
  server.notify("initialized", json::object());
  const std::string uri = uri_of("events/race.txt");
  open(server, uri, disk);
  std::string edited = disk;
  edited.replace(edited.find("qmkrace.2"), 9, "qmkrace.3");
  server.notify("textDocument/didChange",
                {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", {{{"text", edited}}}}});
  bool scanned = false;
  while (auto message = server.next_message(std::chrono::seconds(60)))
    if (message->value("method", "") == "hoi4/colorCodes") {
      scanned = true;
      break;
    }
  ASSERT_TRUE(scanned);

  // The change may reach the index after the start-up: asked until it has.
  std::vector<std::string> names;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const json answer = ask(server, "workspace/symbol", {{"query", "qmkrace"}});
    ASSERT_TRUE(answer["result"].is_array()) << answer.dump();
    names.clear();
    for (const json& symbol : answer["result"])
      if (const std::string name = symbol["name"].get<std::string>(); name.starts_with("qmkrace."))
        names.push_back(name);
    std::sort(names.begin(), names.end());
    if (std::find(names.begin(), names.end(), "qmkrace.3") != names.end()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"qmkrace.1", "qmkrace.3"}));
}

// A long query costs time in its own length once, not once per candidate: a
// megabyte of query against the game's symbols is answered within the
// answer limit. A cancelled query stops at once: four that would each take
// as long as a whole answer to every symbol do not hold the request workers
// from the next request.
TEST_F(E2eSymbols, LongQueriesAnswerAndCancelledQueriesStop) {
  QMK_REQUIRE_GAME();
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize({{"gamePath", game_dir().string()}}, uri_of(""))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  for (const char fill : {'e', '\xC3'}) {
    std::string query(std::size_t{1} << 20, fill);
    if (fill == '\xC3')
      for (std::size_t i = 1; i < query.size(); i += 2) query[i] = '\xA9';  // "é" again and again
    const json answer = ask(server, "workspace/symbol", {{"query", query}});
    ASSERT_TRUE(answer.is_object()) << "a " << (fill == 'e' ? "ASCII" : "non-ASCII") << " query was not answered in time";
    EXPECT_EQ(answer["result"], json::array()) << answer.dump().substr(0, 200);
  }

  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  const json everything = ask(server, "workspace/symbol", {{"query", ""}});
  const auto whole = Clock::now() - start;
  ASSERT_GT(everything["result"].size(), 10000u);
  std::vector<int> ids;
  for (int i = 0; i < 4; ++i) ids.push_back(server.request("workspace/symbol", {{"query", ""}}));
  start = Clock::now();
  for (int id : ids) server.notify("$/cancelRequest", {{"id", id}});
  const json next = ask(server, "workspace/symbol", {{"query", "no_symbol_is_named_like_this"}});
  const auto waited = Clock::now() - start;
  EXPECT_EQ(next["result"], json::array());
  for (int id : ids) {
    std::optional<json> cancelled;
    for (const json& m : server.seen())
      if (m.contains("id") && m["id"] == id) cancelled = m;
    if (!cancelled) cancelled = server.response(id);
    ASSERT_TRUE(cancelled);
    EXPECT_EQ((*cancelled)["error"]["code"], -32800);
  }
  std::printf("whole answer %lld ms, next request after cancelling four %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(whole).count()),
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()));
  EXPECT_LT(waited, whole / 2) << "the cancelled queries ran on";
}

}  // namespace
}  // namespace qmk::test
