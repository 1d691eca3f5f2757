#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/lsp_client.h"

namespace qmk::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class E2eCodeActions : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = fs::temp_directory_path() / ("qmk_code_actions_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(root);
    fs::create_directories(root / "common/ideas");
  }
  void TearDown() override { fs::remove_all(root); }

  std::string uri_of(const std::string& relative) {
    return "file://" + fs::canonical(root).generic_string() + "/" + relative;
  }

  // The diagnostics first published for `uri`.
  static json published(LspProcess& server, const std::string& uri) {
    for (;;) {
      const auto message = server.next_message();
      if (!message) return json("no diagnostics published");
      if (message->value("method", "") == "textDocument/publishDiagnostics" && (*message)["params"]["uri"] == uri)
        return (*message)["params"]["diagnostics"];
    }
  }

  json code_action(LspProcess& server, const std::string& uri, const json& diagnostics) {
    const auto answer = server.response(server.request(
        "textDocument/codeAction",
        {{"textDocument", {{"uri", uri}}},
         {"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}},
         {"context", {{"diagnostics", diagnostics}}}}));
    return answer ? *answer : json("no answer");
  }

  fs::path root;
};

TEST_F(E2eCodeActions, TrailingWhitespaceOffersTheFixTheFileFixAndFixAll) {
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, "file://" + fs::canonical(root).generic_string())) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string uri = uri_of("common/ideas/x.txt");
  const std::string text = "ideas = {  \n\tcountry = {\n\t}\n}\n";
  server.notify("textDocument/didOpen",
                {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
  const json diagnostics = published(server, uri);
  ASSERT_TRUE(diagnostics.is_array()) << diagnostics.dump();
  json trailing;
  for (const auto& d : diagnostics)
    if (d.value("code", "") == "styling_trailing") trailing = d;
  ASSERT_TRUE(trailing.is_object()) << diagnostics.dump();

  const json answer = code_action(server, uri, json::array({trailing}));
  const json& actions = answer["result"];
  ASSERT_TRUE(actions.is_array()) << answer.dump();
  ASSERT_EQ(actions.size(), 3u) << actions.dump();

  EXPECT_EQ(actions[0]["title"], "Remove trailing whitespace");
  EXPECT_EQ(actions[0]["kind"], "quickfix");
  EXPECT_EQ(actions[0]["isPreferred"], true);
  EXPECT_EQ(actions[0]["diagnostics"], json::array({trailing}));
  const json single = actions[0]["edit"]["changes"][uri];
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0]["range"], trailing["range"]);
  EXPECT_EQ(single[0]["newText"], "");

  EXPECT_EQ(actions[1]["title"], "Remove all trailing whitespaces in this file");
  EXPECT_EQ(actions[1]["isPreferred"], false);
  EXPECT_FALSE(actions[1].contains("diagnostics"));
  EXPECT_EQ(actions[1]["edit"]["changes"][uri].size(), 1u);

  EXPECT_EQ(actions[2]["title"], "Fix all styling issues in this file");
  EXPECT_EQ(actions[2]["isPreferred"], true);
  EXPECT_EQ(actions[2]["edit"]["changes"].size(), 1u);
  EXPECT_FALSE(actions[2]["edit"]["changes"][uri].empty());

  // No diagnostics, or a document that is not open: null, or only the fixes that need no text.
  EXPECT_TRUE(code_action(server, uri, json::array())["result"].is_null());
  const json closed = code_action(server, uri_of("common/ideas/closed.txt"), json::array({trailing}));
  ASSERT_TRUE(closed["result"].is_array()) << closed.dump();
  EXPECT_EQ(closed["result"].size(), 1u);
  // Anything the client sends is answered, never an error.
  const auto odd = server.response(server.request("textDocument/codeAction", {{"context", 5}}));
  ASSERT_TRUE(odd);
  EXPECT_TRUE((*odd)["result"].is_null()) << odd->dump();
}

}  // namespace
}  // namespace qmk::test
