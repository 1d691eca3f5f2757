/*
 * Checks small building blocks for extraction: walking statements with their key text, comparing
 * keys, turning script numbers into 32-bit integers and storing a second record under a name
 * already in use. The tests share no state, and each builds its input in place.
 */
#include <gtest/gtest.h>

#include <limits>

#include "extract/extractor_kernel.h"
#include "parser/parser.h"

namespace qmk {
namespace {

TEST(ExtractKernel, KeyTextDropsTheQuotesOfAQuotedKey) {
  const ParsedFile file = parse_script("\"quoted key\" = 1\nplain = 2\n\"\" = 3\n");
  std::vector<std::string> keys;
  // A quoted empty key still reaches the callback, as an empty text, so callers must cope with a
  // key of length 0.
  for_each_statement(items_of(file.items), file.text_view(),
                     [&](const AstNode::Statement&, std::string_view key) { keys.emplace_back(key); });
  EXPECT_EQ(keys, (std::vector<std::string>{"quoted key", "plain", ""}));
}

TEST(ExtractKernel, KeyMatching) {
  struct Row {
    std::string_view key, expected;
    bool exact, folded;
  };
  const Row rows[] = {
      {"ideas", "ideas", true, true},
      {"IDEAS", "ideas", false, true},
      {"Ideas", "ideas", false, true},
      {"ideas_", "ideas", false, false},
      {"idea", "ideas", false, false},
      {"\xc3\x89vent", "\xc3\xa9vent", false, false},  // only A-Z fold
  };
  // Both comparisons need the whole key to match, so a longer or shorter key fails even when one
  // begins with the other.
  for (const Row& row : rows) {
    EXPECT_EQ(key_is(row.key, row.expected), row.exact) << row.key;
    EXPECT_EQ(key_is_ci(row.key, row.expected), row.folded) << row.key;
  }
}

TEST(ExtractKernel, SaturatingNumbers) {
  struct Row {
    double value;
    std::int32_t i32;
    std::uint32_t u32;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Fractions are cut toward zero, values out of range stop at the nearest limit and NaN gives 0.
  // So -12.9 is -12 as signed but 0 as unsigned, and 1e12 becomes the maximum of either type.
  const Row rows[] = {
      {12.9, 12, 12},
      {-12.9, -12, 0},
      {1e12, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::uint32_t>::max()},
      {-1e12, std::numeric_limits<std::int32_t>::min(), 0},
      {nan, 0, 0},
  };
  for (const Row& row : rows) {
    AstValue v{AstNumber{row.value}};
    EXPECT_EQ(number_as_i32(v), row.i32) << row.value;
    EXPECT_EQ(number_as_u32(v), row.u32) << row.value;
  }
  // Digits in quotes are text, not a number, and are not converted.
  AstValue text{AstQuoted{"12"}};
  EXPECT_FALSE(number_as_i32(text));
  EXPECT_FALSE(number_as_u32(text));
}

TEST(ExtractKernel, LaterReplacesOrFirstKept) {
  ExtractorOutput<int> later, first;
  for (int i = 1; i <= 2; ++i) {
    insert_replacing(later, std::string("a"), i);
    insert_keeping_first(first, std::string("a"), i);
  }
  EXPECT_EQ(later.at("a"), 2);
  EXPECT_EQ(first.at("a"), 1);
}

}  // namespace
}  // namespace qmk
