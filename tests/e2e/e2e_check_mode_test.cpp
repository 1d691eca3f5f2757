/*
 * Runs the server binary on a single file argument and checks its exit status, standard output and
 * standard error. Most tests build a small folder tree, call run_check with an argument and a
 * working directory, and compare the three results. The two output tests spawn the process
 * themselves, because they need standard output to be a broken pipe or a full device. Across the
 * tests, status 0 means the check finished, with or without findings, 2 that the file could not be
 * read, and 1 that the output could not be written.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/paths.h"

// POSIX leaves this declaration to the program; it is passed on so that the child inherits the
// environment.
extern char** environ;

namespace qmk {
namespace {

namespace fs = std::filesystem;

// The status stays -1 when the process could not be started or did not exit by itself, which no
// expected status equals.
struct CheckRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the server binary in check mode on `arg` from `cwd`; a run that has
// not ended after 20 s is killed and reads as status -1.
CheckRun run_check(const std::string& arg, const fs::path& cwd) {
  // One folder per test process, removed at the end of each call, so calls within a process must
  // not overlap.
  const fs::path dir = fs::temp_directory_path() / ("qmk_check_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string out_path = (dir / "out").string(), err_path = (dir / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Output goes to files instead of pipes: the parent only polls and reads nothing meanwhile, so a
  // child with much output would block on a full pipe.
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The working directory changes in the child alone; relative arguments are resolved there while
  // the test process stays where it is.
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  const std::string binary = test::server_binary().string();
  // posix_spawn takes non-const pointers but leaves the strings unchanged. The list must end with
  // a null pointer.
  std::vector<char*> argv{const_cast<char*>(binary.c_str()), const_cast<char*>(arg.c_str()), nullptr};
  pid_t pid = 0;
  CheckRun run;
  // posix_spawn returns an error number, and 0 for success. On failure the status keeps its -1 and
  // both outputs are empty.
  if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int wstatus = 0;
    // With WNOHANG, waitpid returns 0 as long as the child runs, which leaves room to check the
    // deadline between polls.
    while (waitpid(pid, &wstatus, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        // The second, blocking wait reaps the killed child and fills wstatus, from which the
        // status below becomes -1.
        waitpid(pid, &wstatus, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  // Read only after the child has ended, so the files hold all it wrote.
  run.out = test::read_file(out_path);
  run.err = test::read_file(err_path);
  fs::remove_all(dir);
  return run;
}

// An empty folder of that name (and the process id) in the temporary folder.
fs::path fresh_dir(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / (name + std::to_string(::getpid()));
  // Clears what an earlier run with the same process id may have left behind.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Writes `text` to `file`, making its folders.
void put(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  // Binary mode writes the bytes as given, without newline translation.
  std::ofstream(file, std::ios::binary) << text;
}

// Serves as the working directory of the fixture cases, so that their expected output shows bare
// file names.
fs::path check_dir() { return test::fixtures_dir() / "rules" / "check"; }

// One file to check with its exact expected result. The name becomes the suffix of the test's
// name, so it must be unique and made of letters, digits and underscores.
struct CheckCase {
  std::string name;
  std::string arg;  // relative to the fixture folder
  int status;
  std::string out;
  std::string err;
};

class E2eCheckMode : public ::testing::TestWithParam<CheckCase> {};

TEST_P(E2eCheckMode, OutputAndStatus) {
  const CheckCase& c = GetParam();
  const CheckRun run = run_check(c.arg, check_dir());
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, E2eCheckMode,
    ::testing::Values(
        CheckCase{"clean", "clean.txt", 0, "No diagnostics for clean.txt\n", ""},
        CheckCase{"syntax_only", "syntax.txt", 0,
                  "No diagnostics for syntax.txt\n"
                  "PARSE syntax.txt:5: QMK6004: Malformed number starting with a dot. The engine rejects `.5` "
                  "(\"Malformed token: .5\") \u2014 write it with a leading zero: `0.5`.\n"
                  "PARSE syntax.txt:4: QMK6001: Extra closing brace `}` does not match any open block. The Clausewitz "
                  "engine silently discards it, but consider removing it.\n",
                  ""},
        CheckCase{"findings", "findings.txt", 0,
                  "findings.txt:1:1: 'has_country_flag' is not valid in Global scope. Expected scopes: Country "
                  "[QMK004]\n"
                  "findings.txt:3:2: Duplicate modifier/key 'name' detected in the same scope. The game will ignore "
                  "this value and use the last one. [duplicate_key]\n"
                  "findings.txt:7:2: 'has_country_flag' is not valid in State scope. Expected scopes: Country "
                  "[QMK004]\n",
                  ""},
        CheckCase{"missing_file", "nope.txt", 2, "", "Error reading nope.txt: No such file or directory\n"},
        CheckCase{"not_utf8", "latin1.txt", 2, "", "Error reading latin1.txt: stream did not contain valid UTF-8\n"}),
    [](const auto& info) { return info.param.name; });

TEST(E2eCheckModeSpecialFiles, OnlyRegularFilesUpToTheLimitAreRead) {
  const fs::path root = fs::temp_directory_path() / ("qmk_check_special_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "folder.txt");
  // Opening a pipe that has no writer blocks the reader, so a check that tried to read it would
  // hang until run_check kills it and the status would be -1 instead of 2.
  ASSERT_EQ(::mkfifo((root / "pipe.txt").c_str(), 0600), 0);
  // The link's target decides, not the link: /dev/zero is a device whose content never ends.
  fs::create_symlink("/dev/zero", root / "zero.txt");
  std::ofstream(root / "huge.txt", std::ios::binary) << "a = b\n";
  // (64 << 20) + 1 = 67108865 bytes, one more than the limit. Growing the file this way fills it
  // with zeros without writing them out.
  fs::resize_file(root / "huge.txt", (std::uintmax_t{64} << 20) + 1);
  struct Case {
    const char* arg;
    const char* err;
  };
  const Case cases[] = {
      {"pipe.txt", "Error reading pipe.txt: not a regular file\n"},
      {"zero.txt", "Error reading zero.txt: not a regular file\n"},
      {"folder.txt", "Error reading folder.txt: not a regular file\n"},
      {"huge.txt", "Error reading huge.txt: larger than 64 MiB; not read\n"},
  };
  for (const auto& c : cases) {
    const CheckRun run = run_check(c.arg, root);
    EXPECT_EQ(run.status, 2) << c.arg;
    EXPECT_EQ(run.out, "") << c.arg;
    EXPECT_EQ(run.err, c.err) << c.arg;
  }
  fs::remove_all(root);
}

// The root scope comes from the file's absolute, link-resolved path, however
// it is typed: scripted effects run in their caller's scope, decisions on a
// country, a state's history in none. The path is printed as typed.
TEST(E2eCheckModeRoot, RootScopeFromTheAbsolutePath) {
  const fs::path base = fresh_dir("qmk_check_root_");
  put(base / "mod/descriptor.mod", "name = \"Mod\"\n");
  put(base / "mod/common/scripted_effects/e.txt", "add_ideas = x\n");
  put(base / "mod/common/decisions/d.txt", "has_country_flag = x\n");
  // The same text as in the decisions files, so only the folder can account for the different
  // result.
  put(base / "mod/history/states/s.txt", "has_country_flag = x\n");
  put(base / "lone/common/decisions/d.txt", "has_country_flag = x\n");
  // The link lies outside the mod; its own path says nothing about scripted effects, only its
  // target does.
  fs::create_symlink(base / "mod/common/scripted_effects/e.txt", base / "linked.txt");
  const std::string effects = (base / "mod/common/scripted_effects/e.txt").string();
  struct Case {
    std::string arg;
    const char* cwd;  // below the base folder
    std::string finding;  // after the path; empty for none
  };
  // Line and column count from one here: the finding is on the first character of the file.
  const std::string country_flag = ":1:1: 'has_country_flag' is not valid in Global scope. Expected scopes: Country "
                                   "[QMK004]\n";
  // The first six cases reach one effects file by different spellings. The next three show that
  // decisions count as such with or without a descriptor.mod above them. The last one is the only
  // case with a finding.
  const Case cases[] = {
      {"common/scripted_effects/e.txt", "mod", ""},
      {"./common/scripted_effects/e.txt", "mod", ""},
      {"e.txt", "mod/common/scripted_effects", ""},
      {"../scripted_effects/e.txt", "mod/common/decisions", ""},
      {effects, "mod", ""},
      {"linked.txt", "", ""},
      {"common/decisions/d.txt", "mod", ""},
      {"d.txt", "mod/common/decisions", ""},
      {"d.txt", "lone/common/decisions", ""},
      {"history/states/s.txt", "mod", country_flag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg + " from " + c.cwd);
    const CheckRun run = run_check(c.arg, base / c.cwd);
    EXPECT_EQ(run.status, 0);
    // Both forms of the output start from c.arg, not from the resolved path.
    EXPECT_EQ(run.out, c.finding.empty() ? "No diagnostics for " + c.arg + "\n" : c.arg + c.finding);
    EXPECT_EQ(run.err, "");
  }
  fs::remove_all(base);
}

// The map settings are those of the checked file's mod folder, wherever the
// check runs; beside no mod there are none.
TEST(E2eCheckModeMapConfig, FromTheModOfTheFile) {
  const fs::path base = fresh_dir("qmk_check_map_config_");
  // A decoy: these settings name a table b.txt, and the checks run from here would take the mod's
  // script b.txt for map data if they read the settings of the working directory.
  put(base / "ci/map/default.map", "definitions = \"b.txt\"\n");
  put(base / "mod/descriptor.mod", "name = \"Mod\"\n");
  put(base / "mod/map/default.map", "definitions = \"provinces.txt\"\n");
  put(base / "mod/map/provinces.txt", "1;2;3;4;land;false;plains;1\n");
  put(base / "mod/common/scripted_effects/b.txt", "a = b\n");
  // Names provinces.txt as a table just as the mod does, but there is no descriptor.mod beside it,
  // so the file is still checked as a script.
  put(base / "lone/map/default.map", "definitions = \"provinces.txt\"\n");
  put(base / "lone/map/provinces.txt", "a = b\n");
  // Empty table names name no file.
  put(base / "blank/descriptor.mod", "name = \"Blank\"\n");
  // Were an empty name joined to the map folder, it would point at the folder itself and not at a
  // table. The cases below expect the focus file to stay a script and definition.csv to stay a
  // table.
  put(base / "blank/map/default.map", "definitions = \"\"\nadjacencies = \"\"\n");
  put(base / "blank/common/national_focus/f.txt", "a = b\n");
  put(base / "blank/map/definition.csv", "1;2;3;4;land;false;plains;1\n");
  struct Case {
    std::string file;  // below the base folder
    const char* cwd;   // below the base folder
    bool script;
  };
  const Case cases[] = {
      {"mod/common/scripted_effects/b.txt", "ci", true},
      {"mod/common/scripted_effects/b.txt", "", true},
      {"mod/map/provinces.txt", "ci", false},
      {"mod/map/provinces.txt", "mod", false},
      {"lone/map/provinces.txt", "lone", true},
      {"blank/common/national_focus/f.txt", "", true},
      {"blank/map/definition.csv", "", false},
  };
  for (const Case& c : cases) {
    // The argument is absolute, so the working directory has no part in finding the file and could
    // matter only through the settings read.
    const std::string arg = (base / c.file).string();
    SCOPED_TRACE(arg + " from " + c.cwd);
    const CheckRun run = run_check(arg, base / c.cwd);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.script ? "No diagnostics for " + arg + "\n" : arg + ": not a script file\n");
    EXPECT_EQ(run.err, "");
  }
  fs::remove_all(base);
}

// A reader that has gone (`quillmark file | head`) ends the check quietly,
// with the status of a finished check.
TEST(E2eCheckModeOutput, ClosedOutputEndsQuietly) {
  const fs::path root = fs::temp_directory_path() / ("qmk_check_pipe_" + std::to_string(::getpid()));
  fs::create_directories(root);
  {
    std::ofstream out(root / "many.txt", std::ios::binary);
    // Each line is a closing brace without an open block, so there is plenty to report.
    for (int i = 0; i < 20000; ++i) out << "}\n";
  }
  int fds[2];
  // The read end is closed before the child starts. Were it open in either process, writes would
  // succeed until the pipe was full and then block.
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);  // nobody reads
  const std::string err_path = (root / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child gets the write end as its standard output, then drops the original descriptor, which
  // it no longer needs.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, root.c_str());
  const std::string binary = test::server_binary().string();
  std::string arg = "many.txt";
  std::vector<char*> argv{const_cast<char*>(binary.c_str()), arg.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  int wstatus = 0;
  ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
  // By default a write to a pipe without a reader raises SIGPIPE and kills the process; that would
  // show here as an end by signal.
  EXPECT_TRUE(WIFEXITED(wstatus)) << "ended by signal " << (WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0);
  // WEXITSTATUS has a meaning only for a process that exited by itself.
  if (WIFEXITED(wstatus)) EXPECT_EQ(WEXITSTATUS(wstatus), 0);
  EXPECT_EQ(test::read_file(err_path), "");
  fs::remove_all(root);
}

// Files that validation reads as map data or tables are not checked as
// scripts, however the path is written.
TEST(E2eCheckModeMapData, NamedAsNotAScriptFile) {
  const fs::path root = fs::temp_directory_path() / ("qmk_check_map_" + std::to_string(::getpid()));
  fs::create_directories(root / "map");
  // Semicolon-separated rows, not script: the expected output holds no syntax error for them, just
  // the one line naming the file.
  const std::string rows = "1;arms_factory;3500.00;12.00;2700.00;0.00;0\n2;bunker;1.0;2.0;3.0;0.00;12\n";
  // Seven names in four spellings give 28 runs. There is no descriptor.mod and no default.map
  // here, so the names and the map folder suffice.
  for (const char* name : {"buildings.txt", "unitstacks.txt", "supply_nodes.txt", "railways.txt",
                           "weatherpositions.txt", "definition.csv", "adjacencies.csv"}) {
    std::ofstream(root / "map" / name, std::ios::binary) << rows;
    const std::pair<std::string, fs::path> spellings[] = {
        {std::string("map/") + name, root},
        {name, root / "map"},
        {std::string("../map/") + name, root / "map"},
        {"./" + std::string(name), root / "map"},
    };
    for (const auto& [arg, cwd] : spellings) {
      SCOPED_TRACE(arg + " from " + cwd.string());
      const CheckRun run = run_check(arg, cwd);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.out, arg + ": not a script file\n");
      EXPECT_EQ(run.err, "");
    }
  }
  // A script file of the map folder is still checked.
  std::ofstream(root / "map" / "other.txt", std::ios::binary) << "a = b\n";
  // The folder alone does not make a file map data; a different name in it is checked as usual.
  EXPECT_EQ(run_check("map/other.txt", root).out, "No diagnostics for map/other.txt\n");
  EXPECT_EQ(run_check("other.txt", root / "map").out, "No diagnostics for other.txt\n");
  fs::remove_all(root);
}

// Text files the server reads as prose (directly in a mod folder, outside the
// folders the game reads script from, font licences) are not checked as
// scripts; the same text in a script folder, or beside no mod, is.
TEST(E2eCheckModeProse, TextOutsideTheScriptFoldersIsNotAScriptFile) {
  const fs::path base = fs::temp_directory_path() / ("qmk_check_prose_" + std::to_string(::getpid()));
  fs::remove_all(base);
  // The brace is never closed, so a run that does check this text has a syntax error to report.
  const std::string broken = "Thanks to:\n a = {\n";
  // Hides the function of the same name and gives every file the same text, so results can differ
  // only by path.
  const auto put = [&](const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << broken;
  };
  fs::create_directories(base / "mod");
  // This file is what makes `mod` a mod folder; `lone` gets none.
  std::ofstream(base / "mod" / "descriptor.mod", std::ios::binary) << "name = \"Mod\"\n";
  for (const char* file : {"mod/description.txt", "mod/additional_credits.txt", "mod/tools/readme.txt",
                           "mod/gfx/fonts/sans/OFL.txt", "mod/common/ideas/a.txt", "lone/tools/readme.txt",
                           "mod/tools/README.TXT", "mod/.github/workflows/ci.yml", "lone/.github/ci.yml"})
    put(base / file);
  struct Case {
    const char* arg;
    const char* cwd;  // below the base folder
    bool prose;
  };
  // The same tools/readme.txt is prose in the mod and a script in `lone`, whereas the .yml file is
  // no script in either.
  const Case cases[] = {
      {"description.txt", "mod", true},
      {"additional_credits.txt", "mod", true},
      {"readme.txt", "mod/tools", true},
      {"../tools/readme.txt", "mod/common", true},
      {"gfx/fonts/sans/OFL.txt", "mod", true},
      {"common/ideas/a.txt", "mod", false},
      {"tools/readme.txt", "lone", false},
      // The extension in any letter case; a .yml file outside localisation is none the game reads.
      {"README.TXT", "mod/tools", true},
      {".github/workflows/ci.yml", "mod", true},
      {"ci.yml", "lone/.github", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    const CheckRun run = run_check(c.arg, base / c.cwd);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    if (c.prose) {
      EXPECT_EQ(run.out, std::string(c.arg) + ": not a script file\n");
    } else {
      // Looks only for a syntax error reported under the path as typed; its wording is left open.
      EXPECT_NE(run.out.find("PARSE " + std::string(c.arg) + ":"), std::string::npos) << run.out;
    }
  }
  fs::remove_all(base);
}

// Output that cannot be written (a full device) is reported on standard error
// and ends with status 1; nothing is lost silently.
TEST(E2eCheckModeOutput, AWriteErrorIsReportedWithItsOwnStatus) {
  // The device, on which every write fails with ENOSPC, does not exist on all platforms.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const fs::path root = fs::temp_directory_path() / ("qmk_check_full_" + std::to_string(::getpid()));
  fs::create_directories(root);
  struct Case {
    const char* name;
    std::string text;
  };
  // Two sizes, because a short report may sit in a buffer until the last flush, while a long one
  // can fail in the middle of the writing.
  const Case cases[] = {
      {"one.txt", "a = b\n"},
      {"many.txt", [] {
         std::string text;
         for (int i = 0; i < 20000; ++i) text += "}\n";
         return text;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(root / c.name, std::ios::binary) << c.text;
    const std::string err_path = (root / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The mode is 0 because nothing is created: the device is opened as it is.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, root.c_str());
    const std::string binary = test::server_binary().string();
    std::string arg = c.name;
    std::vector<char*> argv{const_cast<char*>(binary.c_str()), arg.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int wstatus = 0;
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 1);
    // The reason comes from strerror, so the test does not depend on how the C library words it.
    EXPECT_EQ(test::read_file(err_path),
              "Error writing the findings of " + arg + ": " + std::strerror(ENOSPC) + "\n");
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace qmk
