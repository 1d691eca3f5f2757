#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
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
  static json request_message(int id, const std::string& method, const json& params) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
  }
  static json notification(const std::string& method, const json& params) {
    return {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
  }
  // Messages written at once, so the server reads them all before it has
  // answered the first.
  static void at_once(LspProcess& server, const std::vector<json>& messages) { send_at_once(server, messages); }
  static json answer_to(LspProcess& server, int id) {
    const auto answer = server.response(id);
    return answer ? *answer : json("no answer");
  }
  // The answers to `ids`, in whatever order they come; "no answer" for one
  // missing at the time limit.
  static std::map<int, json> answers_to(LspProcess& server, const std::vector<int>& ids) {
    std::map<int, json> out;
    for (int id : ids) out[id] = "no answer";
    std::size_t left = ids.size();
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (left > 0) {
      const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (limit.count() <= 0) break;
      const auto message = server.next_message(limit);
      if (!message) break;
      if (message->contains("method") || !message->contains("id") || !(*message)["id"].is_number_integer()) continue;
      const auto it = out.find((*message)["id"].get<int>());
      if (it != out.end() && it->second == json("no answer")) {
        it->second = *message;
        --left;
      }
    }
    return out;
  }
  // A change and a request written at once: the request comes within the
  // change's edit pause.
  static json right_after(LspProcess& server, const json& change, int id, const std::string& method,
                          const json& params) {
    at_once(server, {change, request_message(id, method, params)});
    return answer_to(server, id);
  }
  static std::vector<std::string> symbol_names(const json& answer) {
    std::vector<std::string> names;
    if (answer.contains("result") && answer["result"].is_array())
      for (const json& symbol : answer["result"]) names.push_back(symbol.value("name", ""));
    std::sort(names.begin(), names.end());
    return names;
  }
  // The line of the one location a definition answers; -1 for any other answer.
  static int definition_line(const json& answer) {
    if (!answer.contains("result") || !answer["result"].is_array() || answer["result"].size() != 1) return -1;
    return answer["result"][0]["range"]["start"]["line"].get<int>();
  }
  static std::string definition_uri(const json& answer) {
    if (!answer.contains("result") || !answer["result"].is_array() || answer["result"].size() != 1) return "";
    return answer["result"][0].value("uri", "");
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

// Two changes of a document, each followed by the same requests, in one
// write: the requests after the first change answer for it, although the
// second change, and the later requests' writes of it to the index, are
// already on their way.
TEST_F(E2eRequestState, RequestsAnswerForTheChangeBeforeThemNotALaterOne) {
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string uri = file_uri(root / "common/scripted_effects/t.txt");
  const std::string caller = file_uri(root / "common/scripted_effects/u.txt");
  server.notify("textDocument/didOpen",
                {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", ""}}}});
  server.notify("textDocument/didOpen",
                {{"textDocument",
                  {{"uri", caller}, {"languageId", "hoi4"}, {"version", 1}, {"text", "u_eff = { qqzr_eff = yes }\n"}}}});
  // The first text defines qqzr_a and the called effect on line 2, the
  // second qqzr_b and the called effect on line 5.
  const std::string first = "qqzr_a = { }\n\nqqzr_eff = { }\n";
  const std::string second = "qqzr_b = { }\n\n\n\n\nqqzr_eff = { }\n";
  const json symbols = {{"query", "qqzr_"}};
  const json call = position_params(caller, 0, 12);
  int version = 1;
  int id = 100;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const int first_symbols = id++, first_definition = id++, second_symbols = id++, second_definition = id++;
    at_once(server, {change_message(uri, ++version, first), request_message(first_symbols, "workspace/symbol", symbols),
                     request_message(first_definition, "textDocument/definition", call),
                     change_message(uri, ++version, second),
                     request_message(second_symbols, "workspace/symbol", symbols),
                     request_message(second_definition, "textDocument/definition", call)});
    auto answers = answers_to(server, {first_symbols, first_definition, second_symbols, second_definition});
    EXPECT_EQ(symbol_names(answers[first_symbols]), (std::vector<std::string>{"qqzr_a", "qqzr_eff"}));
    EXPECT_EQ(definition_line(answers[first_definition]), 2) << answers[first_definition].dump();
    EXPECT_EQ(symbol_names(answers[second_symbols]), (std::vector<std::string>{"qqzr_b", "qqzr_eff"}));
    EXPECT_EQ(definition_line(answers[second_definition]), 5) << answers[second_definition].dump();
  }
}

// A change that defines an effect, requests that find it from another
// document, then a later message that takes the definition out of the index
// again, all in one write: the requests answer with the definition.
TEST_F(E2eRequestState, RequestsAnswerForTheIndexBeforeALaterMessage) {
  const fs::path file = root / "common/scripted_effects/a.txt";
  // Long enough that a request's write of the change takes a while.
  std::string disk;
  for (int i = 0; i < 2000; ++i) disk += "a_eff_" + std::to_string(i) + " = { }\n";
  write_file(file, disk);
  const std::string with_effect = disk + "zz_eff = { }\n";
  const std::string uri = file_uri(file);
  const std::string caller = file_uri(root / "common/scripted_effects/b.txt");
  const json open_a = notification(
      "textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", disk}}}});
  // What comes after the requests: it takes the effect out of the index.
  enum class Later { Close, Save, WatchedFile };
  const std::vector<std::pair<const char*, Later>> laters = {
      {"close", Later::Close}, {"save", Later::Save}, {"watched file", Later::WatchedFile}};
  // The requests, each with whether its answer finds the effect.
  struct Asked {
    const char* method;
    json params;
    std::function<bool(const json&)> finds;
  };
  const std::vector<Asked> requests = {
      {"textDocument/hover", position_params(caller, 0, 12),
       [](const json& answer) { return answer.dump().find("Scripted Effect: zz_eff") != std::string::npos; }},
      {"textDocument/definition", position_params(caller, 0, 12),
       [&](const json& answer) { return definition_uri(answer) == uri; }},
      {"workspace/symbol", {{"query", "zz_eff"}},
       [](const json& answer) { return symbol_names(answer) == std::vector<std::string>{"zz_eff"}; }},
  };
  for (const auto& [what, later] : laters) {
    SCOPED_TRACE(what);
    LspProcess server({}, root);
    ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
    ASSERT_TRUE(initialized_and_scanned(server));
    server.notify("textDocument/didOpen",
                  {{"textDocument",
                    {{"uri", caller}, {"languageId", "hoi4"}, {"version", 1}, {"text", "b_eff = { zz_eff = yes }\n"}}}});
    server.send(open_a);
    int version = 1;
    int id = 100;
    // Each round one request, so nothing but the later message races it.
    for (int round = 0; round < 90; ++round) {
      SCOPED_TRACE(round);
      const Asked& asked = requests[static_cast<std::size_t>(round) % requests.size()];
      SCOPED_TRACE(asked.method);
      const int asked_id = id++;
      std::vector<json> messages = {change_message(uri, ++version, with_effect),
                                    request_message(asked_id, asked.method, asked.params)};
      switch (later) {
        case Later::Close:
          messages.push_back(notification("textDocument/didClose", {{"textDocument", {{"uri", uri}}}}));
          messages.push_back(open_a);
          break;
        case Later::Save:
          messages.push_back(change_message(uri, ++version, disk));
          messages.push_back(notification("textDocument/didSave", {{"textDocument", {{"uri", uri}}}, {"text", disk}}));
          break;
        case Later::WatchedFile:
          messages.push_back(change_message(uri, ++version, disk));
          messages.push_back(
              notification("workspace/didChangeWatchedFiles", {{"changes", json::array({{{"uri", uri}, {"type", 2}}})}}));
          break;
      }
      at_once(server, messages);
      const json answer = answer_to(server, asked_id);
      EXPECT_TRUE(asked.finds(answer)) << answer.dump();
    }
  }
}

}  // namespace
}  // namespace qmk::test
