/*
 * Drives the server as a separate process over its input and output and checks the protocol at its
 * edges: handshake, commands, malformed and oversized input, lifecycle errors and exit status.
 * Tests start their own process, so no server state passes between them; table-driven tests either
 * reuse one process for their cases, to show that it keeps serving, or start one per case when the
 * case ends it. Most tests must complete initialize first, because other requests are refused
 * before it. Where bad input may get no answer, a valid probe request follows and its answer marks
 * the point reached.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/lsp_client.h"
#include "support/paths.h"

namespace qmk::test {
namespace {

using nlohmann::json;

// Compared as a whole, so a capability added, dropped or changed fails both tests that use it, as
// does a new version string. Array order counts, object key order does not. The order of
// tokenTypes is part of the protocol, since semantic tokens name their type by its index here.
const json kExpectedInitializeResult = json::parse(R"({
  "capabilities": {
    "textDocumentSync": 1,
    "hoverProvider": true,
    "completionProvider": {"triggerCharacters": ["=", "{", "[", "."]},
    "definitionProvider": true,
    "referencesProvider": true,
    "documentSymbolProvider": true,
    "workspaceSymbolProvider": true,
    "codeActionProvider": true,
    "documentFormattingProvider": true,
    "renameProvider": {"prepareProvider": true},
    "colorProvider": true,
    "executeCommandProvider": {"commands": ["hoi4/getEventGraph", "hoi4/getMemoryUsage", "hoi4/getColorCodes"]},
    "callHierarchyProvider": true,
    "semanticTokensProvider": {
      "legend": {
        "tokenTypes": ["keyword", "variable", "string", "number", "operator", "comment", "type", "event",
                       "function", "enum", "enumMember", "struct", "class", "property", "escapeCharacter",
                       "parameter", "boolean", "metaScope"],
        "tokenModifiers": []
      },
      "range": true,
      "full": true
    }
  },
  "serverInfo": {"name": "qmk-lsp", "version": "0.27.0"}
})");

// The length is in bytes, as the header requires, and the body is copied unchecked, so invalid
// JSON or UTF-8 passes through. For example "[1,2,3]" is sent behind "Content-Length: 7".
std::string frame(std::string_view body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

// A missing answer becomes a JSON string: contains("result") is false on it, and indexing it by
// key throws, so either way the calling test fails.
json execute(LspProcess& server, const std::string& command) {
  auto answer = server.response(server.request("workspace/executeCommand", {{"command", command}}));
  return answer ? *answer : json("no answer");
}

TEST(E2eServer, HandshakeAnswersTheCapabilities) {
  LspProcess server;
  const auto answer = server.initialize();
  ASSERT_TRUE(answer) << server.stderr_text();
  EXPECT_EQ((*answer)["result"], kExpectedInitializeResult);
}

// Covers options that are no object at all, and an object whose members have the wrong type or odd
// values; none may fail the handshake or alter its result.
TEST(E2eServer, OptionsOfAnyShapeGiveTheSameAnswer) {
  for (const json& options : {json("a string"), json::array({1, 2}),
                              json{{"logLevel", 5}, {"ignoreFiles", {"*bad", "(ok)"}}, {"gamePath", ""}}}) {
    // A new process for each shape, because a second initialize on the same one is answered with
    // an error.
    LspProcess server;
    const auto answer = server.initialize(options);
    ASSERT_TRUE(answer) << options;
    EXPECT_EQ((*answer)["result"], kExpectedInitializeResult) << options;
  }
}

TEST(E2eServer, UnknownRequestIsMethodNotFound) {
  LspProcess server;
  ASSERT_TRUE(server.initialize());
  const auto answer = server.response(server.request("textDocument/unknownThing", json::object()));
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["error"]["code"], -32601);
  EXPECT_EQ((*answer)["error"]["message"], "Method not found");
}

TEST(E2eServer, MemoryUsageAnswersBothFields) {
  LspProcess server;
  ASSERT_TRUE(server.initialize());
  const json answer = execute(server, "hoi4/getMemoryUsage");
  ASSERT_TRUE(answer.contains("result")) << answer;
  const json& usage = answer["result"];
  ASSERT_TRUE(usage.is_object()) << usage;
  EXPECT_EQ(usage.size(), 2u);
  // The JSON parser stores a non-negative integer as unsigned, so this rejects negative numbers,
  // fractions and strings.
  ASSERT_TRUE(usage["memoryUsedBytes"].is_number_unsigned());
  EXPECT_GT(usage["memoryUsedBytes"].get<std::uint64_t>(), 0u);
  EXPECT_EQ(usage["pendingTasks"], 0);
}

// Command names match by exact case: the upper-case spelling of getMemoryUsage does not give the
// usage object. The known commands give an object even when it is empty.
TEST(E2eServer, CommandsByName) {
  LspProcess server;
  ASSERT_TRUE(server.initialize());
  EXPECT_EQ(execute(server, "hoi4/getEventGraph")["result"], json::object());
  EXPECT_EQ(execute(server, "hoi4/getColorCodes")["result"], json::object());
  EXPECT_EQ(execute(server, "hoi4/GETMEMORYUSAGE")["result"], nullptr);
  EXPECT_EQ(execute(server, "other")["result"], nullptr);
}

struct BadInputCase {
  const char* name;
  // Written as they stand, so a case that needs a valid header must add it with frame().
  std::string bytes;
  // The error code of the answer; 0 when no answer is expected.
  int code;
  // Null when no id can be taken from the input, or when no answer is expected.
  json id;
};

TEST(E2eServer, BadInputIsAnsweredOrDroppedAndServingGoesOn) {
  // The bad bytes sit in an ordinary literal between raw ones, because raw strings do not process
  // escapes. Neither 0xff nor 0xfe can occur in UTF-8. The answer is still expected to carry id
  // 41, although the body does not parse.
  const std::string bad_utf8_request = R"({"jsonrpc":"2.0","id":41,"method":"workspace/executeCommand","params":{"command":"a)"
                                       "\xff\xfe"
                                       R"("}})";
  // 0xc3 opens a two-byte sequence, but 0x28 is not a continuation byte.
  const std::string bad_utf8_note = R"({"jsonrpc":"2.0","method":"workspace/didChangeConfiguration","params":{"x":")"
                                    "\xc3\x28"
                                    R"("}})";
  const std::vector<BadInputCase> cases = {
      {"no Content-Length", "Content-Type: application/json\r\n\r\n", 0, nullptr},
      {"unframed body before a frame", R"({"jsonrpc":"2.0","id":40,"method":"shutdown"})", 0, nullptr},
      {"body not JSON", frame("{this is not json"), -32700, nullptr},
      {"not an object", frame("[1,2,3]"), -32600, nullptr},
      {"no jsonrpc member", frame(R"({"id":42,"method":"workspace/executeCommand"})"), -32600, 42},
      {"method not a string", frame(R"({"jsonrpc":"2.0","id":43,"method":7})"), -32600, 43},
      {"unknown method", frame(R"({"jsonrpc":"2.0","id":"s44","method":"no/such"})"), -32601, "s44"},
      {"wrong parameter type",
       frame(R"({"jsonrpc":"2.0","id":45,"method":"workspace/executeCommand","params":{"command":5}})"), -32602, 45},
      {"wrong parameter type in a notification",
       frame(R"({"jsonrpc":"2.0","method":"workspace/didChangeConfiguration","params":7})"), 0, nullptr},
      {"invalid UTF-8 in a request", frame(bad_utf8_request), -32700, 41},
      {"invalid UTF-8 in a notification", frame(bad_utf8_note), 0, nullptr},
  };

  // One process takes all the cases, so each must also leave the stream readable for the next.
  LspProcess server;
  ASSERT_TRUE(server.initialize());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.send_raw(c.bytes);
    // A probe request after each case: its answer must come. Requests run
    // concurrently, so an answer to the bad input may come before or after it.
    const int probe = server.request("workspace/executeCommand", {{"command", "none"}});
    std::vector<json> others;
    std::optional<json> probe_answer;
    // With an expected answer, the loop waits for both it and the probe's, in either order; with
    // code 0 it ends at the probe's answer. Ten seconds of silence ends it too, and the checks
    // below then report what is missing.
    while (!probe_answer || (c.code != 0 && others.empty())) {
      auto m = server.next_message(10s);
      if (!m) break;
      if (m->contains("id") && (*m)["id"] == probe && !m->contains("method")) probe_answer = m;
      else others.push_back(*m);
    }
    ASSERT_TRUE(probe_answer) << "server stopped serving: " << server.stderr_text();
    EXPECT_EQ((*probe_answer)["result"], nullptr);
    if (c.code == 0) {
      EXPECT_TRUE(others.empty()) << others.front();
    } else {
      ASSERT_EQ(others.size(), 1u);
      EXPECT_EQ(others[0]["jsonrpc"], "2.0");
      EXPECT_EQ(others[0]["error"]["code"], c.code) << others[0];
      EXPECT_EQ(others[0]["id"], c.id);
    }
  }
}

struct OversizedCase {
  const char* name;
  std::string head;  // the body is head, padding spaces, tail
  std::string tail;
  // The error code of the answer; 0 when no answer is expected.
  int code;
  json id;
};

// The id of the second case comes after the padding, so answering with "late" takes reading the
// body to its end. The notification has no id and must be dropped silently.
TEST(E2eServer, OversizedFramesAreAnsweredAndSkipped) {
  const std::vector<OversizedCase> cases = {
      {"nothing but spaces", "", "", -32600, nullptr},
      {"request with its id last", R"({"jsonrpc":"2.0","method":"workspace/executeCommand","params":{"command":")",
       R"("},"id":"late"})", -32600, "late"},
      {"notification", R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"text":")", R"("}})", 0, nullptr},
  };
  LspProcess server;
  ASSERT_TRUE(server.initialize());
  // One byte over 64 MiB, 67108865 in all.
  const std::size_t size = 64u * 1024 * 1024 + 1;
  // Sent again and again, so the test never builds the whole body in memory.
  const std::string chunk(1 << 20, ' ');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.send_raw("Content-Length: " + std::to_string(size) + "\r\n\r\n" + c.head);
    // Head, padding and tail must add up to the announced size exactly, or the probe would be read
    // from the wrong place. With empty head and tail, the loop sends 64 full chunks and then a
    // single space.
    const std::size_t padding = size - c.head.size() - c.tail.size();
    for (std::size_t sent = 0; sent < padding; sent += chunk.size())
      server.send_raw(std::string_view(chunk).substr(0, std::min(chunk.size(), padding - sent)));
    server.send_raw(c.tail);
    const int probe = server.request("workspace/executeCommand", {{"command", "none"}});
    std::optional<json> probe_answer;
    std::vector<json> others;
    // Stops at the probe's answer in every case, so the error must arrive before it; the bad input
    // test accepts either order.
    while (!probe_answer) {
      auto m = server.next_message(10s);
      if (!m) break;
      if (!m->contains("method") && (*m)["id"] == probe) probe_answer = m;
      else others.push_back(*m);
    }
    ASSERT_TRUE(probe_answer) << "the stream lost its framing: " << server.stderr_text();
    EXPECT_EQ((*probe_answer)["result"], nullptr);
    if (c.code == 0) {
      EXPECT_TRUE(others.empty()) << others.front();
      continue;
    }
    ASSERT_EQ(others.size(), 1u) << "the oversized message is answered before the next one";
    EXPECT_EQ(others[0]["error"]["code"], c.code) << others[0];
    EXPECT_EQ(others[0]["id"], c.id);
  }
}

// The order of calls is the test: a request before initialize gets -32002, while a second
// initialize and a request after shutdown both get -32600. The refused initialize must leave the
// server able to answer shutdown.
TEST(E2eServer, LifecycleErrors) {
  LspProcess server;
  auto early = server.response(server.request("workspace/executeCommand", {{"command", "none"}}));
  ASSERT_TRUE(early);
  EXPECT_EQ((*early)["error"]["code"], -32002);
  ASSERT_TRUE(server.initialize());
  auto again = server.initialize();
  ASSERT_TRUE(again);
  EXPECT_EQ((*again)["error"]["code"], -32600);
  auto down = server.response(server.request("shutdown"));
  ASSERT_TRUE(down);
  EXPECT_EQ((*down)["result"], nullptr);
  auto late = server.response(server.request("workspace/executeCommand", {{"command", "none"}}));
  ASSERT_TRUE(late);
  EXPECT_EQ((*late)["error"]["code"], -32600);
}

// With exit false the input is closed instead, which ends the server with 0 even without a
// shutdown; an exit notification without one gives 1.
struct ExitCase {
  const char* name;
  bool shutdown;
  bool exit;
  int status;
};

TEST(E2eServer, ExitStatus) {
  const ExitCase cases[] = {
      {"shutdown then exit", true, true, 0},
      {"exit without shutdown", false, true, 1},
      {"end of input", false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LspProcess server;
    ASSERT_TRUE(server.initialize());
    if (c.shutdown) {
      ASSERT_TRUE(server.response(server.request("shutdown")));
    }
    if (c.exit) server.notify("exit");
    else server.close_input();
    const auto status = server.wait_exit(10s);
    ASSERT_TRUE(status) << "server did not end";
    EXPECT_EQ(*status, c.status);
  }
}

TEST(E2eServer, TruncatedBodyAtEndOfInputEndsCleanly) {
  LspProcess server;
  ASSERT_TRUE(server.initialize());
  // The header announces 100 bytes but only 16 follow, so the input ends in the middle of a body.
  server.send_raw("Content-Length: 100\r\n\r\n{\"jsonrpc\":\"2.0\"");
  server.close_input();
  const auto status = server.wait_exit(10s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
}

// A single hyphen does not make an option: "-" and "-x" are taken as file names, just like
// "missing_file.txt".
TEST(E2eServer, ModeTestStartsTheServerOnlyForDoubleHyphen) {
  for (const char* arg : {"--", "--stdio"}) {
    LspProcess server({arg});
    EXPECT_TRUE(server.initialize()) << arg;
  }
  // Anything else names one file to check; these do not exist, so check mode ends with 2.
  for (const char* arg : {"-", "-x", "missing_file.txt"}) {
    LspProcess check({arg});
    const auto status = check.wait_exit(10s);
    ASSERT_TRUE(status) << arg;
    EXPECT_EQ(*status, 2) << arg;
  }
}

TEST(E2eServer, ProcessAllocatorIsJemalloc) {
  LspProcess server;
  ASSERT_TRUE(server.initialize());
  // Read after the handshake, when the program is surely loaded and its libraries mapped. The
  // search is for a mapped file name, so it relies on jemalloc being a shared library and on
  // Linux's /proc.
  const std::string maps = read_file("/proc/" + std::to_string(server.pid()) + "/maps");
  if (maps.find("libasan") != std::string::npos || maps.find("libtsan") != std::string::npos)
    GTEST_SKIP() << "sanitizer build: the sanitizer owns the allocator";
  EXPECT_NE(maps.find("libjemalloc"), std::string::npos);
}

}  // namespace
}  // namespace qmk::test
