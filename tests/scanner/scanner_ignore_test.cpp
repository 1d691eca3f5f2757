/*
 * Checks which paths the scanner skips, first by the built-in rules alone and then together with a
 * list of regular expressions. The built-in rules apply whether or not a list is given, so a null
 * list still leaves some paths ignored.
 */
#include <gtest/gtest.h>

#include <memory>

#include "scanner/ignore.h"

namespace qmk {
namespace {

struct BuiltinCase {
  const char* path;
  bool ignored;
};

class BuiltinIgnored : public ::testing::TestWithParam<BuiltinCase> {};

TEST_P(BuiltinIgnored, FileNamesAndFonts) { EXPECT_EQ(is_builtin_ignored(GetParam().path), GetParam().ignored); }

// File names match whole and by case: "Fake.txt" and "fake.txt.bak" are kept. The font rule
// ignores case and takes either slash, but needs the exact folder, a .txt ending and a name before
// it, so "/g/gfx/fonts/.txt" is kept.
INSTANTIATE_TEST_SUITE_P(
    Paths, BuiltinIgnored,
    ::testing::Values(BuiltinCase{"/mod/common/fake.txt", true}, BuiltinCase{"fake.txt", true},
                      BuiltinCase{"C:\\mod\\fakegfx2.txt", true}, BuiltinCase{"/mod/Fake.txt", false},
                      BuiltinCase{"/mod/fake.txt.bak", false}, BuiltinCase{"/g/licenses.txt", true},
                      BuiltinCase{"/g/console_history.txt", true}, BuiltinCase{"/g/unit_nudger_markers.txt", true},
                      BuiltinCase{"/g/buildings_nudger_markers.txt", true}, BuiltinCase{"/g/fake2.txt", true},
                      BuiltinCase{"/g/fakegfx.txt", true}, BuiltinCase{"/g/gfx/fonts/FONT.TXT", true},
                      BuiltinCase{"C:\\g\\GFX\\Fonts\\a.txt", true}, BuiltinCase{"/g/gfx/fonts/a.fnt", false},
                      BuiltinCase{"/g/gfx/fonts/.txt", false}, BuiltinCase{"/g/gfx/fontsx/a.txt", false},
                      BuiltinCase{"/g/events/a.txt", false}));

TEST(IgnoredPath, PatternsSearchAnywhere) {
  auto patterns = std::make_shared<IgnorePatternList>();
  patterns->push_back(std::make_shared<re2::RE2>("backup"));
  // The escaped dot and the $ tie the match to the end, so "a.txt.tmp" matches and "a.tmp.txt"
  // does not.
  patterns->push_back(std::make_shared<re2::RE2>("\\.tmp$"));
  EXPECT_TRUE(is_ignored_path("/home/backup/mod/events/a.txt", patterns));
  EXPECT_TRUE(is_ignored_path("/mod/a.txt.tmp", patterns));
  EXPECT_FALSE(is_ignored_path("/mod/a.tmp.txt", patterns));
  EXPECT_TRUE(is_ignored_path("/mod/fake.txt", patterns));
  EXPECT_FALSE(is_ignored_path("/mod/a.txt", nullptr));
  EXPECT_TRUE(is_ignored_path("/mod/fake.txt", nullptr));

  auto dot = std::make_shared<IgnorePatternList>();
  // An unescaped dot matches any character, so this pattern covers any path that is not empty.
  dot->push_back(std::make_shared<re2::RE2>("."));
  EXPECT_TRUE(is_ignored_path("/anything", dot));
}

}  // namespace
}  // namespace qmk
