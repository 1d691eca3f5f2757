#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/rename/color_code_rename.h"

namespace qmk {
namespace {

struct Case {
  const char* what;
  std::string text;
  const char* old_code;
  const char* new_code;
  std::vector<Range> ranges;
};

Range on(std::uint32_t line, std::uint32_t start, std::uint32_t end) { return Range{{line, start}, {line, end}}; }

TEST(RenameColorCodesTest, OccurrencesOfTheSectionSignAndCode) {
  const std::string sign = "\xC2\xA7";
  const Case cases[] = {
      {"coloured text", "l_english:\n k:0 \"" + sign + "Rred" + sign + "!\"\n", "R", "G", {on(1, 6, 8)}},
      {"two in a row", sign + "R" + sign + "R", "R", "G", {on(0, 0, 2), on(0, 2, 4)}},
      {"small letter differs", sign + "r " + sign + "R", "R", "G", {on(0, 3, 5)}},
      {"wide character before", "\xF0\x9F\x98\x80" + sign + "R", "R", "G", {on(0, 2, 4)}},
      {"byte-order mark", "\xEF\xBB\xBF" + sign + "R", "R", "G", {on(0, 1, 3)}},
      {"carriage return line feed", "a\r\n" + sign + "R\r\n", "R", "G", {on(1, 0, 2)}},
      {"lone carriage return", "a\r" + sign + "R\r", "R", "G", {on(1, 0, 2)}},
      {"code outside the basic plane", sign + "\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x80", "G", {on(0, 0, 3)}},
      {"accented code", sign + "\xC3\xA9", "\xC3\xA9", "e", {on(0, 0, 2)}},
      {"two-letter new code", sign + "R", "R", "GG", {}},
      {"empty new code", sign + "R", "R", "", {}},
      {"empty old code", sign + "R", "", "G", {}},
      {"no sign", "R = yes", "R", "G", {}},
  };
  for (const Case& c : cases) {
    const auto edits = collect_color_code_edits(c.text, c.old_code, c.new_code);
    std::vector<Range> ranges;
    for (const RenameEdit& e : edits) {
      ranges.push_back(e.range);
      EXPECT_EQ(e.new_text, sign + c.new_code) << c.what;
    }
    EXPECT_EQ(ranges, c.ranges) << c.what;
  }
}

}  // namespace
}  // namespace qmk
