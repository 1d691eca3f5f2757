#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/lsp_client.h"

namespace qmk::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A mod workspace, removed after the test.
class E2eRequestState : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = fs::temp_directory_path() / ("qmk_request_state_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(root);
    write_file(root / "common/scripted_effects/s.txt", "my_eff = { }\n");
  }
  void TearDown() override { fs::remove_all(root); }

  static json change_message(const std::string& uri, int version, const std::string& text) {
    return {{"jsonrpc", "2.0"},
            {"method", "textDocument/didChange"},
            {"params",
             {{"textDocument", {{"uri", uri}, {"version", version}}},
              {"contentChanges", json::array({{{"text", text}}})}}}};
  }
  // A change and a request written at once: the request comes within the
  // change's edit pause.
  static json right_after(LspProcess& server, const json& change, int id, const std::string& method,
                          const json& params) {
    std::string bytes;
    for (const json& message : {change, json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}}) {
      const std::string body = message.dump();
      bytes += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    server.send_raw(bytes);
    const auto answer = server.response(id);
    return answer ? *answer : json("no answer");
  }
  static bool has_label(const json& items, const std::string& label) {
    return items.is_array() &&
           std::any_of(items.begin(), items.end(), [&](const json& item) { return item.value("label", "") == label; });
  }

  fs::path root;
};

// Requests sent within a change's edit pause answer for the text the change
// sent: its parse, and the index with its names.
TEST_F(E2eRequestState, RequestsInAChangesPauseAnswerForItsText) {
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string uri = file_uri(root / "common/scripted_effects/s.txt");
  const std::string other = file_uri(root / "common/scripted_effects/t.txt");
  server.notify("textDocument/didOpen",
                {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", "my_eff = { }\n"}}}});
  server.notify("textDocument/didOpen",
                {{"textDocument",
                  {{"uri", other}, {"languageId", "hoi4"}, {"version", 1}, {"text", "t_eff = { my_eff = yes }\n"}}}});
  int version = 1;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    // The cursor inside a block of states: the state's effects, not the country's.
    const std::string states = "my_eff = {\n\tevery_owned_state = {  }\n}\n";
    const json completion = right_after(server, change_message(uri, ++version, states), 100, "textDocument/completion",
                                        position_params(uri, 1, 23));
    EXPECT_TRUE(has_label(completion["result"], "add_building_construction")) << completion.dump().substr(0, 300);
    EXPECT_FALSE(has_label(completion["result"], "add_political_power")) << completion.dump().substr(0, 300);

    // The outline of the text sent.
    const std::string two = "my_eff = { }\nnew_eff_" + std::to_string(round) + " = { }\n";
    const json symbols = right_after(server, change_message(uri, ++version, two), 101, "textDocument/documentSymbol",
                                     {{"textDocument", {{"uri", uri}}}});
    ASSERT_TRUE(symbols["result"].is_array()) << symbols.dump();
    std::vector<std::string> names;
    for (const json& symbol : symbols["result"]) names.push_back(symbol.value("name", ""));
    EXPECT_EQ(names, (std::vector<std::string>{"my_eff", "new_eff_" + std::to_string(round)})) << symbols.dump();

    // The definition the change moved, found from another document.
    const std::string moved = "\n\n\n\nmy_eff = { }\n";
    const json definition = right_after(server, change_message(uri, ++version, moved), 102, "textDocument/definition",
                                        position_params(other, 0, 12));
    ASSERT_TRUE(definition["result"].is_array()) << definition.dump();
    ASSERT_EQ(definition["result"].size(), 1u) << definition.dump();
    EXPECT_EQ(definition["result"][0]["range"]["start"]["line"], 4) << definition.dump();

    // Back to the first text, for the next round.
    right_after(server, change_message(uri, ++version, "my_eff = { }\n"), 103, "textDocument/documentSymbol",
                {{"textDocument", {{"uri", uri}}}});
  }
}

}  // namespace
}  // namespace qmk::test
