/*
 * Checks that extract_ignored_loc_keys turns a text with one key a line into records held by key.
 * A table of short texts settles which lines count as keys and what is trimmed from them; a second
 * test pins down the range and file stored with a key.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "extract/ignored_loc_keys.h"

namespace qmk {
namespace {

TEST(ExtractIgnoredLocKeys, OneKeyALine) {
  struct Row {
    const char* what;
    std::string text;
    std::vector<std::string> keys;  // sorted
  };
  const Row rows[] = {
      {"comments and blank lines skipped", "# Add loc keys\ntest.1.t\n\n  # indented comment\ntest.1.d\n",
       {"test.1.d", "test.1.t"}},
      {"byte-order mark, carriage returns and blanks around a key", "\xEF\xBB\xBFtest.1.a\r\n\t test.2.d \r\nlast",
       {"last", "test.1.a", "test.2.d"}},
      {"a key twice is one key", "a\na\n", {"a"}},
      {"nothing but comments", "#a\n#b", {}},
  };
  for (const Row& row : rows) {
    ExtractorOutput<DefinitionRecord> out;
    extract_ignored_loc_keys(row.text, "/g/localisation/ignored_loc_keys.txt", out);
    std::vector<std::string> keys;
    for (const auto& [key, record] : out) keys.push_back(key);
    // The expected lists are sorted, so the keys are sorted too and the order in which the output
    // yields them does not matter.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, row.keys) << row.what;
  }
}

TEST(ExtractIgnoredLocKeys, RangeOfTheKey) {
  ExtractorOutput<DefinitionRecord> out;
  extract_ignored_loc_keys("# c\n  key.t  \n", "/g/localisation/ignored_loc_keys.txt", out);
  ASSERT_EQ(out.size(), 1u);
  // Lines and columns count from 0 and the end column is exclusive: the key follows one comment
  // line and two blanks, and its 5 characters take it from column 2 to 7.
  EXPECT_EQ(out.at("key.t").range, (LineColRange{1, 2, 1, 7}));
  EXPECT_EQ(out.at("key.t").file, "/g/localisation/ignored_loc_keys.txt");
}

}  // namespace
}  // namespace qmk
