/*
 * Drives a headless Neovim as a child process against the project's server and checks what the
 * editor received. Each test finds nvim on PATH, or skips, and builds a scratch folder named after
 * the process id. It then runs a Lua script whose inputs and output paths travel in QMK_
 * environment variables. The script's answer comes back as a JSON file, not through the exit
 * status or standard output. That file, and any other file in the scratch folder a check needs,
 * must be read before the folder is removed; the expectations then work on the copies in memory.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/paths.h"

// POSIX leaves it to the program to declare this variable; run_bounded copies the inherited
// environment from it.
extern char** environ;

namespace qmk::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// Returns the first executable match in PATH order, or none when PATH is unset or has no match.
// The full path matters because run_bounded does no PATH search itself.
std::optional<fs::path> find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::string_view rest(path);
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    // With no colon left, substr(0, npos) takes the whole remainder. For "/usr/bin:/bin" the first
    // pass tries /usr/bin/<name>, drops 9 characters, and the second pass tries /bin/<name> and
    // stops.
    const fs::path candidate = fs::path(std::string(rest.substr(0, colon))) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

// Runs a program with extra environment entries; kills it after `limit`.
// Returns its exit status, or none when it had to be killed.
std::optional<int> run_bounded(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
                               std::chrono::seconds limit) {
  std::vector<std::string> env_strings(extra_env);
  // Inherited entries go after the extra ones and duplicates are kept, so a lookup that takes the
  // first match sees the caller's value, for example for XDG_STATE_HOME.
  for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
  std::vector<char*> envp;
  // These pointers reach into the strings of env_strings, so that vector must be complete before
  // this loop and must outlive the spawn call.
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args(argv);
  std::vector<char*> argp;
  for (auto& s : args) argp.push_back(s.data());
  // Both arrays must end in a null pointer. argv must hold at least the program, since argp[0] is
  // the path that gets executed.
  argp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child reads end of file at once on standard input and its standard output is dropped;
  // standard error stays that of the test, so its messages still show.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // A failed spawn gives none as well, so callers cannot tell it from a timeout.
  if (rc != 0) return std::nullopt;

  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    // WNOHANG makes waitpid return 0 while the child still runs. A child ended by a signal gives
    // -1, which is still a value: the callers' ASSERT_TRUE(status) asks only whether nvim ended in
    // time, not whether it exited with 0.
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(20ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  // The blocking waitpid after SIGKILL has reaped the child, so no zombie remains.
  return std::nullopt;
}

// A finding without the "unclosed" key counts as false, and an empty stage gives false.
bool any_unclosed(const json& stage) {
  for (const auto& d : stage)
    if (d.value("unclosed", false)) return true;
  return false;
}

TEST(E2eNeovim, BuiltInClientSeesTheUnclosedBlockFindingComeAndGo) {
  const auto nvim = find_on_path("nvim");
  if (!nvim) GTEST_SKIP() << "nvim is not installed";

  const fs::path work = fs::temp_directory_path() / ("qmk_nvim_" + std::to_string(::getpid()));
  fs::create_directories(work);
  const fs::path out = work / "diagnostics.json";
  const fs::path init = source_dir() / "tests" / "e2e" / "nvim" / "init.lua";
  // A script folder of a mod (the folder above it) holds the fixture.
  const fs::path file = work / "mod" / "common" / "unclosed_block.txt";
  fs::create_directories(file.parent_path());
  // The folder is not emptied first here, so overwriting keeps a leftover copy from making
  // copy_file throw.
  fs::copy_file(fixtures_dir() / "documents" / "unclosed_block.txt", file, fs::copy_options::overwrite_existing);

  // The XDG folders point into the scratch folder, which keeps Neovim's state, data and cache away
  // from the user's own.
  const auto status = run_bounded({nvim->string(), "--headless", "--clean", "-u", init.string()},
                                  {"QMK_SERVER=" + server_binary().string(), "QMK_OUT=" + out.string(),
                                   "QMK_FILE=" + file.string(), "QMK_WAIT_MS=10000", "XDG_STATE_HOME=" + work.string(),
                                   "XDG_DATA_HOME=" + work.string(), "XDG_CACHE_HOME=" + work.string()},
                                  30s);
  ASSERT_TRUE(status) << "nvim did not finish within 30 s";

  std::string text;
  // `text` is declared outside because the macro runs its statement in a scope of its own.
  ASSERT_NO_THROW(text = read_file(out)) << "nvim wrote no result";
  const json result = json::parse(text);
  fs::remove_all(work);

  // Checked before the other keys: `result` is const, and operator[] on a const json needs the key
  // to exist.
  ASSERT_FALSE(result.contains("error")) << result;
  EXPECT_TRUE(result["opened"].get<bool>()) << result;
  // Without at least one such finding the loop below would check nothing and still pass.
  ASSERT_TRUE(any_unclosed(result["stages"]["open"])) << result;
  for (const auto& d : result["stages"]["open"]) {
    if (!d["unclosed"].get<bool>()) continue;
    // lnum counts from zero, so 2 is the third line of the fixture.
    EXPECT_EQ(d["lnum"], 2) << d;
    EXPECT_EQ(d["col"], 0) << d;
  }
  EXPECT_TRUE(result["cleared"].get<bool>()) << result;
  EXPECT_FALSE(any_unclosed(result["stages"]["closed"])) << result;
}

// What scripts/run-example shows, with a made-up game: Neovim, set up by the
// project's configuration, opens a file of the example mod (its folder found
// from descriptor.mod) and receives the file's findings, a hover and, after
// the start-up scan, a definition that lands in the game.
TEST(E2eNeovim, ExampleModShowsFindingsHoverAndADefinitionInTheGame) {
  const auto nvim = find_on_path("nvim");
  if (!nvim) GTEST_SKIP() << "nvim is not installed";

  const fs::path work = fs::temp_directory_path() / ("qmk_nvim_example_" + std::to_string(::getpid()));
  fs::remove_all(work);
  const fs::path game = work / "game";
  fs::create_directories(game / "common/buildings");
  // The temporary stream is closed at the end of this statement, so the file is complete on disk
  // before nvim starts.
  std::ofstream(game / "common/buildings/00_buildings.txt")
      << "buildings = {\n\tcoastal_bunker = {\n\t\tbase_cost = 500\n\t}\n}\n";
  const fs::path out = work / "example.json";
  const fs::path report = work / "report.txt";
  const fs::path file = source_dir() / "examples/mod/common/decisions/example_findings.txt";
  const fs::path driver = source_dir() / "scripts" / "run-example.lua";

  const auto status = run_bounded(
      {nvim->string(), "--headless", "--clean", "-u", driver.string()},
      {"QMK_SERVER=" + server_binary().string(), "QMK_OUT=" + out.string(), "QMK_REPORT=" + report.string(),
       "QMK_FILE=" + file.string(), "QMK_GAME=" + game.string(), "QMK_HOVER=add_building_construction",
       "QMK_DEFINITION=coastal_bunker", "QMK_WAIT_MS=20000", "XDG_STATE_HOME=" + work.string(),
       "XDG_DATA_HOME=" + work.string(), "XDG_CACHE_HOME=" + work.string()},
      60s);
  ASSERT_TRUE(status) << "nvim did not finish within 60 s";

  std::string text;
  ASSERT_NO_THROW(text = read_file(out)) << "nvim wrote no result";
  const json result = json::parse(text);
  std::string shown;
  ASSERT_NO_THROW(shown = read_file(report)) << "nvim wrote no report";
  // canonical() needs the file to exist, so this must run before the folder is removed. It also
  // resolves symbolic links in the temporary path, so the URI is compared in its resolved form.
  const std::string want = "file://" + fs::canonical(game / "common/buildings/00_buildings.txt").string();
  fs::remove_all(work);

  ASSERT_FALSE(result.contains("error")) << result;
  EXPECT_TRUE(result["scanned"].get<bool>()) << result;
  EXPECT_TRUE(result["ready"].get<bool>()) << result;
  // The two mistakes the example is written with (lines 12 and 21).
  std::vector<std::pair<int, std::string>> found;
  for (const auto& d : result["diagnostics"]) found.emplace_back(d["lnum"].get<int>(), d["code"].get<std::string>());
  // Searching the list lets the findings come in any order and allows others beside these two.
  EXPECT_NE(std::find(found.begin(), found.end(), std::pair<int, std::string>(11, "QMK004")), found.end()) << result;
  EXPECT_NE(std::find(found.begin(), found.end(), std::pair<int, std::string>(20, "duplicate_key")), found.end())
      << result;
  ASSERT_TRUE(result.contains("hover")) << result;
  EXPECT_NE(result["hover"]["text"].get<std::string>().find("Effect: add_building_construction"), std::string::npos)
      << result;
  ASSERT_TRUE(result.contains("definition")) << result;
  EXPECT_EQ(result["definition"]["uri"], want) << result;
  // Counted from zero: coastal_bunker stands on the second line of the game file written above.
  EXPECT_EQ(result["definition"]["target_line"], 1) << result;
  EXPECT_NE(shown.find("Diagnostics received"), std::string::npos) << shown;
}

// A rename applied by Neovim to a closed file that starts with a byte-order
// mark: Neovim keeps the mark apart from the text it edits, so the name must
// be found where that text has it.
TEST(E2eNeovim, RenameAppliedToAClosedFileWithAByteOrderMark) {
  const auto nvim = find_on_path("nvim");
  if (!nvim) GTEST_SKIP() << "nvim is not installed";

  const fs::path work = fs::temp_directory_path() / ("qmk_nvim_rename_" + std::to_string(::getpid()));
  fs::remove_all(work);
  const fs::path mod = work / "mod";
  fs::create_directories(mod / "common/scripted_effects");
  fs::create_directories(mod / "events");
  const std::string bom = "\xEF\xBB\xBF";
  // Only this file starts with the mark. The file handed over in QMK_FILE is the caller,
  // events/a.txt, which has none.
  std::ofstream(mod / "common/scripted_effects/e.txt", std::ios::binary)
      << bom << "my_effect = {\n\tadd_political_power = 1\n}\n";
  std::ofstream(mod / "events/a.txt", std::ios::binary)
      << "add_namespace = a\ncountry_event = {\n\tid = a.1\n\toption = {\n\t\tmy_effect = yes\n\t}\n}\n";
  const fs::path out = work / "rename.json";
  const fs::path driver = source_dir() / "tests" / "e2e" / "nvim" / "rename.lua";

  const auto status = run_bounded(
      {nvim->string(), "--headless", "--clean", "-u", driver.string()},
      {"QMK_SERVER=" + server_binary().string(), "QMK_OUT=" + out.string(), "QMK_ROOT=" + mod.string(),
       "QMK_FILE=" + (mod / "events/a.txt").string(), "QMK_WORD=my_effect", "QMK_NEW_NAME=your_effect",
       "QMK_WAIT_MS=15000", "XDG_STATE_HOME=" + work.string(), "XDG_DATA_HOME=" + work.string(),
       "XDG_CACHE_HOME=" + work.string()},
      60s);
  ASSERT_TRUE(status) << "nvim did not finish within 60 s";

  std::string text;
  ASSERT_NO_THROW(text = read_file(out)) << "nvim wrote no result";
  const json result = json::parse(text);
  const std::string effect = read_file(mod / "common/scripted_effects/e.txt");
  const std::string caller = read_file(mod / "events/a.txt");
  fs::remove_all(work);

  ASSERT_FALSE(result.contains("error")) << result;
  EXPECT_TRUE(result["ready"].get<bool>()) << result;
  ASSERT_TRUE(result["renamed"].get<bool>()) << result;
  // The whole text is compared, so a lost or doubled mark fails, and so does an edit shifted by
  // the mark's 3 bytes.
  EXPECT_EQ(effect, bom + "your_effect = {\n\tadd_political_power = 1\n}\n");
  // The tabs and the line end in the search text show that the 9-character name was replaced
  // exactly, with the rest of its line intact.
  EXPECT_NE(caller.find("\t\tyour_effect = yes\n"), std::string::npos) << caller;
}

}  // namespace
}  // namespace qmk::test
