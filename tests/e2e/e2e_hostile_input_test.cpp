/*
 * Sends the server messages that are well framed but hard to process, and checks that it answers
 * as the protocol asks and goes on serving. Much of the code splices a very deeply nested array
 * into different parts of a message, and a table of routes does so for the methods the router
 * reports, with one test comparing that table to the router. After such a message a harmless
 * command serves as a probe: its answer proves the process is still alive. The remaining tests
 * cover advertised methods that answer null, changes to a document that was never opened, and lone
 * surrogate escapes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "lsp/backend.h"
#include "lsp/client.h"
#include "lsp/handler.h"
#include "lsp/router.h"
#include "lsp/run_time.h"
#include "lsp/transport.h"
#include "support/lsp_client.h"

namespace qmk::test {
namespace {

using nlohmann::json;

// Far deeper than the main thread's stack allows a walk that recurses per level.
constexpr std::size_t kDepth = 1'000'000;

// Opening and closing brackets match, so the two million characters are valid JSON and the server
// cannot turn them away as a syntax error.
std::string deep_arrays() { return std::string(kDepth, '[') + std::string(kDepth, ']'); }

// Content-Length counts the bytes of the body, which std::string::size gives, and a blank line
// parts header from body. Framing by hand lets a test send text that the json type would not
// produce.
std::string frame(std::string_view body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

// Sends a probe request and collects messages until its answer comes (and,
// when `want_other`, one other message besides).
struct ProbeResult {
  std::optional<json> probe;
  std::vector<json> others;
};

// The probe's answer and the other message may come in either order, so the loop runs on until it
// has both. Without `want_other` it stops at the probe's answer, and `others` then holds just what
// came before it. After 10 s without a message it gives up, and an empty `probe` tells the caller
// so.
ProbeResult probe(LspProcess& server, bool want_other) {
  const int id = server.request("workspace/executeCommand", {{"command", "none"}});
  ProbeResult out;
  while (!out.probe || (want_other && out.others.empty())) {
    auto m = server.next_message(10s);
    if (!m) break;
    // A message without "method" is an answer; comparing the id keeps the answer to the deep
    // message apart from the probe's.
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
  // The id expected in the answer. It is null where the message carries no id that can be used, as
  // JSON-RPC asks for such errors.
  json id;
};

TEST(E2eHostileInput, DeeplyNestedValuesInEveryMessageKind) {
  const std::string deep = deep_arrays();
  // -32601 is JSON-RPC's "method not found" and -32600 its "invalid request". Answers and
  // notifications must draw no reply, hence code 0. In the "id" row the id itself is an array,
  // which is no valid id, so the error carries null; in the "version member" row the id 994 is
  // readable and comes back.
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

  // One server takes all the rows, so damage done by one message would show in the rows after it.
  LspProcess server;
  ASSERT_TRUE(server.initialize());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.send_raw(frame(c.body));
    // A row that expects an answer waits for it as well as for the probe; a row that expects none
    // must not wait, or it would sit out the full timeout.
    const auto got = probe(server, c.code != 0);
    ASSERT_TRUE(got.probe) << "server stopped serving: " << server.stderr_text();
    if (c.code == 0) {
      EXPECT_TRUE(got.others.empty()) << got.others.front();
      continue;
    }
    // Exactly one message besides the probe's answer: a second reply or a stray notification fails
    // the row.
    ASSERT_EQ(got.others.size(), 1u);
    const json& answer = got.others[0];
    EXPECT_EQ(answer["id"], c.id);
    if (c.code == 1) EXPECT_EQ(answer["result"], nullptr) << answer;
    else EXPECT_EQ(answer["error"]["code"], c.code) << answer;
  }
  // The input ends here without `shutdown` or `exit`, and the server must still leave with code 0.
  server.close_input();
  const auto status = server.wait_exit(10s);
  ASSERT_TRUE(status) << "server did not end";
  EXPECT_EQ(*status, 0) << server.stderr_text();
}

// The methods the server's router serves, taken from the registration the
// executable makes, so a new route is never left out below.
struct RoutedMethods {
  std::vector<std::string> requests;
  std::vector<std::string> notifications;
};

// Builds the backend and router inside the test process only to read the method names; no message
// is dispatched. The sink, writer and backend are declared in the order in which each refers to
// the one before, so they are destroyed in the reverse order.
RoutedMethods routed_methods() {
  struct Discard final : ByteSink {
    bool write(std::string_view) override { return true; }
  } sink;
  FrameWriter writer(sink);
  Backend backend(Client(std::make_shared<ClientChannel>(writer)), std::make_shared<RunTime>(), 1);
  Router router;
  register_handlers(router, backend);
  return {router.request_methods(), router.notification_methods()};
}

// A message of every route, in the order they are sent; "@" in the
// parameters stands for the deep value. It sits where the method reads, or in
// a member of the protocol the method leaves unread, so a copy of the whole
// parameters meets it as well.
struct DeepRoute {
  const char* method;
  bool request;
  std::string params;
};

// The order is that of a session: the handshake first, then opening and changing the document, the
// requests on it, closing it, and `shutdown` before `exit`. Each entry needs exactly one "@",
// since the test replaces the first and would send a second as it stands, which is not JSON.
std::vector<DeepRoute> deep_routes() {
  // These fragments have no outer braces, so entries can add members of their own: "{" + at +
  // ...}" gives an object with textDocument, position and whatever follows.
  const std::string uri = R"("uri":"file:///qmk_deep/a.txt")";
  const std::string doc = R"("textDocument":{)" + uri + "}";
  const std::string at = doc + R"(,"position":{"line":0,"character":1})";
  const std::string range = R"({"start":{"line":0,"character":0},"end":{"line":0,"character":1}})";
  const std::string item = R"("item":{"name":"a","kind":12,)" + uri + R"(,"range":)" + range +
                           R"(,"selectionRange":)" + range + R"(,"data":@})";
  return {
      {"initialize", true, R"({"processId":null,"rootUri":null,"capabilities":{},"initializationOptions":{"ignoreFiles":@}})"},
      {"initialized", false, "@"},
      {"textDocument/didOpen", false,
       R"({"textDocument":{)" + uri + R"(,"languageId":@,"version":1,"text":"a = { b = c }\n"}})"},
      {"textDocument/didChange", false,
       R"({"textDocument":{)" + uri + R"(,"version":2},"contentChanges":[{"range":@,"text":"x"}]})"},
      {"textDocument/didSave", false, "{" + doc + R"(,"text":@})"},
      {"workspace/didChangeConfiguration", false, R"({"settings":{"hoi4":{"validator":{"ignoreFiles":@}}}})"},
      {"workspace/didChangeWatchedFiles", false, R"({"changes":@})"},
      {"$/cancelRequest", false, R"({"id":@})"},
      {"workspace/executeCommand", true, R"({"command":"x","arguments":@})"},
      {"textDocument/definition", true, "{" + at + R"(,"workDoneToken":@})"},
      {"textDocument/references", true, "{" + at + R"(,"context":@})"},
      {"textDocument/hover", true, "{" + at + R"(,"workDoneToken":@})"},
      {"textDocument/completion", true, "{" + at + R"(,"context":@})"},
      // A diagnostic that has a quick fix: the answer carries it back.
      {"textDocument/codeAction", true,
       "{" + doc + R"(,"range":)" + range + R"(,"context":{"diagnostics":[{"range":)" + range +
           R"(,"message":"m","code":"duplicate_key","data":@}]}})"},
      {"workspace/symbol", true, R"({"query":@})"},
      {"textDocument/formatting", true, "{" + doc + R"(,"options":@})"},
      {"textDocument/semanticTokens/full", true, "{" + doc + R"(,"partialResultToken":@})"},
      {"textDocument/semanticTokens/range", true, "{" + doc + R"(,"range":@})"},
      {"textDocument/documentSymbol", true, R"({"textDocument":@})"},
      {"textDocument/documentColor", true, R"({"textDocument":{"uri":@}})"},
      {"textDocument/colorPresentation", true, "{" + doc + R"(,"color":@,"range":)" + range + "}"},
      {"textDocument/prepareRename", true, "{" + at + R"(,"workDoneToken":@})"},
      {"textDocument/rename", true, "{" + at + R"(,"newName":@})"},
      {"textDocument/prepareCallHierarchy", true, "{" + at + R"(,"workDoneToken":@})"},
      {"callHierarchy/incomingCalls", true, "{" + item + "}"},
      {"callHierarchy/outgoingCalls", true, "{" + item + "}"},
      {"textDocument/didClose", false, R"({"textDocument":{)" + uri + R"(,"version":@}})"},
      {"shutdown", true, "@"},
      {"exit", false, "@"},
  };
}

// Methods the server itself serves besides its router's.
constexpr std::string_view kServerOwnMethods[] = {"$/cancelRequest", "exit"};

// Fails when a route is registered but has no entry in the table, and also when an entry names a
// method the router does not have. A new handler therefore needs an entry in deep_routes().
TEST(E2eHostileInput, DeepValueRoutesCoverEveryRoutedMethod) {
  const RoutedMethods routed = routed_methods();
  std::vector<std::string> requests, notifications;
  for (const DeepRoute& route : deep_routes()) {
    // The router does not list these two, so counting them would make the comparison fail.
    if (std::find(std::begin(kServerOwnMethods), std::end(kServerOwnMethods), route.method) !=
        std::end(kServerOwnMethods))
      continue;
    (route.request ? requests : notifications).push_back(route.method);
  }
  // The table is in session order, so its names are sorted before they are compared. The router's
  // lists are taken as they come and must already be in sorted order; a duplicate on either side
  // fails too.
  std::sort(requests.begin(), requests.end());
  std::sort(notifications.begin(), notifications.end());
  EXPECT_EQ(requests, routed.requests);
  EXPECT_EQ(notifications, routed.notifications);
}

// Each route gets a value nested this deep in its parameters.
class E2eDeepParams : public ::testing::TestWithParam<std::size_t> {};

// Every request is answered (a result or an error) and the server answers a
// probe after every message; it ends as `exit` after `shutdown` asks.
TEST_P(E2eDeepParams, EveryRouteAnswersAndTheServerLivesOn) {
  const std::size_t depth = GetParam();
  const std::string deep = std::string(depth, '[') + std::string(depth, ']');
  LspProcess server;
  // Requests are sent as raw text, so their ids are made here, counting up from 100001.
  int id = 100'000;
  for (const DeepRoute& route : deep_routes()) {
    SCOPED_TRACE(route.method);
    const std::string_view method = route.method;
    const auto at = route.params.find('@');
    ASSERT_NE(at, std::string::npos);
    std::string body = R"({"jsonrpc":"2.0",)";
    if (route.request) body += R"("id":)" + std::to_string(++id) + ",";
    body += R"("method":")" + std::string(method) + R"(","params":)";
    // Puts the deep value in place of "@": with depth 2, {"changes":@} becomes {"changes":[[]]}...
    // closed by the final brace of the message.
    body.append(route.params, 0, at).append(deep).append(route.params, at + 1).append("}");
    server.send_raw(frame(body));
    // Nothing can be probed after `exit`; the exit status is checked below the loop instead.
    if (method == "exit") break;
    if (route.request) {
      const auto answer = server.response(id, 60s);
      ASSERT_TRUE(answer) << "no answer: " << server.stderr_text();
      EXPECT_TRUE(answer->contains("result") || answer->contains("error")) << *answer;
      // The quick fix carries the client's diagnostic back.
      if (method == "textDocument/codeAction") {
        // The deep value was the diagnostic's "data" member, so finding an array there shows that
        // it came through the answer whole.
        const auto& result = answer->at("result");
        ASSERT_TRUE(result.is_array() && !result.empty());
        EXPECT_TRUE(result[0].at("diagnostics").at(0).at("data").is_array());
      }
      // Refused: the session starts with a plain handshake.
      if (method == "initialize" && !answer->contains("result")) {
        // Without a completed handshake the later routes would not be tested as a session. A
        // server that accepted the deep parameters is already initialised and gets no second
        // request.
        ASSERT_TRUE(server.initialize());
      }
    }
    // The probe also follows `shutdown`, so only the arrival of an answer is checked, not whether
    // it is a result or an error.
    const auto probe = server.response(server.request("workspace/executeCommand", {{"command", "none"}}), 60s);
    ASSERT_TRUE(probe) << "server stopped serving: " << server.stderr_text();
  }
  const auto status = server.wait_exit(60s);
  ASSERT_TRUE(status) << "server did not end";
  EXPECT_EQ(*status, 0) << server.stderr_text();
}

// The names become Depth100000 and Depth1000000. The smaller depth can still get through code that
// the larger one would stop.
INSTANTIATE_TEST_SUITE_P(Depths, E2eDeepParams, ::testing::Values(100'000, 1'000'000),
                         [](const auto& info) { return "Depth" + std::to_string(info.param); });

// A null result tells the client there is nothing to show, whereas an error would be reported as a
// failure. The check therefore asks for both: no "error" member and a "result" of null.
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
  // Reads on until the expected log line comes. Diagnostics seen on the way fail the test, since
  // they would mean that the change had created the document; 10 s without a message ends it.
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
  // The raw string literals keep the backslash, so the server's JSON parser, not the C++ compiler,
  // meets the escape.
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
    // Each row has its own name, eff_2 to eff_5, equal to the version sent. A symbol left from the
    // row before can therefore not pass for the new one.
    const std::string name = "eff_" + std::to_string(++version);
    // Written as text because a json value holds decoded strings and could not keep a lone
    // surrogate escape as it stands. The escape sits behind "#", in a script comment, so it leaves
    // the one expected symbol alone. The \n inside the raw string is a JSON escape and ends the
    // line on the server's side.
    server.send_raw(frame(R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":")" +
                          uri + R"(","version":)" + std::to_string(version) + R"(},"contentChanges":[{"text":")" +
                          name + R"( = { } # )" + row.escape + R"(\n"}]}})"));
    // The symbols follow the new text once its edit pause is over.
    json symbols;
    bool applied = false;
    // Up to 200 tries, 50 ms apart, give the change about 10 s to take effect; the first try comes
    // without a wait.
    for (int tries = 0; tries < 200 && !applied; ++tries) {
      if (tries > 0) std::this_thread::sleep_for(50ms);
      symbols = ask(server, "textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}});
      // Exactly one symbol with the new name shows that the change replaced the whole text, as a
      // change without a range does.
      applied = symbols["result"].is_array() && symbols["result"].size() == 1 && symbols["result"][0]["name"] == name;
    }
    EXPECT_TRUE(applied) << symbols;

    ++id;
    // Here the escape is part of the URI of a document that was never opened. Only an answer under
    // this id, without an error, is asked for.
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
