// Check mode over every script file of the game. The game's own files are
// correct, so every finding printed here is a false positive to explain; the
// counts per code go to the test log.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/check_mode.h"
#include "support/paths.h"

namespace qmk {
namespace {

struct Captured {
  int status = 0;
  std::string out;
  std::string err;
};

std::string drain(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  std::fclose(file);
  return text;
}

Captured check(const std::string& path) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Captured c;
  c.status = run_cli_check(path, out, err);
  c.out = drain(out);
  c.err = drain(err);
  return c;
}

// The code between the last "[" and "]" of a finding line; empty for other lines.
std::string_view finding_code(std::string_view line) {
  if (line.starts_with("PARSE ") || line.starts_with("No diagnostics for ") || !line.ends_with("]")) return {};
  const std::size_t open = line.rfind('[');
  if (open == std::string_view::npos) return {};
  return line.substr(open + 1, line.size() - open - 2);
}

// Folders whose files the scope check walks in the scopes the game runs them in.
constexpr std::string_view kScopeCleanFolders[] = {"/history/states/", "/map/strategicregions/"};

// The game's script folders, and how many scope findings on them the check may
// still give (each one of a handful of known causes).
constexpr std::string_view kScriptFolders[] = {"/common/", "/events/", "/history/"};
constexpr std::size_t kScopeFindingsAllowed = 200;

TEST(CheckModeGame, EveryScriptFileIsCheckedWithExitStatusZero) {
  QMK_REQUIRE_GAME();
  std::map<std::string, std::size_t, std::less<>> per_code;
  std::map<std::string, std::string, std::less<>> first_example;
  std::size_t files = 0;
  std::size_t parse_lines = 0;
  std::size_t scope_findings = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(test::game_dir())) {
    if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
    ++files;
    const std::string path = entry.path().string();
    const Captured c = check(path);
    ASSERT_EQ(c.status, 0) << path << "\n" << c.err;
    EXPECT_TRUE(c.err.empty()) << path << "\n" << c.err;
    std::string_view rest = c.out;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      const std::string_view line = rest.substr(0, end);
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
      if (line.starts_with("PARSE ")) ++parse_lines;
      const std::string_view code = finding_code(line);
      if (code.empty()) continue;
      if (code == "QMK004") {
        for (std::string_view folder : kScopeCleanFolders)
          EXPECT_EQ(path.find(folder), std::string::npos) << line;
        for (std::string_view folder : kScriptFolders)
          if (path.find(folder) != std::string::npos) ++scope_findings;
      }
      auto [it, added] = per_code.try_emplace(std::string(code), 0);
      ++it->second;
      if (added) first_example.emplace(std::string(code), std::string(line));
    }
  }
  ASSERT_GT(files, 1000u);
  EXPECT_LE(scope_findings, kScopeFindingsAllowed);
  std::printf("check mode over %zu game files: %zu syntax lines\n", files, parse_lines);
  for (const auto& [code, count] : per_code)
    std::printf("  %-14s %6zu  e.g. %s\n", code.c_str(), count, first_example[code].c_str());
}

}  // namespace
}  // namespace qmk
