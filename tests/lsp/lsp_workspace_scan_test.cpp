/*
 * Tests the workspace diagnostic scan, from its small helpers up to whole runs against a temporary
 * tree. A run collects files, reads them, validates them on a pool and then publishes lists and
 * log lines, which the harness sink records for the tests to inspect. The backend remembers which
 * files have a published list, so a later scan or a clear can send an empty one; several tests
 * therefore run two or more scans on one backend in a set order. The last tests drive the scan
 * through settings and start and stop calls, using the workspace_scan.running mutex to fix the
 * order of events.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lsp/lsp_documents_harness.h"
#include "lsp/settings_change.h"
#include "lsp/workspace_diagnostic_scan.h"
#include "lsp/workspace_scan_runs.h"
#include "support/temp_tree.h"

namespace qmk {
namespace {

using namespace std::chrono_literals;
using test::BackendHarness;
using test::TempTree;

TEST(LspWorkspaceScan, LineCounts) {
  // A final line break ends a line without opening another, so "a\nb\n" has 2 lines just like
  // "a\nb", and empty text has 0. CRLF counts as a single break.
  const std::pair<const char*, std::uint64_t> cases[] = {
      {"", 0}, {"a", 1}, {"a\n", 1}, {"a\nb", 2}, {"a\nb\n", 2}, {"\n", 1}, {"\n\n", 2}, {"a\r\nb", 2},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(count_text_lines(text), want) << '"' << text << '"';
}

TEST(LspWorkspaceScan, SlownessStartsPastFiftyMilliseconds) {
  // The bound is exclusive: exactly 50 ms is still fast, and one nanosecond more is slow.
  EXPECT_FALSE(is_slow_file(50ms));
  EXPECT_TRUE(is_slow_file(50ms + 1ns));
  EXPECT_TRUE(is_slow_file(1s));
  EXPECT_FALSE(is_slow_file(0ns));
}

TEST(LspWorkspaceScan, FileNamesKeepTheirEncoding) {
  // The name is what follows the last slash, with percent escapes left undecoded; text without a
  // slash is returned whole.
  EXPECT_EQ(uri_file_name("file:///a/b%20c.txt"), "b%20c.txt");
  EXPECT_EQ(uri_file_name("plain"), "plain");
}

TEST(LspWorkspaceScan, TenSlowestLongestFirstTiesInOrder) {
  // Times are 100 ms for f0 and f1, then 62 ms for f2 up to 71 ms for f11. Sorted, the list runs
  // f0, f1, f11, f10 and so on down to f4 in tenth place, which drops f3 and f2.
  std::vector<FileScanResult> results;
  for (int i = 0; i < 12; ++i) {
    FileScanResult r;
    r.uri = "f" + std::to_string(i);
    // f0 and f1 tie as the slowest; the rest grow.
    r.slow = SlowFileEntry{r.uri, 1, std::chrono::milliseconds(i < 2 ? 100 : 60 + i)};
    results.push_back(r);
  }
  // A result without a slow entry has to be passed over.
  results.push_back(FileScanResult{"fast", {}, std::nullopt});
  const auto slow = slowest_files(results);
  ASSERT_EQ(slow.size(), 10u);
  EXPECT_EQ(slow[0].name, "f0");
  EXPECT_EQ(slow[1].name, "f1");
  EXPECT_EQ(slow[2].name, "f11");
  EXPECT_EQ(slow[9].name, "f4");
}

std::vector<Diagnostic> one_finding(const ValidationContext&, std::string_view uri, std::string_view text) {
  Diagnostic d;
  d.message = std::string(text.substr(0, text.find('\n')));
  return text.starts_with("bad") ? std::vector<Diagnostic>{d} : std::vector<Diagnostic>{};
}

std::vector<Diagnostic> fails_on_boom(const ValidationContext& c, std::string_view uri, std::string_view text) {
  if (text.starts_with("boom")) throw std::runtime_error("exploded");
  return one_finding(c, uri, text);
}

TEST(LspWorkspaceScan, AFailureInOneFileDiscardsEveryResult) {
  BackendHarness h;
  ValidationContext context{};
  std::vector<WorkspaceFileText> files = {{"bad 1", "file:///a"}, {"boom", "file:///b"}, {"bad 2", "file:///c"}};
  // The throw in the second file turns the whole result into the exception's text, even though the
  // first file already had a finding. With that file mended, the same call returns one result per
  // file in input order, including the file that has no findings.
  const auto failed = validate_workspace_files(context, files, fails_on_boom);
  ASSERT_TRUE(std::holds_alternative<std::string>(failed));
  EXPECT_EQ(std::get<std::string>(failed), "exploded");
  files[1].text = "fine";
  const auto ok = validate_workspace_files(context, files, fails_on_boom);
  ASSERT_TRUE(std::holds_alternative<std::vector<FileScanResult>>(ok));
  const auto& results = std::get<std::vector<FileScanResult>>(ok);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].uri, "file:///a");
  EXPECT_EQ(results[2].diagnostics.at(0).message, "bad 2");
  EXPECT_TRUE(results[1].diagnostics.empty());
}

class LspWorkspaceScanRun : public ::testing::Test {
 protected:
  std::vector<std::string> log_lines() {
    std::vector<std::string> out;
    for (const Json& p : h.sink.params_of("window/logMessage")) out.push_back(p["message"]);
    return out;
  }
  // Returns the messages of the whole test so far, not those of the latest scan, so the tests
  // compare running totals.
  std::vector<Json> published() { return h.sink.params_of("textDocument/publishDiagnostics"); }
  std::string uri(const std::string& relative) { return "file://" + tree.key() + "/" + relative; }

  TempTree tree;
  BackendHarness h;
};

TEST_F(LspWorkspaceScanRun, PublishesFilesWithFindingsAndCountsWhatWasRead) {
  tree.write("common/a.txt", "bad a\n");
  tree.write("common/b.txt", "fine\n");
  tree.write("localisation/c_l_english.yml", "bad c\n");
  tree.write("common/d.txt", "bad \xff\n");  // not UTF-8
  tree.write(".git/e.txt", "bad e\n");
  tree.write("common/f.lua", "bad f\n");
  // Of the six files, the one under .git and the .lua file are not collected, leaving 4. The file
  // that is not UTF-8 is then dropped on reading, leaving 3 scanned, and two of those have
  // findings.
  run_workspace_diagnostic_scan(h.backend, tree.key(), one_finding);

  const auto lines = log_lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Starting workspace diagnostic scan in: " + tree.key());
  EXPECT_EQ(lines[1], "Workspace scan collecting 4 files...");
  EXPECT_TRUE(lines.back().starts_with("Workspace scan complete. Scanned 3 files with 2 diagnostics in ")) << lines.back();
  // A set, so the test does not depend on the order of publication. The file without findings gets
  // no message at all.
  std::set<std::string> uris;
  for (const Json& p : published()) uris.insert(p["uri"]);
  EXPECT_EQ(uris, (std::set<std::string>{uri("common/a.txt"), uri("localisation/c_l_english.yml")}));
}

TEST_F(LspWorkspaceScanRun, SkipsOpenDocumentsAndClearsFixedFiles) {
  tree.write("common/a.txt", "bad a\n");
  tree.write("common/open.txt", "bad open\n");
  // The file on disk has a finding, but a document open in the editor is left out of the scan.
  h.backend.documents->insert(uri("common/open.txt"), std::string("fine\n"));
  run_workspace_diagnostic_scan(h.backend, tree.key(), one_finding);
  ASSERT_EQ(published().size(), 1u);
  EXPECT_EQ(published()[0]["uri"], uri("common/a.txt"));

  // The earlier scan published a list for this file, so the next one must send an empty list to
  // remove it from the client.
  tree.write("common/a.txt", "fine\n");
  run_workspace_diagnostic_scan(h.backend, tree.key(), one_finding);
  ASSERT_EQ(published().size(), 2u);
  EXPECT_EQ(published()[1]["uri"], uri("common/a.txt"));
  EXPECT_TRUE(published()[1]["diagnostics"].empty());

  // Nothing left to clear: nothing more is sent.
  run_workspace_diagnostic_scan(h.backend, tree.key(), one_finding);
  EXPECT_EQ(published().size(), 2u);
}

TEST_F(LspWorkspaceScanRun, EarlyEnds) {
  struct Case {
    const char* label;
    std::vector<std::pair<const char*, const char*>> files;
    const char* last_line;
  };
  const Case cases[] = {
      {"nothing to scan", {{"a.lua", "x"}}, "Workspace scan complete. No files found."},
      {"nothing readable", {{"a.txt", "\xff"}}, "Workspace scan complete. No readable files."},
  };
  for (const Case& c : cases) {
    // Each case has its own tree and backend, so files and log lines do not carry over from the
    // one before.
    TempTree t;
    BackendHarness run;
    for (const auto& [name, text] : c.files) t.write(name, text);
    run_workspace_diagnostic_scan(run.backend, t.key(), one_finding);
    const auto lines = run.sink.params_of("window/logMessage");
    ASSERT_FALSE(lines.empty()) << c.label;
    EXPECT_EQ(lines.back()["message"], c.last_line) << c.label;
  }
}

TEST_F(LspWorkspaceScanRun, AValidationFailurePublishesNothing) {
  tree.write("a.txt", "bad a\n");
  tree.write("b.txt", "boom\n");
  run_workspace_diagnostic_scan(h.backend, tree.key(), fails_on_boom);
  EXPECT_TRUE(published().empty());
  const auto lines = h.sink.params_of("window/logMessage");
  EXPECT_EQ(lines.back()["message"], "Workspace scan failed during validation: exploded");
  // Type 1 is the error level of the protocol's message types.
  EXPECT_EQ(lines.back()["type"], 1);
}

TEST_F(LspWorkspaceScanRun, ManyFilesAreAllPublished) {
  h.backend.timings.publication_pause = 0ns;
  // One finding per file makes both totals 250, so a lost or repeated publication changes the
  // count.
  for (int i = 0; i < 250; ++i) tree.write("f" + std::to_string(i) + ".txt", "bad\n");
  run_workspace_diagnostic_scan(h.backend, tree.key(), one_finding);
  EXPECT_EQ(published().size(), 250u);
  EXPECT_TRUE(log_lines().back().starts_with("Workspace scan complete. Scanned 250 files with 250 diagnostics"));
}

// Stopped while validating: no file after the stop is begun, nothing is
// published, and what an earlier scan published stays recorded, so that
// switching the scan off clears it (an open document's list is its own).
std::stop_source* validation_stop = nullptr;

// Atomic because files are validated on several pool threads at once.
std::atomic<int> begun_after_stop{0};

std::vector<Diagnostic> stops_the_scan(const ValidationContext& c, std::string_view uri, std::string_view text) {
  // Tested before the request below, so the file that asks for the stop does not count itself.
  if (validation_stop->stop_requested()) ++begun_after_stop;
  if (text.starts_with("stop")) validation_stop->request_stop();
  return one_finding(c, uri, text);
}

TEST_F(LspWorkspaceScanRun, AStoppedScanPublishesNothingAndKeepsItsRecord) {
  tree.write("common/a.txt", "bad a\n");
  tree.write("common/open.txt", "bad open\n");
  // Puts two lists on record while neither file is open. The stopped scan must leave that record
  // as it is.
  run_workspace_diagnostic_scan(h.backend, tree.key(), one_finding);
  ASSERT_EQ(published().size(), 2u);

  // A single file asks for the stop; the other 199 would each have a finding to publish if the
  // scan carried on.
  for (int i = 0; i < 200; ++i) tree.write("more/f" + std::to_string(i) + ".txt", i == 0 ? "stop\n" : "bad\n");
  std::stop_source stop;
  validation_stop = &stop;
  begun_after_stop = 0;
  run_workspace_diagnostic_scan(h.backend, tree.key(), stops_the_scan, stop.get_token());
  EXPECT_EQ(published().size(), 2u) << "nothing published after the stop";
  // A pool thread that had passed its stop test when the stop came begins
  // that one file; no thread begins another. (How many files the threads had
  // begun before the stop depends on how the pool cut the list.)
  EXPECT_LE(begun_after_stop.load(), static_cast<int>(std::max(4u, std::thread::hardware_concurrency())));

  // A scan stopped before it begins sends nothing at all.
  const std::size_t sent = h.sink.messages().size();
  run_workspace_diagnostic_scan(h.backend, tree.key(), one_finding, stop.get_token());
  EXPECT_EQ(h.sink.messages().size(), sent);

  // Both files are on record, but one is now open, so the clear sends an empty list just for
  // a.txt: 2 messages become 3. The record is then spent, and a second clear sends nothing.
  h.backend.documents->insert(uri("common/open.txt"), std::string("fine\n"));
  clear_workspace_scan_lists(h.backend);
  const auto all = published();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2]["uri"], uri("common/a.txt"));
  EXPECT_TRUE(all[2]["diagnostics"].empty());
  clear_workspace_scan_lists(h.backend);
  EXPECT_EQ(published().size(), 3u) << "cleared once";
}

// A settings change that starts the scan returns at once: the scan runs on
// the blocking pool, never on the request worker, even while an earlier scan
// still holds its turn. Switching the scan off then clears its lists.
TEST_F(LspWorkspaceScanRun, ASettingsChangeLeavesTheScanToTheBlockingPool) {
  tree.write("common/a.txt", "a = {\n");
  h.backend.config->set_workspace_root(tree.key());
  auto scan = [](bool on) {
    return Json{{"settings", {{"hoi4", {{"validator", {{"workspaceScan", {{"enabled", on}}}}}}}}}};
  };
  // Polls for up to 500 times 10 ms, about 5 seconds, then asks once more so that the returned
  // value reflects the final state.
  auto until = [&](auto done) {
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(10ms);
    return done();
  };
  // Plays the part of an earlier scan that has not finished. It is taken before the settings
  // change starts, so the new scan cannot get its turn yet.
  std::unique_lock earlier(h.backend.workspace_scan.running);
  // Runs on its own thread so that a handler that blocks shows up as a timeout instead of hanging
  // the test.
  auto change = std::async(std::launch::async, [&] { did_change_configuration(h.backend, scan(true)); });
  const bool returned = change.wait_for(5s) == std::future_status::ready;
  // Released before the result is checked. A future from std::async waits in its destructor, so
  // leaving the test with the lock still held could hang on a handler waiting for it.
  earlier.unlock();
  change.wait();
  EXPECT_TRUE(returned) << "the handler waited for the scan";
  ASSERT_TRUE(until([&] {
    const auto lines = log_lines();
    return !lines.empty() && lines.back().starts_with("Workspace scan complete.");
  }));
  ASSERT_EQ(published().size(), 1u);
  EXPECT_FALSE(published()[0]["diagnostics"].empty());

  did_change_configuration(h.backend, scan(false));
  // The clear is awaited by polling as well, since it need not have happened when the handler
  // returns.
  ASSERT_TRUE(until([&] { return published().size() == 2u; }));
  EXPECT_EQ(published()[1]["uri"], uri("common/a.txt"));
  EXPECT_TRUE(published()[1]["diagnostics"].empty());
}

// Switched off and on again while a scan still holds its turn: the stop's
// clear comes to nothing, whichever of it and the new scan runs first, so no
// empty list is sent for a file that still has findings.
TEST_F(LspWorkspaceScanRun, AScanStartedAfterAStopKeepsItsLists) {
  tree.write("common/a.txt", "a = {\n");
  h.backend.config->set_workspace_root(tree.key());
  run_workspace_diagnostic_scan(h.backend, tree.key());
  ASSERT_EQ(published().size(), 1u);
  {
    // Held until the closing brace, so the clear from the stop and the newly started scan are both
    // pending when the turn becomes free.
    std::unique_lock running(h.backend.workspace_scan.running);
    stop_workspace_scan(h.backend);
    // Time for the clear to reach its wait for the running scan's turn.
    std::this_thread::sleep_for(200ms);
    start_workspace_scan(h.backend);
  }
  // Both background tasks must have finished before the lists are counted, or a late empty list
  // would go unnoticed.
  h.backend.deferred.wait_idle();
  const auto lists = published();
  // One list from the first scan and one from the restarted scan. A clear that took effect would
  // add an empty list.
  ASSERT_EQ(lists.size(), 2u) << Json(lists).dump();
  EXPECT_EQ(lists[1]["uri"], uri("common/a.txt"));
  EXPECT_FALSE(lists[1]["diagnostics"].empty());
}

}  // namespace
}  // namespace qmk
