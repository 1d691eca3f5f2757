/*
 * Checks that positions the server reports fit the text an editor shows, for files that start with
 * a byte-order mark and for a file swapped for a link. Each test writes its mod to disk before the
 * server starts, so that the start-up scan indexes it, then opens a caller document and follows
 * names from there into files that stay closed. Answers are gathered into a table of rows and
 * compared at the end, so one wrong answer does not hide the others. Diagnostics arrive unasked
 * between answers, so the fixture stores them by file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "support/lsp_client.h"
#include "support/read_probe.h"

namespace qmk::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kBom = "\xEF\xBB\xBF";

// Lines and characters count from 0 and the end is exclusive: range(0, 0, 0, 9) covers the nine
// letters of my_effect.
json range(int l1, int c1, int l2, int c2) {
  return {{"start", {{"line", l1}, {"character", c1}}}, {"end", {{"line", l2}, {"character", c2}}}};
}

// Keeps the mod in base/mod rather than in base itself, which leaves room beside it for files that
// lie outside the workspace but are still removed with base.
class E2eDiskTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    base = fs::temp_directory_path() / ("qmk_disk_texts_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(base);
    fs::create_directories(base / "mod");
    // Resolved only once the folder exists, and before root is derived, so that the URIs built
    // from root compare equal to those the server answers with even where the temporary folder is
    // itself a link.
    base = fs::canonical(base);
    root = base / "mod";
  }
  void TearDown() override { fs::remove_all(base); }

  std::string uri_of(const std::string& relative) const { return "file://" + root.generic_string() + "/" + relative; }

  void start(LspProcess& server, const json& options = nullptr) {
    // The ASSERT macros return from the enclosing function without a value, so this helper has to
    // be void.
    ASSERT_TRUE(server.initialize(options, "file://" + root.generic_string())) << server.stderr_text();
    ASSERT_TRUE(initialized_and_scanned(server));
  }

  static void open(LspProcess& server, const std::string& uri, const std::string& text) {
    server.notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
  }

  // The diagnostics published for `uri` (the first list met); null when
  // none come. Lists for other files met on the way are kept.
  json diagnostics_of(LspProcess& server, const std::string& uri) {
    // Lists may have arrived while an answer was awaited; these are taken in first, or the loop
    // below could wait for a message that has already passed.
    for (const json& seen : server.seen())
      if (seen.value("method", "") == "textDocument/publishDiagnostics")
        published.try_emplace(seen["params"]["uri"].get<std::string>(), seen["params"]["diagnostics"]);
    while (!published.contains(uri)) {
      // The 20 seconds start again with each message, so this limits the silence between messages
      // and not the whole wait.
      const auto message = server.next_message(std::chrono::seconds(20));
      if (!message) return json();
      if (message->value("method", "") == "textDocument/publishDiagnostics")
        published.try_emplace((*message)["params"]["uri"].get<std::string>(), (*message)["params"]["diagnostics"]);
    }
    return published[uri];
  }

  // The first list of each file, kept for the length of the test: try_emplace leaves an existing
  // entry alone, so a later list for the same file is not seen through diagnostics_of.
  std::map<std::string, json> published;
  fs::path base;
  fs::path root;
};

// A closed file that starts with a byte-order mark: editors show its text
// without the mark, so every answer counts its line 0 from after it.
constexpr const char* kEffect = "my_effect = {\n\tadd_political_power = 1\n}\n";
constexpr const char* kCaller = "add_namespace = a\ncountry_event = {\n\tid = a.1\n\toption = {\n\t\tmy_effect = yes\n\t}\n}\n";

TEST_F(E2eDiskTexts, AnswersFromAMarkedFileCountFromAfterTheMark) {
  write_file(root / "common/scripted_effects/e.txt", kBom + kEffect);
  // A closing brace too many on line 0, which the workspace scan reports.
  write_file(root / "common/scripted_effects/f.txt", kBom + "other_effect = { } }\n");
  write_file(root / "events/a.txt", kCaller);
  LspProcess server({}, root);
  // One row below expects a finding in f.txt, a file that is never opened, so it can come only
  // from a scan of the workspace.
  start(server, {{"workspaceScanEnabled", true}});
  const std::string caller = uri_of("events/a.txt");
  const std::string effect = uri_of("common/scripted_effects/e.txt");
  open(server, caller, kCaller);
  // Waiting for the caller's list makes sure the server has worked on the opened text before
  // requests point into it.
  ASSERT_TRUE(diagnostics_of(server, caller).is_array());

  // Where each answer places the name (or the definition) in e.txt.
  json rename = position_params(caller, 4, 3);
  rename["newName"] = "your_effect";
  const json renamed = ask(server, "textDocument/rename", rename)["result"]["changes"][effect];
  const json defined = ask(server, "textDocument/definition", position_params(caller, 4, 3))["result"];
  json references = position_params(caller, 4, 3);
  // e.txt names my_effect only where it defines it, so without the declaration there would be no
  // reference in that file to compare.
  references["context"] = {{"includeDeclaration", true}};
  json referenced;
  const json all_references = ask(server, "textDocument/references", references)["result"];
  for (const json& location : all_references)
    if (location["uri"] == effect) referenced = location;
  json symbol;
  const json symbols = ask(server, "workspace/symbol", {{"query", "my_effect"}})["result"];
  for (const json& found : symbols)
    if (found["location"]["uri"] == effect) symbol = found["location"];
  const json prepared = ask(server, "textDocument/prepareCallHierarchy", position_params(effect, 0, 0))["result"];
  const json event = ask(server, "textDocument/prepareCallHierarchy", position_params(caller, 1, 0))["result"];
  // The item is sent back as the argument of the outgoing-calls request, so there must be exactly
  // one to take.
  ASSERT_TRUE(event.is_array() && event.size() == 1) << event;
  json callee;
  const json calls = ask(server, "callHierarchy/outgoingCalls", {{"item", event[0]}})["result"];
  for (const json& call : calls)
    if (call["to"]["name"] == "my_effect") callee = call["to"];
  // Stays null when no such finding is published, because looping over a null value runs no turns;
  // the row then fails under its own name.
  json scanned;
  for (const json& d : diagnostics_of(server, uri_of("common/scripted_effects/f.txt")))
    if (d["code"] == "QMK6001") scanned = d["range"];

  // Counting the mark would give 1 to 10 here instead of 0 to 9.
  const json name = range(0, 0, 0, 9);
  const json block = range(0, 0, 2, 1);
  const struct Row {
    const char* answer;
    json got;
    json expected;
  } rows[] = {
      {"rename edit", renamed, json::array({{{"range", name}, {"newText", "your_effect"}}})},
      {"definition", defined, json::array({{{"uri", effect}, {"range", block}}})},
      {"references", referenced, {{"uri", effect}, {"range", name}}},
      {"workspace symbol", symbol, {{"uri", effect}, {"range", block}}},
      {"call hierarchy of the closed file", prepared.is_array() && !prepared.empty() ? prepared[0]["range"] : prepared,
       block},
      {"outgoing call", callee.is_object() ? json{callee["uri"], callee["range"]} : callee, json{effect, block}},
      {"workspace scan finding", scanned, range(0, 19, 0, 20)},
  };
  // EXPECT carries on after a mismatch, so each row is checked and named in its failure.
  for (const Row& row : rows) EXPECT_EQ(row.got, row.expected) << row.answer;
}

// A map file opened with a byte-order mark in its text: findings on line 0
// count the mark as the editor sent it.
TEST_F(E2eDiskTexts, MapFindingsOnLineZeroOfAMarkedOpenText) {
  // Defines provinces 0 and 1 only, which makes 777 unknown while the 1 beside it is accepted.
  write_file(root / "map/definition.csv", "0;0;0;0;land;false;unknown;0\n1;1;1;1;land;false;plains;1\n");
  LspProcess server({}, root);
  start(server);
  // In the first text 777 starts at character 53 and in the second at 44; the mark in front adds
  // one to each, giving 54 and 45.
  const struct Row {
    const char* file;
    const char* text;
    int column;  // of the unknown province on line 0, mark included
  } rows[] = {
      {"map/adjacency_rules.txt", "adjacency_rule = { name = R required_provinces = { 1 777 } }\n", 54},
      {"map/strategicregions/1.txt", "strategic_region = { id = 1 provinces = { 1 777 } }\n", 45},
  };
  for (const Row& row : rows) {
    const std::string uri = uri_of(row.file);
    open(server, uri, kBom + row.text);
    json found;
    for (const json& d : diagnostics_of(server, uri))
      if (d["message"] == "Unknown province ID: 777") found = d["range"];
    EXPECT_EQ(found, range(0, row.column, 0, row.column + 3)) << row.file;
  }
}

// A file replaced by a link after the scan: its target is never read, and
// answers name the link's own path, as if the file had no text.
TEST_F(E2eDiskTexts, AFileReplacedByALinkIsNotReadThroughIt) {
  const std::string b_text = "\n\n\ncountry_event = {\n\tid = b.1\n}\n";
  write_file(root / "events/b.txt", b_text);
  const std::string caller_text = "add_namespace = a\ncountry_event = {\n\tid = a.1\n\toption = { country_event = b.1 }\n}\n";
  write_file(root / "events/a.txt", caller_text);
  // Wide characters on the lines the event's range names: ranges cut to
  // this text would differ from ranges of no text.
  const fs::path secret = base / "outside" / "secret.txt";
  write_file(secret, "\xC3\xA9\xC3\xA9\xC3\xA9\n\xC3\xA9\n\xC3\xA9\n\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n\xC3\xA9\xC3\xA9\n");
  LspProcess server({}, root);
  start(server);
  const std::string caller = uri_of("events/a.txt");
  const std::string linked = uri_of("events/b.txt");
  open(server, caller, caller_text);
  ASSERT_TRUE(diagnostics_of(server, caller).is_array());

  // The swap has to follow start(), which waits for the scan: the index then still holds b.1 from
  // the real file while the path leads elsewhere.
  fs::remove(root / "events/b.txt");
  // The target is relative to the link's own folder: two steps up from mod/events is base.
  fs::create_symlink("../../outside/secret.txt", root / "events/b.txt");
  ReadProbe probe(secret);
  // Where reads cannot be recorded the rest of the test still counts, so only the last check
  // depends on this.
  const bool probing = probe.works();
  // Armed after the swap and before the first request, so that the check at the end speaks for the
  // requests.
  probe.arm();

  json symbol;
  const json symbols = ask(server, "workspace/symbol", {{"query", "b.1"}})["result"];
  for (const json& found : symbols)
    if (found["name"] == "b.1") symbol = found["location"];
  const json defined = ask(server, "textDocument/definition", position_params(caller, 3, 28))["result"];
  const json event = ask(server, "textDocument/prepareCallHierarchy", position_params(caller, 1, 0))["result"];
  ASSERT_TRUE(event.is_array() && event.size() == 1) << event;
  json callee;
  const json calls = ask(server, "callHierarchy/outgoingCalls", {{"item", event[0]}})["result"];
  for (const json& call : calls)
    if (call["to"]["name"] == "b.1") callee = {call["to"]["uri"], call["to"]["range"]};
  const json hover = ask(server, "textDocument/hover", position_params(caller, 3, 28))["result"];
  // A hover without an object is shown as its raw JSON, so the searches below and the failure text
  // have a string either way.
  const std::string shown = hover.is_object() ? hover["contents"]["value"].get<std::string>() : hover.dump();

  // The event's range in bytes, as no text converts it.
  const json event_range = range(3, 0, 5, 1);
  const struct Row {
    const char* answer;
    json got;
    json expected;
  } rows[] = {
      {"workspace symbol", symbol, {{"uri", linked}, {"range", event_range}}},
      {"definition", defined, json::array({{{"uri", linked}, {"range", event_range}}})},
      {"outgoing call", callee, json{linked, event_range}},
      {"hover link names the link", shown.find("](" + linked + ")") != std::string::npos, true},
      {"hover link never names the target", shown.find("secret.txt") == std::string::npos, true},
  };
  for (const Row& row : rows) EXPECT_EQ(row.got, row.expected) << row.answer << "\n" << shown;
  if (probing) EXPECT_FALSE(probe.was_read()) << "the link's target was read";
}

}  // namespace
}  // namespace qmk::test
