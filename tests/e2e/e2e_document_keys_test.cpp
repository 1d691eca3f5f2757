/*
 * Checks that one file reached by two paths, through a folder link and directly, is one document
 * to the server, and that files outside the workspace are left unread until an editor opens them.
 * The fixture builds a real folder, a link to it and a separate folder, and the server is started
 * on the link. Each test goes through start(), which waits for the scan, opens the events file by
 * its linked name and keeps the first diagnostics. Later steps wait for a publication after each
 * edit, so that the requests that follow see the new text.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/lsp_client.h"
#include "support/read_probe.h"

namespace qmk::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kEvents =
    "add_namespace = qmk\ncountry_event = {\n\tid = qmk.1\n}\ncountry_event = {\n\tid = qmk.2\n}\n";

// A mod reached through a folder link, the way an editor opened on the link
// names it, and a file outside it; all removed after the test.
class E2eDocumentKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The temporary folder's own links are resolved here, which leaves "link" as the one link in
    // the paths under test.
    base = fs::weakly_canonical(fs::temp_directory_path()) /
           ("qmk_keys_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(base);
    write_file(base / "real/events/a.txt", kEvents);
    write_file(base / "real/common/scripted_effects/fx.txt", "my_effect = {\n\tcountry_event = qmk.1\n}\n");
    write_file(base / "elsewhere/common/scripted_effects/secret.txt", "secret_effect = {\n\tcountry_event = qmk.1\n}\n");
    // Both names lead to the same files: link/events/a.txt and real/events/a.txt are one file on
    // disk.
    fs::create_directory_symlink(base / "real", base / "link");
    link = "file://" + (base / "link").generic_string();
    events = link + "/events/a.txt";
  }
  void TearDown() override { fs::remove_all(base); }


  // The next diagnostics published for `uri`.
  static json diagnostics(LspProcess& server, const std::string& uri) {
    // Takes messages off the queue until one matches, so each call uses up one publication and two
    // calls in a row wait for two.
    while (auto message = server.next_message(std::chrono::seconds(20)))
      if (message->value("method", "") == "textDocument/publishDiagnostics" && (*message)["params"]["uri"] == uri)
        return (*message)["params"]["diagnostics"];
    // A string is not an array, so a caller that checks for a list fails with this text in its
    // message.
    return "none published";
  }

  void start(LspProcess& server) {
    ASSERT_TRUE(server.initialize(nullptr, link)) << server.stderr_text();
    ASSERT_TRUE(initialized_and_scanned(server));
    server.notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", events}, {"languageId", "hoi4"}, {"version", 1}, {"text", kEvents}}}});
    opened = diagnostics(server, events);
  }

  fs::path base;
  std::string link;
  std::string events;
  // The list published for the events file when start() opened it, or the text for none.
  json opened;
};

TEST_F(E2eDocumentKeys, ADocumentNamedThroughAFolderLinkIsTheScannedFile) {
  LspProcess server({}, base);
  start(server);
  ASSERT_TRUE(opened.is_array()) << opened.dump();
  // Read with a default, because a diagnostic may come without a code.
  for (const json& d : opened) EXPECT_NE(d.value("code", ""), "QMK3012") << d.dump();

  // Requests find the definitions the scan made of the file.
  const json prepared = ask(server, "textDocument/prepareRename", position_params(events, 2, 7));
  EXPECT_TRUE(prepared["result"].is_object()) << prepared.dump();
  json params = position_params(events, 2, 7);
  params["newName"] = "qmk.7";
  const json renamed = ask(server, "textDocument/rename", params);
  EXPECT_TRUE(renamed["result"].is_object()) << renamed.dump();
  // The open document keeps the URI the editor sent, and is edited once.
  if (renamed["result"].is_object()) {
    EXPECT_TRUE(renamed["result"]["changes"].contains(events)) << renamed.dump();
    // A second entry under the direct path would make an editor apply the same edits to one file
    // twice.
    EXPECT_FALSE(renamed["result"]["changes"].contains("file://" + (base / "real/events/a.txt").generic_string()))
        << renamed.dump();
  }

  const json calls = ask(server, "textDocument/prepareCallHierarchy", position_params(events, 2, 7));
  EXPECT_TRUE(calls["result"].is_array() && calls["result"].size() == 1) << calls.dump();
  // EXPECT does not stop the test, so the size is asked again before the first item is read; a
  // null result has size 0.
  if (calls["result"].size() == 1) {
    EXPECT_EQ(calls["result"][0]["uri"], events);
  }
  const std::string effects = link + "/common/scripted_effects/fx.txt";
  // This file was never opened, so its definition can only come from the scan, found again by a
  // path through the link.
  const json unopened = ask(server, "textDocument/prepareCallHierarchy", position_params(effects, 0, 3));
  EXPECT_TRUE(unopened["result"].is_array() && unopened["result"].size() == 1) << unopened.dump();
  if (unopened["result"].size() == 1) {
    EXPECT_EQ(unopened["result"][0]["name"], "my_effect");
  }
}

TEST_F(E2eDocumentKeys, AnEventEditedOutAndSavedThroughAFolderLinkLeavesTheIndex) {
  LspProcess server({}, base);
  start(server);

  // An event edited out and saved leaves the index.
  const std::string edited = "add_namespace = qmk\ncountry_event = {\n\tid = qmk.1\n}\n";
  server.notify("textDocument/didChange",
                {{"textDocument", {{"uri", events}, {"version", 2}}}, {"contentChanges", {{{"text", edited}}}}});
  // Waits until the change has been validated, so that the save below follows a finished edit.
  diagnostics(server, events);
  // The disk gets the same text before the save is announced, so the file and the text sent with
  // the save agree.
  write_file(base / "real/events/a.txt", edited);
  server.notify("textDocument/didSave", {{"textDocument", {{"uri", events}}}, {"text", edited}});
  diagnostics(server, events);
  const json symbols = ask(server, "workspace/symbol", {{"query", "qmk."}});
  ASSERT_TRUE(symbols["result"].is_array()) << symbols.dump();
  // The quotes in the search match a whole JSON string. Finding qmk.1 as well shows that the file
  // is still indexed and that the list is not merely empty.
  EXPECT_EQ(symbols.dump().find("\"qmk.2\""), std::string::npos) << symbols.dump();
  EXPECT_NE(symbols.dump().find("\"qmk.1\""), std::string::npos) << symbols.dump();
}

TEST_F(E2eDocumentKeys, RequestsNeverReadAnUnopenedFileOutsideTheScanRoots) {
  const fs::path secret = base / "elsewhere/common/scripted_effects/secret.txt";
  ReadProbe probe(secret);
  // Without recorded reads was_read() could prove nothing, so the whole test is skipped.
  if (!probe.works()) GTEST_SKIP() << "this file system does not record reads";
  LspProcess server({}, base);
  start(server);
  // Armed after the scan, so the first check covers the three requests alone.
  probe.arm();
  const std::string uri = "file://" + secret.generic_string();
  for (const char* method : {"textDocument/prepareRename", "textDocument/prepareCallHierarchy"}) {
    const json answer = ask(server, method, position_params(uri, 0, 3));
    EXPECT_TRUE(answer["result"].is_null()) << method << " " << answer.dump();
  }
  json params = position_params(uri, 0, 3);
  params["newName"] = "other_effect";
  EXPECT_TRUE(ask(server, "textDocument/rename", params)["result"].is_null());
  EXPECT_FALSE(probe.was_read());

  // Opened by the editor, its edits count while it is open; closed, the file
  // goes as a scan would leave it: unread.
  server.notify("textDocument/didOpen",
                {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", "x = 1\n"}}}});
  diagnostics(server, uri);
  server.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                           {"contentChanges", {{{"text", "typed_effect = { }\n"}}}}});
  diagnostics(server, uri);
  // Shows that the typed name did enter the index, without which its absence after the close would
  // mean nothing.
  EXPECT_NE(ask(server, "workspace/symbol", {{"query", "typed_effect"}}).dump().find("\"typed_effect\""), std::string::npos);
  // Armed again so that the last check covers the close and the requests after it, apart from the
  // time the document was open.
  probe.arm();
  server.notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
  // A request naming the document runs after its close.
  EXPECT_TRUE(ask(server, "textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}})["result"].is_null());
  EXPECT_EQ(ask(server, "workspace/symbol", {{"query", "typed_effect"}}).dump().find("\"typed_effect\""),
            std::string::npos);
  EXPECT_FALSE(probe.was_read());
}

}  // namespace
}  // namespace qmk::test
