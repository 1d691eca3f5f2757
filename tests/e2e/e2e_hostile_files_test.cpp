/*
 * Runs the server against a temporary workspace holding FIFOs, endless devices, a folder loop and
 * an oversized file, and checks that it keeps answering and can still end. The fixture builds a
 * fresh tree for each test and removes it afterwards; the tests open documents over the protocol
 * and wait for their diagnostics before they go on. Between them they check which folder a
 * reference search covers, that opening localisation names backed by FIFOs or a device costs
 * neither the workers nor much memory, and that `exit` works while answers cannot be written.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "support/lsp_client.h"

namespace qmk::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Resident memory of a process in KiB; none when it cannot be read.
std::optional<long> resident_kib(pid_t pid) {
  // The line looks like "VmRSS:   12345 kB": substr(6) drops the label, and stol skips the blanks
  // and stops before the unit.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  return std::nullopt;
}

// A workspace of files that must never be read whole or block a read: FIFOs,
// links to /dev/zero, a folder link back up the tree and a file over the
// read limit.
class E2eHostileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id and test name keep parallel runs and the tests of one run out of each other's
    // folders.
    root = fs::temp_directory_path() / ("qmk_hostile_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(root);
    fs::create_directories(root / "common");
    fs::create_directories(root / "events");
    fs::create_directories(root / "localisation");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // server starts.
    std::ofstream(root / "common" / "a.txt") << "foo = yes\n";
    fifo("events/pipe.txt");
    for (int i = 1; i <= 4; ++i) fifo("localisation/pipe" + std::to_string(i) + "_l_english.yml");
    fs::create_symlink("/dev/zero", root / "common" / "zero.txt");
    fs::create_symlink("/dev/zero", root / "localisation" / "zero_l_english.yml");
    // The link leads from common back to the root, so a walk that follows it meets
    // common/loop/common/loop and so on.
    fs::create_directory_symlink("..", root / "common" / "loop");
    std::ofstream(root / "common" / "huge.txt") << "foo = no\n";
    // One byte over 64 MiB: 67,108,864 + 1. Growing the file by resizing avoids writing that much
    // data. Its "foo = no" would show up as a second reference to foo if the file were searched.
    fs::resize_file(root / "common" / "huge.txt", (std::uintmax_t{64} << 20) + 1);
  }
  void TearDown() override { fs::remove_all(root); }

  void fifo(const std::string& relative) { ASSERT_EQ(::mkfifo((root / relative).c_str(), 0600), 0); }

  void open(LspProcess& server, const std::string& uri, const std::string& text) {
    server.notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
  }

  // Waits until every URI of `uris` had its diagnostics published.
  void await_diagnostics(LspProcess& server, std::set<std::string> uris) {
    // Messages of other kinds are dropped, and the set shrinks as files report. When no further
    // message comes the loop ends, and the check below names one URI that is left.
    while (!uris.empty()) {
      const auto message = server.next_message();
      if (!message) break;
      if ((*message).value("method", "") == "textDocument/publishDiagnostics")
        uris.erase((*message)["params"]["uri"].get<std::string>());
    }
    EXPECT_TRUE(uris.empty()) << "no diagnostics for " << *uris.begin();
  }

  fs::path root;
};

// The two rows set the working folder and the root URI against each other. With "/" and a root
// URI, the search must find foo through the URI; with the workspace as working folder but no URI,
// the answer is null and the oversized file goes unmentioned.
TEST_F(E2eHostileFiles, ReferencesSearchTheWorkspaceOfTheHandshake) {
  struct Case {
    const char* name;
    fs::path working_dir;
    bool root_uri;
    json expected;
  };
  const std::string a = file_uri(root / "common" / "a.txt");
  // The range covers "foo" in "foo = yes", characters 0 up to but not including 3. The position
  // asked for below, character 1, lies inside it.
  const json found = json::array({{{"uri", a},
                                   {"range", {{"start", {{"line", 0}, {"character", 0}}},
                                              {"end", {{"line", 0}, {"character", 3}}}}}}});
  const Case cases[] = {
      // The working folder is the whole file system: it must not be searched.
      {"working folder is /", "/", true, found},
      {"no workspace named", root, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LspProcess server({}, c.working_dir);
    ASSERT_TRUE(server.initialize(nullptr, c.root_uri ? json(file_uri(root)) : json(nullptr)));
    server.notify("initialized", json::object());
    open(server, a, "foo = yes\n");
    await_diagnostics(server, {a});
    const auto answer = server.response(server.request("textDocument/references",
                                                       {{"textDocument", {{"uri", a}}},
                                                        {"position", {{"line", 0}, {"character", 1}}},
                                                        {"context", {{"includeDeclaration", true}}}}));
    ASSERT_TRUE(answer) << "no answer in time";
    EXPECT_EQ((*answer)["result"], c.expected) << answer->dump();
    ASSERT_TRUE(server.response(server.request("shutdown")));
    server.notify("exit");
    EXPECT_EQ(server.wait_exit(), 0);
    // Standard error is read on its own thread: give it a moment.
    auto noted = [&] { return server.stderr_text().find("huge.txt is larger than 64 MiB; not read") != std::string::npos; };
    // Waits at most 100 times 10 ms. In the row without a root URI the note must not come, so that
    // row spends the whole second.
    for (int i = 0; i < 100 && !noted(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(noted(), c.root_uri) << "only a searched file is read";
  }
}

TEST_F(E2eHostileFiles, OpeningLocalisationFilesThatAreNoRegularFiles) {
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root)));
  server.notify("initialized", json::object());
  std::set<std::string> uris;
  // These names exist on disk as four FIFOs and a link to /dev/zero, while the text sent with
  // didOpen is ordinary localisation.
  for (const char* name : {"pipe1", "pipe2", "pipe3", "pipe4", "zero"}) {
    const std::string uri = file_uri(root / "localisation" / (std::string(name) + "_l_english.yml"));
    open(server, uri, "\xEF\xBB\xBFl_english:\n key:0 \"Text\"\n");
    uris.insert(uri);
  }
  await_diagnostics(server, uris);
  // The request workers are free again.
  ASSERT_TRUE(server.response(server.request("shutdown")));
  // Must be read before `exit`, while the process still has an entry under /proc.
  const auto rss = resident_kib(server.pid());
  ASSERT_TRUE(rss);
  // 1024 * 1024 KiB is 1 GiB, a bound that reading /dev/zero without end would soon pass.
  EXPECT_LT(*rss, 1024 * 1024) << "KiB resident";
  server.notify("exit");
  EXPECT_EQ(server.wait_exit(), 0);
}

TEST_F(E2eHostileFiles, ExitEndsTheProcessWhileHandlersAreStuck) {
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize());
  server.notify("initialized", json::object());
  // Every formatting answer holds the whole table (200 KB): with the client
  // not reading, the handlers block writing them.
  const std::string uri = file_uri(root / "common" / "big.csv");
  std::string table;
  while (table.size() < 200'000) table += "a;bb\n";
  // The loop above stops at 40,000 rows of 5 bytes, exactly 200,000 bytes. The diagnostics awaited
  // next show that the server has taken the table in before formatting is asked for.
  open(server, uri, table);
  await_diagnostics(server, {uri});
  for (int i = 0; i < 8; ++i)
    server.request("textDocument/formatting",
                   {{"textDocument", {{"uri", uri}}}, {"options", {{"tabSize", 4}, {"insertSpaces", true}}}});
  server.notify("exit");
  // Exit code 1 is what the protocol sets for an `exit` with no `shutdown` before it. The 5 s
  // limit fails a server that waits for its blocked handlers.
  EXPECT_EQ(server.wait_exit(5s), 1);
}

}  // namespace
}  // namespace qmk::test
