/*
 * Checks how text is cut into lines and how a leading UTF-8 byte-order mark is found and dropped.
 */
#include "utils/text_lines.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace qmk {
namespace {

using Lines = std::vector<std::string_view>;

TEST(TextLines, SplitLines) {
  struct Case {
    std::string_view in;
    Lines lines;
  };
  // A "\n" closes a line rather than opening one, so "a\n" gives one line, while "a\rb\n\n" gives
  // two, the second empty.
  const Case cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\r\nb", {"a\r", "b"}},  // only one "\r" is dropped
      {"a\rb\n\n", {"a\rb", ""}},
      {"a\r", {"a\r"}},            // no "\n": the "\r" stays
  };
  for (const auto& c : cases) EXPECT_EQ(split_lines(c.in), c.lines) << c.in;
}

TEST(TextLines, ByteOrderMark) {
  EXPECT_TRUE(has_bom("\xEF\xBB\xBFx"));
  EXPECT_FALSE(has_bom("\xEF\xBB"));
  EXPECT_EQ(skip_bom("\xEF\xBB\xBFx"), "x");
  EXPECT_EQ(skip_bom("\xEF\xBB\xBF"), "");
  // Only a mark at the very start counts; the same bytes later are text.
  EXPECT_EQ(skip_bom("x\xEF\xBB\xBF"), "x\xEF\xBB\xBF");
}

}  // namespace
}  // namespace qmk
