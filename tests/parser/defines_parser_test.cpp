/*
 * Tests reading numeric defines from Lua text and from folders of Lua files. parse_defines adds
 * assignments to a table keyed by dotted path, and find_define looks a value up by category and
 * name. Because the table is passed in and kept, a second parse or a later root overrides earlier
 * values. The file tests cover which files are picked up: root order, ignore patterns, extensions
 * and folder links.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "parser/defines_parser.h"
#include "scanner/define_files.h"
#include "support/paths.h"

namespace qmk {
namespace {

struct LineCase {
  const char* text;
  // The complete expected table, not a sample, since its size is compared too.
  std::vector<std::pair<std::string, double>> stored;
};

class DefinesLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(DefinesLines, StoresNumericAssignments) {
  DefinesTable table;
  parse_defines(GetParam().text, table);
  // Catches entries that should not have been stored; the loop below can only notice missing or
  // wrong ones.
  ASSERT_EQ(table.size(), GetParam().stored.size());
  for (const auto& [key, value] : GetParam().stored) {
    ASSERT_TRUE(table.contains(key)) << key;
    EXPECT_DOUBLE_EQ(table.at(key), value) << key;
  }
}

// A key is made of the names of the open blocks joined by dots, without the outer NDefines: A = 1
// inside NGame becomes NGame.A. A value is stored when all of it is one number, so "1 + 2", a
// quoted date and list items leave no entry. Braces inside comments and strings must not change
// the nesting, and surplus closing braces at the top level are passed over.
INSTANTIATE_TEST_SUITE_P(
    Lines, DefinesLines,
    ::testing::Values(
        LineCase{"MAX_LEVEL = 10, -- comment", {{"MAX_LEVEL", 10}}},
        LineCase{"START_DATE = \"1936.1.1.12\",", {}},
        LineCase{"NGame = {\n}", {}},
        LineCase{"-- X = 1\nX = -1.5", {{"X", -1.5}}},
        LineCase{"NDefines.NAir.COMBAT_DAMAGE_SCALE = 0.2", {{"NAir.COMBAT_DAMAGE_SCALE", 0.2}}},
        LineCase{"X = 5,,", {{"X", 5}}},
        LineCase{"X = 1 + 2", {}},
        LineCase{"X = yes\nY = foo\nZ =", {}},
        LineCase{"X = 1e3\r\nY = +2\r\n", {{"X", 1000}, {"Y", 2}}},
        LineCase{"NDefines = {\nNGame = {\n\tA = 1,\n},\nNAir = {\n\tA = 2,\n},\n}", {{"NGame.A", 1}, {"NAir.A", 2}}},
        LineCase{"NDefines = {\nNGame = {\n\tL = { 1, 2 },\n\tM = {\n\t\t3, 4,\n\t},\n\tA = 1,\n},\n}\nB = 2",
                 {{"NGame.A", 1}, {"B", 2}}},
        LineCase{"NDefines = {\nNGame = {\n\tA = 1, -- a { in a comment\n\tS = \"}\",\n\tB = 2,\n},\n}",
                 {{"NGame.A", 1}, {"NGame.B", 2}}},
        LineCase{"NDefines = {\nNGame = {\n--[[ X = 7\n{ Y = 8 ]]\n\tB = 2,\n},\n}", {{"NGame.B", 2}}},
        LineCase{"NDefines = {\nNGame = {\n\tT = {\n\t\tinner = 4,\n\t},\n},\n}", {{"NGame.T.inner", 4}}},
        LineCase{"\xEF\xBB\xBFNDefines = {\nNGame = {\n\tA = 1,\n},\n}", {{"NGame.A", 1}}},
        LineCase{"}\n}\nA = 1", {{"A", 1}}},
        LineCase{"NDefines = {\nNOps = {\n\tL = {\n\t\t0.5, 50.0, -- for >= 50\n\t},\n\tB = 2, -- x = 3\n},\n}",
                 {{"NOps.B", 2}}}));

TEST(Defines, OverrideReplacesNestedValueAndCategoriesStayApart) {
  DefinesTable table;
  parse_defines("NDefines = {\nNGame = {\n\tMAX_LEVEL = 10,\n},\nNAir = {\n\tMAX_LEVEL = 3,\n},\n}\n", table);
  // The dotted form leads to the same key as the nested block, NGame.MAX_LEVEL, so it replaces 10
  // with 20 and the table stays at two entries. The equally named value in NAir is untouched.
  parse_defines("NDefines.NGame.MAX_LEVEL = 20\n", table);
  EXPECT_EQ(find_define(table, "NGame", "MAX_LEVEL"), 20.0);
  EXPECT_EQ(find_define(table, "NAir", "MAX_LEVEL"), 3.0);
  // A nested value cannot be found by its bare name.
  EXPECT_EQ(find_define(table, "", "MAX_LEVEL"), std::nullopt);
  EXPECT_EQ(table.size(), 2u);
}

TEST(Defines, InfinityAndNanAreNumbers) {
  DefinesTable table;
  parse_defines("A = inf\nB = -Infinity\nC = nan", table);
  EXPECT_TRUE(std::isinf(table.at("A")));
  EXPECT_LT(table.at("B"), 0);
  // NaN differs even from itself, so an equality check could not pass here.
  EXPECT_TRUE(std::isnan(table.at("C")));
}

TEST(DefineFiles, LaterRootWinsAndOnlyLuaFilesCount) {
  const auto dir = test::fixtures_dir() / "defines";
  // The order matters: where two roots define the same key, the one further down the list decides.
  // The two roots in the middle must neither add entries nor stop the walk.
  const std::vector<std::string> roots = {(dir / "game").string(), (dir / "empty_root").string(),
                                          (dir / "missing").string(), (dir / "mod").string()};
  const DefinesTable table = load_defines_task(roots, nullptr);
  EXPECT_EQ(find_define(table, "NGame", "MAX_LEVEL"), 20.0);
  EXPECT_EQ(find_define(table, "NAir", "MAX_LEVEL"), 3.0);
  EXPECT_EQ(find_define(table, "NAir", "COMBAT_DAMAGE_SCALE"), 0.5);
  EXPECT_EQ(find_define(table, "NGame", "SCALE"), 7.5);  // fake.lua.bak is no .lua file
  EXPECT_EQ(find_define(table, "NGraphics", "COUNTRY_COLOR_SATURATION_MODIFIER"), 0.4);
  EXPECT_FALSE(table.contains("MAX_LEVEL"));  // notes.txt is skipped
  EXPECT_EQ(table.size(), 5u);
}

TEST(DefineFiles, IgnorePatternsSkipFoldersAndFiles) {
  const auto folder = test::fixtures_dir() / "defines" / "game" / "common" / "defines";
  const std::string lua[] = {"lua"};
  auto patterns = std::make_shared<IgnorePatternList>();
  // The pattern removes the file holding the NGraphics value, while NGame.SCALE from the same
  // folder survives. The second list below uses a pattern that leaves nothing to read.
  patterns->push_back(std::make_shared<re2::RE2>("extra"));
  DefinesTable table;
  scan_define_files(folder, lua, patterns, table);
  EXPECT_FALSE(table.contains("NGraphics.COUNTRY_COLOR_SATURATION_MODIFIER"));
  EXPECT_TRUE(table.contains("NGame.SCALE"));

  DefinesTable none;
  auto all = std::make_shared<IgnorePatternList>();
  all->push_back(std::make_shared<re2::RE2>("defines"));
  scan_define_files(folder, lua, all, none);
  EXPECT_TRUE(none.empty());
}

TEST(DefineFiles, GameDefinesLoad) {
  QMK_REQUIRE_GAME();
  const std::vector<std::string> roots = {test::game_dir().string()};
  const DefinesTable table = load_defines_task(roots, nullptr);
  // Just a lower bound for the size, while two particular values are checked exactly.
  EXPECT_GT(table.size(), 1000u);
  EXPECT_EQ(find_define(table, "NGraphics", "COUNTRY_COLOR_SATURATION_MODIFIER"), 0.6);
  EXPECT_EQ(find_define(table, "NGame", "LAG_DAYS_FOR_PAUSE"), 25.0);
}

// Which files of a defines folder are read: the extension "lua" exactly, at
// any depth, never behind a folder link.
TEST(DefineFiles, FileNamesThatAreRead) {
  namespace fs = std::filesystem;
  // The process id keeps test processes that run at the same time out of each other's folders.
  // Leftovers under the same name are removed before the folders are created.
  const fs::path folder = fs::temp_directory_path() / ("qmk_defines_" + std::to_string(::getpid()));
  const fs::path outside = folder.string() + "_outside";
  fs::remove_all(folder);
  fs::remove_all(outside);
  fs::create_directories(folder / "a" / "b" / "c");
  fs::create_directories(outside);
  struct Row {
    std::string file;
    bool read;
  };
  // The comparison respects case and looks at the last extension alone, so x.txt.lua is read and
  // x.lua.txt is not. For std::filesystem a file named just ".lua" has no extension.
  const Row rows[] = {
      {"plain.lua", true},       {"a/b/c/deep.lua", true},  {"UPPER.LUA", false}, {"mixed.Lua", false},
      {".lua", false},           {"x.lua.txt", false},      {"x.txt.lua", true},  {"nodot", false},
      // Behind a link out of the folder: never read.
      {"../" + outside.filename().string() + "/linked.lua", false},
  };
  // The link sits inside the scanned folder, so a walk that followed it would reach linked.lua.
  fs::create_directory_symlink(outside, folder / "a" / "link");
  std::size_t n = 0;
  for (const Row& row : rows) {
    // Rows that begin with "../" are written straight into the outside folder, so the link is the
    // sole way from the scanned folder to them.
    const fs::path path = row.file.starts_with("../") ? outside / fs::path(row.file).filename() : folder / row.file;
    // Each file defines a variable named after its row, so V3 in the table would mean that
    // mixed.Lua was read. The temporary stream closes at the end of the statement, which puts the
    // text on disk before the scan.
    std::ofstream(path) << "V" << n++ << " = 1\n";
  }
  DefinesTable table;
  const std::string lua[] = {"lua"};
  scan_define_files(folder, lua, nullptr, table);
  // Restarted so that the numbers match the rows again; both loops must go through them in the
  // same order.
  n = 0;
  for (const Row& row : rows) {
    // Not fatal on a mismatch, so the folders below are still removed.
    EXPECT_EQ(table.contains("V" + std::to_string(n++)), row.read) << row.file;
  }
  fs::remove_all(folder);
  fs::remove_all(outside);
}

}  // namespace
}  // namespace qmk
