/*
 * Drives the language server as a child process through the call hierarchy requests and the event
 * graph command, and compares the replies with ranges counted by hand in two small event files. A
 * fixture test sets both URIs, starts the server and opens the files, and sends its requests once
 * diagnostics have come back. Items returned by the prepare request are handed on to the incoming
 * and outgoing requests. The last test works without a workspace and sends items of a document
 * that was not opened.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/lsp_client.h"

namespace qmk::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json range(int l1, int c1, int l2, int c2) {
  return {{"start", {{"line", l1}, {"character", c1}}}, {"end", {{"line", l2}, {"character", c2}}}};
}

// Two open event files of a workspace: b.1 fires a.1 and calls a scripted
// effect that the workspace does not define.
class E2eCallHierarchy : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name keep the folders of tests running side by side apart.
    root = fs::temp_directory_path() / ("qmk_calls_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(root);
    fs::create_directories(root / "events");
    // canonical() needs an existing path, so it follows the creation of the folders. The URIs and
    // the expected graph path are both built from this link-free root.
    root = fs::canonical(root);
  }
  void TearDown() override { fs::remove_all(root); }

  std::string uri_of(const std::string& relative) { return "file://" + root.generic_string() + "/" + relative; }

  json ask(LspProcess& server, const std::string& method, const json& params) {
    // A missing reply becomes a JSON string, so callers handle one type instead of an optional.
    const auto answer = server.response(server.request(method, params));
    return answer ? *answer : json("no answer");
  }

  static void wait_for_diagnostics(LspProcess& server, const std::string& uri) {
    // Reading consumes messages: whatever precedes the matching publish is dropped, and each call
    // uses up one publish. Replies carry no "method", hence the default value.
    while (auto message = server.next_message()) {
      if ((*message).value("method", "") == "textDocument/publishDiagnostics" && (*message)["params"]["uri"] == uri)
        return;
    }
    ADD_FAILURE() << "no diagnostics published for " << uri;
  }

  // Opens a document, then saves it so that the index holds its definitions.
  void open(LspProcess& server, const std::string& uri, const std::string& text) {
    server.notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
    // Without this wait, the one after the save could be satisfied by the diagnostics of the
    // opening.
    wait_for_diagnostics(server, uri);
    server.notify("textDocument/didSave", {{"textDocument", {{"uri", uri}}}, {"text", text}});
    wait_for_diagnostics(server, uri);
  }

  // Reads a_uri and b_uri, so a test must set both before calling it.
  void start(LspProcess& server) {
    ASSERT_TRUE(server.initialize(nullptr, "file://" + root.generic_string())) << server.stderr_text();
    ASSERT_TRUE(initialized_and_scanned(server));
    open(server, a_uri, "country_event = {\n\tid = a.1\n}\n");
    open(server, b_uri,
         "news_event = {\n\tid = b.1\n\timmediate = { country_event = { id = a.1 days = 2 } }\n}\n"
         "country_event = {\n\tid = b.2\n\toption = { country_event = a.1 }\n}\n");
  }

  fs::path root;
  std::string a_uri;
  std::string b_uri;
};

TEST_F(E2eCallHierarchy, PrepareThenIncomingAndOutgoing) {
  a_uri = uri_of("events/a.txt");
  b_uri = uri_of("events/b.txt");
  LspProcess server({}, root);
  start(server);

  const json prepared = ask(server, "textDocument/prepareCallHierarchy",
                            {{"textDocument", {{"uri", a_uri}}}, {"position", {{"line", 1}, {"character", 3}}}});
  ASSERT_TRUE(prepared["result"].is_array() && prepared["result"].size() == 1) << prepared.dump();
  const json item = prepared["result"][0];
  // Kind 24 is Event in the protocol's list of symbol kinds.
  EXPECT_EQ(item, (json{{"name", "a.1"},
                        {"kind", 24},
                        {"detail", "country_event"},
                        {"uri", a_uri},
                        {"range", range(0, 0, 2, 1)},
                        {"selectionRange", range(0, 0, 2, 1)}}));

  const json incoming = ask(server, "callHierarchy/incomingCalls", {{"item", item}});
  ASSERT_TRUE(incoming["result"].is_array()) << incoming.dump();
  ASSERT_EQ(incoming["result"].size(), 2u) << incoming.dump();
  // Callers are told apart by name, so their order in the reply is left open.
  for (const json& call : incoming["result"]) {
    EXPECT_EQ(call["from"]["uri"], b_uri);
    if (call["from"]["name"] == "b.1") {
      // One call gives two ranges: the whole `country_event = { ... }` block, characters 15 to 52,
      // and the `id = a.1` inside it, 33 to 41.
      EXPECT_EQ(call["fromRanges"], json::array({range(2, 15, 2, 52), range(2, 33, 2, 41)}));
    } else {
      EXPECT_EQ(call["from"]["name"], "b.2");
      // The short form `country_event = a.1` has no inner id and gives a single range.
      EXPECT_EQ(call["fromRanges"], json::array({range(6, 12, 6, 31)}));
    }
  }

  const json b2 = ask(server, "textDocument/prepareCallHierarchy",
                      {{"textDocument", {{"uri", b_uri}}}, {"position", {{"line", 4}, {"character", 0}}}});
  ASSERT_EQ(b2["result"].size(), 1u) << b2.dump();
  const json outgoing = ask(server, "callHierarchy/outgoingCalls", {{"item", b2["result"][0]}});
  ASSERT_EQ(outgoing["result"].size(), 1u) << outgoing.dump();
  EXPECT_EQ(outgoing["result"][0]["to"]["name"], "a.1");
  EXPECT_EQ(outgoing["result"][0]["to"]["uri"], a_uri);
  // The ranges lie in the caller's document in both directions, so they equal those of the
  // incoming call from b.2.
  EXPECT_EQ(outgoing["result"][0]["fromRanges"], json::array({range(6, 12, 6, 31)}));

  // Nothing calls b.2; a closed document has no outgoing calls.
  EXPECT_EQ(ask(server, "callHierarchy/incomingCalls", {{"item", b2["result"][0]}})["result"], json::array());
  json closed = item;
  closed["uri"] = uri_of("events/closed.txt");
  EXPECT_EQ(ask(server, "callHierarchy/outgoingCalls", {{"item", closed}})["result"], json::array());
}

TEST_F(E2eCallHierarchy, EventGraphOfTheOpenDocuments) {
  a_uri = uri_of("events/a.txt");
  b_uri = uri_of("events/b.txt");
  LspProcess server({}, root);
  start(server);
  const json answer = ask(server, "workspace/executeCommand", {{"command", "hoi4/getEventGraph"}});
  const json& graph = answer["result"];
  ASSERT_TRUE(graph.is_object()) << answer.dump();
  ASSERT_EQ(graph.size(), 3u) << graph.dump();
  // The graph has its own shape: a plain path instead of a URI, and snake_case range fields. The
  // target a.1 is listed once, although the incoming call has two ranges for it.
  EXPECT_EQ(graph["b.1"], (json{{"event_type", "news_event"},
                                {"id", "b.1"},
                                {"path", root.generic_string() + "/events/b.txt"},
                                {"range", {{"end_col", 1}, {"end_line", 3}, {"start_col", 0}, {"start_line", 0}}},
                                {"triggered_events", {"a.1"}}}));
  EXPECT_EQ(graph["a.1"]["triggered_events"], json::array());
  EXPECT_EQ(graph["b.2"]["range"]["start_line"], 4);
}

TEST(E2eCallHierarchyInput, FollowUpsOfUnknownItemsAnswerEmptyLists) {
  const json position = {{"line", 0}, {"character", 0}};
  const json item = {{"name", "a"},
                     {"kind", 12},
                     {"uri", "file:///a.txt"},
                     {"range", {{"start", position}, {"end", position}}},
                     {"selectionRange", {{"start", position}, {"end", position}}}};
  LspProcess server;
  ASSERT_TRUE(server.initialize());
  for (const char* method : {"callHierarchy/incomingCalls", "callHierarchy/outgoingCalls"}) {
    SCOPED_TRACE(method);
    // In turn: a well-formed item of a document that is not open, an item of the wrong type, and
    // no item at all.
    for (const json& params : {json{{"item", item}}, json{{"item", 5}}, json::object()}) {
      const auto answer = server.response(server.request(method, params));
      ASSERT_TRUE(answer) << server.stderr_text();
      EXPECT_FALSE(answer->contains("error")) << *answer;
      EXPECT_EQ((*answer)["result"], json::array());
    }
  }
}

}  // namespace
}  // namespace qmk::test
