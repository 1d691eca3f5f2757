#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/lsp_client.h"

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

}  // namespace
}  // namespace qmk::test
