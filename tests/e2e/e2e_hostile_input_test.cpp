#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/lsp_client.h"

namespace qmk::test {
namespace {

using nlohmann::json;

// Far deeper than the main thread's stack allows a walk that recurses per level.
constexpr std::size_t kDepth = 1'000'000;

std::string deep_arrays() { return std::string(kDepth, '[') + std::string(kDepth, ']'); }

std::string frame(std::string_view body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

// Sends a probe request and collects messages until its answer comes (and,
// when `want_other`, one other message besides).
struct ProbeResult {
  std::optional<json> probe;
  std::vector<json> others;
};

ProbeResult probe(LspProcess& server, bool want_other) {
  const int id = server.request("workspace/executeCommand", {{"command", "none"}});
  ProbeResult out;
  while (!out.probe || (want_other && out.others.empty())) {
    auto m = server.next_message(10s);
    if (!m) break;
    if (!m->contains("method") && (*m)["id"] == id) out.probe = std::move(m);
    else out.others.push_back(std::move(*m));
  }
  return out;
}

struct DeepCase {
  const char* name;
  std::string body;
  // The error code of the answer; 0 for none, 1 for a null result.
  int code;
  json id;
};

TEST(E2eHostileInput, DeeplyNestedValuesInEveryMessageKind) {
  const std::string deep = deep_arrays();
  const std::vector<DeepCase> cases = {
      {"error data of an answer", R"({"jsonrpc":"2.0","id":990,"error":{"code":1,"message":"m","data":)" + deep + "}}",
       0, nullptr},
      {"result of an answer", R"({"jsonrpc":"2.0","id":991,"result":)" + deep + "}", 0, nullptr},
      {"request parameters", R"({"jsonrpc":"2.0","id":992,"method":"workspace/executeCommand","params":)"
                                 R"({"command":"x","arguments":)" + deep + "}}",
       1, 992},
      {"parameters of an unknown request", R"({"jsonrpc":"2.0","id":993,"method":"no/such","params":[)" + deep + "]}",
       -32601, 993},
      {"notification parameters",
       R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///d.txt","text":)" +
           deep + "}}}",
       0, nullptr},
      {"id", R"({"jsonrpc":"2.0","id":)" + deep + R"(,"method":"shutdown"})", -32600, nullptr},
      {"version member", R"({"jsonrpc":)" + deep + R"(,"id":994,"method":"shutdown"})", -32600, 994},
      {"whole message", deep, -32600, nullptr},
  };

  LspProcess server;
  ASSERT_TRUE(server.initialize());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.send_raw(frame(c.body));
    const auto got = probe(server, c.code != 0);
    ASSERT_TRUE(got.probe) << "server stopped serving: " << server.stderr_text();
    if (c.code == 0) {
      EXPECT_TRUE(got.others.empty()) << got.others.front();
      continue;
    }
    ASSERT_EQ(got.others.size(), 1u);
    const json& answer = got.others[0];
    EXPECT_EQ(answer["id"], c.id);
    if (c.code == 1) EXPECT_EQ(answer["result"], nullptr) << answer;
    else EXPECT_EQ(answer["error"]["code"], c.code) << answer;
  }
  server.close_input();
  const auto status = server.wait_exit(10s);
  ASSERT_TRUE(status) << "server did not end";
  EXPECT_EQ(*status, 0) << server.stderr_text();
}

TEST(E2eHostileInput, AdvertisedMethodsNotBuiltAnswerANullResult) {
  const json position = {{"textDocument", {{"uri", "file:///a.txt"}}}, {"position", {{"line", 0}, {"character", 0}}}};
  const json item = {{"name", "a"},
                     {"kind", 12},
                     {"uri", "file:///a.txt"},
                     {"range", {{"start", position["position"]}, {"end", position["position"]}}},
                     {"selectionRange", {{"start", position["position"]}, {"end", position["position"]}}}};
  json rename = position;
  rename["newName"] = "b";
  const std::vector<std::pair<const char*, json>> cases = {
      {"textDocument/prepareRename", position},
      {"textDocument/rename", rename},
      {"textDocument/prepareCallHierarchy", position},
      {"textDocument/hover", position},
      // Built: a localisation file that is not open gives nothing.
      {"textDocument/completion", {{"textDocument", {{"uri", "file:///a.yml"}}}, {"position", position["position"]}}},
  };
  LspProcess server;
  ASSERT_TRUE(server.initialize());
  // A rename waits for the start-up (and refuses before it has begun).
  server.notify("initialized", json::object());
  for (const auto& [method, params] : cases) {
    SCOPED_TRACE(method);
    const auto answer = server.response(server.request(method, params));
    ASSERT_TRUE(answer) << server.stderr_text();
    EXPECT_FALSE(answer->contains("error")) << *answer;
    EXPECT_EQ((*answer)["result"], nullptr);
  }
}

TEST(E2eHostileInput, ChangeOfADocumentNeverOpenedIsIgnoredAndLogged) {
  const std::string uri = "file:///mod/localisation/never_l_english.yml";
  LspProcess server;
  ASSERT_TRUE(server.initialize());
  server.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                           {"contentChanges", json::array({{{"text", "l_english:\n a:0 \"A\"\n"}}})}});
  bool logged = false;
  while (!logged) {
    const auto m = server.next_message(10s);
    ASSERT_TRUE(m) << "no log line: " << server.stderr_text();
    EXPECT_NE(m->value("method", ""), "textDocument/publishDiagnostics") << *m;
    logged = m->value("method", "") == "window/logMessage" &&
             (*m)["params"]["message"] == "[WARN] didChange for a document that is not open ignored: " + uri;
  }
  // Formatting answers null only for a document that is not open.
  const auto answer = server.response(
      server.request("textDocument/formatting", {{"textDocument", {{"uri", uri}}}, {"options", json::object()}}));
  ASSERT_TRUE(answer) << server.stderr_text();
  EXPECT_EQ((*answer)["result"], nullptr) << *answer;
}

// A "\u" escape of a surrogate outside a pair is read as U+FFFD: a request
// carrying one is answered with its own id, and a change carrying one applies.
TEST(E2eHostileInput, LoneSurrogateEscapesKeepTheMessage) {
  struct Row {
    const char* name;
    const char* escape;  // as written in the JSON text
  };
  const Row rows[] = {
      {"lone low", R"(\udfff)"},
      {"lone high", R"(\ud800)"},
      {"high, then an escape that is not a low one", R"(\ud83d\u0041)"},
      {"high at the end of the string", R"(x\udbff)"},
  };
  const std::string uri = "file:///qmk_surrogates/common/scripted_effects/s.txt";
  LspProcess server;
  ASSERT_TRUE(server.initialize());
  server.notify("textDocument/didOpen",
                {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", "old_eff = { }\n"}}}});
  int id = 700;
  int version = 1;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string name = "eff_" + std::to_string(++version);
    server.send_raw(frame(R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":")" +
                          uri + R"(","version":)" + std::to_string(version) + R"(},"contentChanges":[{"text":")" +
                          name + R"( = { } # )" + row.escape + R"(\n"}]}})"));
    // The symbols follow the new text once its edit pause is over.
    json symbols;
    bool applied = false;
    for (int tries = 0; tries < 200 && !applied; ++tries) {
      if (tries > 0) std::this_thread::sleep_for(50ms);
      symbols = ask(server, "textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}});
      applied = symbols["result"].is_array() && symbols["result"].size() == 1 && symbols["result"][0]["name"] == name;
    }
    EXPECT_TRUE(applied) << symbols;

    ++id;
    server.send_raw(frame(R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
                          R"(,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///qmk_surrogates/)" +
                          row.escape + R"(.txt"},"position":{"line":0,"character":0}}})"));
    const auto hover = server.response(id);
    ASSERT_TRUE(hover) << server.stderr_text();
    EXPECT_FALSE(hover->contains("error")) << *hover;
  }
}

}  // namespace
}  // namespace qmk::test
