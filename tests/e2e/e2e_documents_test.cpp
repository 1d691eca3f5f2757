/*
 * Checks that the server's published diagnostics follow a document through opening, changing,
 * saving and closing. The tests switch between a text with unclosed blocks and its closed form, so
 * the presence of the code QMK6000 tells which of the two a publication was made from.
 * DocumentSession does the start-up handshake, sends the notifications with rising version numbers
 * and picks one file's publications out of the message stream. Timing matters throughout: some
 * tests wait for the next publication, others collect all that come within a window, either to
 * count them or to look at the last.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/lsp_client.h"
#include "support/paths.h"
#include "utils/uri.h"

namespace qmk::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Both blocks are left open here. The closed form adds exactly the two closing lines, so removing
// or restoring those lines turns one text into the other.
const std::string kUnclosed = "events = {\n\tcountry_event = {\n\t\tid = test.1\n";
const std::string kClosed = "events = {\n\tcountry_event = {\n\t\tid = test.1\n\t}\n}\n";

std::string fixture_uri(const std::string& name) {
  // The result is dereferenced unchecked, so the path must be one that converts to a URI, as the
  // joined fixture path does.
  return *path_to_uri((fixtures_dir() / "documents" / name).string());
}

// A server past the handshake, with helpers for document notifications.
class DocumentSession {
 public:
  // As an editor does: no list goes out before the start-up's scan is stored,
  // and the start-up ends with the watcher's registration.
  DocumentSession() : server_({}, fixtures_dir() / "documents") {
    // Any early way out leaves ready_ false, which is why each test asserts ready() before doing
    // anything else.
    if (!server_.initialize(nullptr, nullptr, watching_client())) return;
    server_.notify("initialized", json::object());
    while (auto m = server_.next_message()) {
      if (m->value("method", "") != "client/registerCapability") continue;
      // The registration is a request from the server, so it is answered under the id it came
      // with.
      server_.send({{"jsonrpc", "2.0"}, {"id", (*m)["id"]}, {"result", nullptr}});
      ready_ = true;
      break;
    }
  }

  bool ready() const { return ready_; }
  LspProcess& server() { return server_; }

  void open(const std::string& uri, const std::string& text) {
    server_.notify("textDocument/didOpen",
                   {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", ++version_}, {"text", text}}}});
  }
  void change(const std::string& uri, const std::string& text) {
    server_.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", ++version_}}},
                                              {"contentChanges", json::array({{{"text", text}}})}});
  }
  // A change notification with these content-change entries.
  void change_with(const std::string& uri, const json& changes) {
    server_.notify("textDocument/didChange",
                   {{"textDocument", {{"uri", uri}, {"version", ++version_}}}, {"contentChanges", changes}});
  }
  // Sends no text along, so the server has to validate the text it already holds.
  void save(const std::string& uri) { server_.notify("textDocument/didSave", {{"textDocument", {{"uri", uri}}}}); }
  void close(const std::string& uri) { server_.notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}}); }

  // The next publication for `uri`, other messages skipped.
  std::optional<json> next_publish(const std::string& uri, std::chrono::milliseconds limit = 10s) {
    // One deadline for the whole wait: messages for other files use up the time and do not extend
    // it.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      // The cast drops fractions, so less than a whole millisecond left counts as expired.
      if (left <= 0ms) return std::nullopt;
      auto m = server_.next_message(left);
      if (!m) return std::nullopt;
      if (m->value("method", "") == "textDocument/publishDiagnostics" && (*m)["params"]["uri"] == uri)
        return (*m)["params"];
    }
  }
  // Every publication for `uri` within `window`.
  std::vector<json> publishes_within(const std::string& uri, std::chrono::milliseconds window) {
    // Normally lasts the full window even when something arrives early, since only silence up to
    // the end shows that no more was published.
    std::vector<json> out;
    const auto deadline = std::chrono::steady_clock::now() + window;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left <= 0ms) return out;
      auto p = next_publish(uri, left);
      if (!p) return out;
      out.push_back(*p);
    }
  }

 private:
  LspProcess server_;
  bool ready_ = false;
  // Shared by all documents of the session and raised before each use, so the first open sends 1
  // and a file that is closed and reopened still gets a higher number.
  int version_ = 0;
};

std::vector<std::string> codes_of(const json& publish) {
  std::vector<std::string> out;
  // A diagnostic without a code adds an empty string, so the list is as long as the diagnostics.
  for (const auto& d : publish["diagnostics"]) out.push_back(d.value("code", ""));
  return out;
}

bool has_code(const json& publish, const std::string& code) {
  const auto codes = codes_of(publish);
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

TEST(E2eDocuments, OpenChangeSaveAndClosePublishTheSyntaxFindings) {
  DocumentSession s;
  ASSERT_TRUE(s.ready()) << s.server().stderr_text();
  const std::string uri = fixture_uri("unclosed_block.txt");
  // The opened text must equal the file on disk, so that the findings do not depend on which of
  // the two is looked at.
  ASSERT_EQ(read_file(fixtures_dir() / "documents" / "unclosed_block.txt"), kUnclosed);

  s.open(uri, kUnclosed);
  auto p = s.next_publish(uri);
  ASSERT_TRUE(p) << s.server().stderr_text();
  ASSERT_TRUE(has_code(*p, "QMK6000")) << *p;
  for (const auto& d : (*p)["diagnostics"]) {
    // Other findings may be published beside this one, and only this one has its fields pinned
    // down.
    if (d["code"] != "QMK6000") continue;
    EXPECT_EQ(d["severity"], 3);
    EXPECT_EQ(d["source"], "Quillmark");
    EXPECT_EQ(d["range"]["start"], (json{{"line", 2}, {"character", 0}}));
  }

  s.change(uri, kClosed);
  p = s.next_publish(uri);
  ASSERT_TRUE(p);
  EXPECT_FALSE(has_code(*p, "QMK6000")) << "closing the block clears the finding: " << *p;

  s.change(uri, kUnclosed);
  p = s.next_publish(uri);
  ASSERT_TRUE(p);
  EXPECT_TRUE(has_code(*p, "QMK6000")) << *p;

  s.save(uri);
  p = s.next_publish(uri);
  ASSERT_TRUE(p) << "a save validates the stored text";
  EXPECT_TRUE(has_code(*p, "QMK6000")) << *p;

  s.close(uri);
  // A list sent at the close, even an empty one, would make this window non-empty and fail.
  EXPECT_TRUE(s.publishes_within(uri, 300ms).empty()) << "closing keeps the editor's last diagnostics";
}

TEST(E2eDocuments, TwoChangesThirtyMillisecondsApartGiveOneValidation) {
  DocumentSession s;
  ASSERT_TRUE(s.ready());
  const std::string uri = fixture_uri("events/burst.txt");
  s.open(uri, kClosed);
  // Takes the open's own publication out of the way, so that it is not counted in the burst.
  ASSERT_TRUE(s.next_publish(uri));

  // This text has no unclosed block and the next one has, so QMK6000 in the single publication
  // shows that the newer text was validated.
  s.change(uri, kClosed + "a = b\n");
  std::this_thread::sleep_for(30ms);
  s.change(uri, kUnclosed);
  // The window has to outlast the server's delay and the validation, or a second publication would
  // go uncounted.
  const auto burst = s.publishes_within(uri, 1500ms);
  ASSERT_EQ(burst.size(), 1u) << "one validation for the two changes";
  EXPECT_TRUE(has_code(burst[0], "QMK6000")) << "of the newer text: " << burst[0];
}

TEST(E2eDocuments, RapidEditsEndWithTheDiagnosticsOfTheLastText) {
  DocumentSession s;
  ASSERT_TRUE(s.ready());
  const std::string uri = fixture_uri("rapid.txt");
  // Notifications sent back to back may run at the same time; they must
  // still be applied in order, and the last publication must match the last text.
  s.open(uri, kUnclosed);
  // The last turn, i = 19, sends the unclosed text. The closed text after it makes the final state
  // differ from the one before, so a late or misordered result shows up as QMK6000.
  for (int i = 0; i < 20; ++i) s.change(uri, i % 2 == 0 ? kClosed : kUnclosed);
  s.change(uri, kClosed);
  const auto all = s.publishes_within(uri, 1500ms);
  // How many publications come depends on timing, so only the last one is compared.
  ASSERT_FALSE(all.empty());
  EXPECT_FALSE(has_code(all.back(), "QMK6000")) << all.back();

  // No wait between these three: the close arrives while the change may still be waiting for its
  // validation, and the reopened text is the closed one.
  s.change(uri, kUnclosed);
  s.close(uri);
  s.open(uri, kClosed);
  const auto reopened = s.publishes_within(uri, 1000ms);
  ASSERT_FALSE(reopened.empty());
  EXPECT_FALSE(has_code(reopened.back(), "QMK6000")) << "a change cut short by the close publishes nothing late";
}

TEST(E2eDocuments, RangesStayInsideTheDocument) {
  DocumentSession s;
  ASSERT_TRUE(s.ready());
  const std::string uri = fixture_uri("ranges.txt");
  // The unclosed-block finding sits on the last line, which is empty here.
  const std::string text = "a = {\n\t\xF0\x9F\x98\x80 = yes\n\n";
  s.open(uri, text);
  auto p = s.next_publish(uri);
  ASSERT_TRUE(p);
  ASSERT_TRUE(has_code(*p, "QMK6000")) << *p;
  const std::vector<std::uint32_t> utf16_lengths = {5, 9, 0, 0};
  for (const auto& d : (*p)["diagnostics"]) {
    for (const char* end : {"start", "end"}) {
      const auto line = d["range"][end]["line"].get<std::uint32_t>();
      const auto character = d["range"][end]["character"].get<std::uint32_t>();
      ASSERT_LT(line, utf16_lengths.size()) << d;
      // Equal is allowed, since a position may stand at the end of a line.
      EXPECT_LE(character, utf16_lengths[line]) << d;
    }
  }
}

// Each position on a line of the published text, lines ended as the protocol ends them.
void expect_on_lines(const json& publish, const std::vector<std::uint32_t>& utf16_lengths) {
  for (const auto& d : publish["diagnostics"]) {
    for (const char* end : {"start", "end"}) {
      const auto line = d["range"][end]["line"].get<std::uint32_t>();
      const auto character = d["range"][end]["character"].get<std::uint32_t>();
      // Guards the index below; when it fails it leaves this helper and not the test that called
      // it.
      ASSERT_LT(line, utf16_lengths.size()) << d;
      EXPECT_LE(character, utf16_lengths[line]) << d;
    }
  }
}

TEST(E2eDocuments, LoneCarriageReturnsEndLines) {
  DocumentSession s;
  ASSERT_TRUE(s.ready());
  const std::string uri = fixture_uri("lone_cr.txt");
  s.open(uri, "a = {\r\tb = c\r}\r}\rx = = y\r");
  const auto p = s.next_publish(uri);
  ASSERT_TRUE(p);
  ASSERT_FALSE((*p)["diagnostics"].empty()) << *p;
  // The text has six lines once each carriage return ends one: "a = {" is 5 long, the line with
  // the tab 6, the two braces 1 each, "x = = y" 7, and the last is empty.
  expect_on_lines(*p, {5, 6, 1, 1, 7, 0});
  bool on_last_line = false;
  for (const auto& d : (*p)["diagnostics"]) on_last_line |= d["range"]["start"]["line"] == 4;
  EXPECT_TRUE(on_last_line) << "the finding of \"x = = y\" is on its own line: " << *p;
}

TEST(E2eDocuments, EveryContentChangeIsAppliedInOrder) {
  DocumentSession s;
  ASSERT_TRUE(s.ready());
  const std::string uri = fixture_uri("changes.txt");
  s.open(uri, kClosed);
  ASSERT_TRUE(s.next_publish(uri));

  // Both entries replace the whole text, so applying only the first, or applying them in reverse,
  // would leave the block open.
  s.change_with(uri, json::array({{{"text", kUnclosed}}, {{"text", kClosed}}}));
  auto p = s.next_publish(uri);
  ASSERT_TRUE(p);
  EXPECT_FALSE(has_code(*p, "QMK6000")) << "the last whole text is kept: " << *p;

  // Dropping the two closing lines leaves the block open; the rest of the text stays.
  const json range = {{"start", {{"line", 3}, {"character", 0}}}, {"end", {{"line", 5}, {"character", 0}}}};
  s.change_with(uri, json::array({{{"range", range}, {"text", ""}}}));
  p = s.next_publish(uri);
  ASSERT_TRUE(p);
  EXPECT_TRUE(has_code(*p, "QMK6000")) << *p;

  // Two ranged changes, the second on the text the first left: closed again.
  const json at_end = {{"start", {{"line", 3}, {"character", 0}}}, {"end", {{"line", 3}, {"character", 0}}}};
  s.change_with(uri, json::array({{{"range", at_end}, {"text", "}\n"}}, {{"range", {{"start", {{"line", 4}, {"character", 0}}},
                                                                                   {"end", {{"line", 4}, {"character", 0}}}}},
                                                                        {"text", "}\n"}}}));
  p = s.next_publish(uri);
  ASSERT_TRUE(p);
  EXPECT_FALSE(has_code(*p, "QMK6000")) << *p;
  expect_on_lines(*p, {10, 18, 13, 1, 1, 0});
}

TEST(E2eDocuments, PendingTasksReturnToZero) {
  DocumentSession s;
  ASSERT_TRUE(s.ready());
  const std::string uri = fixture_uri("pending.txt");
  s.open(uri, kUnclosed);
  s.change(uri, kClosed);
  // The open's validation may stop unpublished once the change has come; the
  // list of the changed text (no unclosed block) comes either way.
  for (;;) {
    const auto p = s.next_publish(uri);
    ASSERT_TRUE(p);
    if (!has_code(*p, "QMK6000")) break;
  }
  // The counter drops just after the publication; ask until it reads 0.
  json pending;
  // At most 50 tries with 20 ms between them, about one second of waiting on top of the requests
  // themselves.
  for (int i = 0; i < 50; ++i) {
    const auto answer =
        s.server().response(s.server().request("workspace/executeCommand", {{"command", "hoi4/getMemoryUsage"}}));
    ASSERT_TRUE(answer);
    pending = (*answer)["result"]["pendingTasks"];
    if (pending == 0) break;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(pending, 0);
}

}  // namespace
}  // namespace qmk::test
