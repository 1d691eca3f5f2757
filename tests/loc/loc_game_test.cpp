/*
 * Runs the parser and both formatters over the real files of a game folder instead of written
 * samples. Files are picked by extension, and the checks do not depend on exact contents: English
 * files yield many entries, formatting twice equals formatting once, and localisation keeps its
 * keys, texts and line count.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "parser/csv_formatter.h"
#include "parser/loc_formatter.h"
#include "parser/loc_parser.h"
#include "support/paths.h"
#include "utils/text_lines.h"

namespace qmk {
namespace {

std::vector<std::filesystem::path> game_files(const std::string& extension) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(test::game_dir())) {
    if (entry.is_regular_file() && entry.path().extension() == extension) files.push_back(entry.path());
  }
  return files;
}

// Keeps just key and text, because formatting may add a version or move a range without any loss.
// The strings are copied since the parsed file is gone after the loop.
std::map<std::string, std::string> entries_of(const std::string& text) {
  std::map<std::string, std::string> out;
  for (const auto& [key, entry] : parse_localisation(text, "").entries) out.emplace(std::string(key.view()), entry.text);
  return out;
}

TEST(LocGame, EnglishFilesParse) {
  QMK_REQUIRE_GAME();
  std::size_t files = 0;
  std::size_t entries = 0;
  for (const auto& path : game_files(".yml")) {
    if (path.filename().string().find("l_english") == std::string::npos) continue;
    const LocFile file = parse_localisation(test::read_file(path), path.string());
    EXPECT_EQ(file.language, "l_english") << path;
    entries += file.entries.size();
    ++files;
  }
  // Floors rather than exact counts; they fail the test if the walk or the parser finds next to
  // nothing.
  EXPECT_GT(files, 100u);
  EXPECT_GT(entries, 10000u);
}

TEST(LocGame, FormattingIsStableAndKeepsEntries) {
  QMK_REQUIRE_GAME();
  for (const bool cosmetic : {false, true}) {
    for (const auto& path : game_files(".yml")) {
      const std::string text = test::read_file(path);
      const std::string once = format_localisation(text, cosmetic);
      EXPECT_EQ(format_localisation(once, cosmetic), once) << path;
      EXPECT_EQ(entries_of(once), entries_of(text)) << path;
      if (once != text) {
        // Formatting can add a byte-order mark, so it is skipped on both sides before lines are
        // counted.
        EXPECT_EQ(split_lines(skip_bom(once)).size(), split_lines(skip_bom(text)).size()) << path;
      }
    }
  }
}

TEST(LocGame, CsvFormattingIsStable) {
  QMK_REQUIRE_GAME();
  const auto files = game_files(".csv");
  EXPECT_FALSE(files.empty());
  for (const auto& path : files) {
    const std::string once = format_csv(test::read_file(path), ';');
    EXPECT_EQ(format_csv(once, ';'), once) << path;
  }
}

}  // namespace
}  // namespace qmk
