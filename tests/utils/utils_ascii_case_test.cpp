/*
 * Checks lower-casing, the search for capitals and the comparison without case, all of which must
 * touch ASCII letters only and leave other bytes alone.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "utils/ascii_case.h"

namespace qmk {
namespace {

TEST(GameDataAsciiCase, OnlyAsciiLettersFold) {
  struct Row {
    std::string_view text;
    std::string_view lower;
    // True exactly in the rows where `lower` differs from `text`.
    bool has_upper;
  };
  const Row rows[] = {
      {"", "", false},
      {"Add_Political_Power", "add_political_power", true},
      {"FROM.FROM", "from.from", true},
      {"(x)_9", "(x)_9", false},
      {"\xC3\x84nd", "\xC3\x84nd", false},  // "Änd": multi-byte letters stay
      {"@[Z", "@[z", true},                 // bytes next to A-Z stay
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ascii_lower(row.text), row.lower) << row.text;
    EXPECT_EQ(has_ascii_upper(row.text), row.has_upper) << row.text;
  }
}

TEST(GameDataAsciiCase, EqualsIgnoreAsciiCase) {
  EXPECT_TRUE(equals_ignore_ascii_case("", ""));
  EXPECT_TRUE(equals_ignore_ascii_case("Focus_Filter_X", "FOCUS_FILTER_x"));
  EXPECT_FALSE(equals_ignore_ascii_case("abc", "abcd"));
  EXPECT_FALSE(equals_ignore_ascii_case("a_b", "a.b"));
  EXPECT_FALSE(equals_ignore_ascii_case("@", "`"));  // 0x40 and 0x60 differ by the case bit only
  // The second bytes, 0x84 and 0xA4, differ by 0x20 just like "A" and "a", but they are parts of
  // multi-byte letters and must not fold.
  EXPECT_FALSE(equals_ignore_ascii_case("\xC3\x84", "\xC3\xA4"));
}

}  // namespace
}  // namespace qmk
