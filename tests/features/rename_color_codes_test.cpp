/*
 * Checks the two halves of renaming a colour code: collect_color_code_edits, which finds the
 * occurrences to replace, and color_code_at, which tells which code a cursor position touches.
 * Edits span the section sign and the code, while the lookup's range spans the code alone. Columns
 * in both are UTF-16 units, not bytes.
 */
#include <gtest/gtest.h>

#include <optional>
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

// Both ends lie on the same line, and the end column is exclusive: on(0, 0, 2) covers columns 0
// and 1.
Range on(std::uint32_t line, std::uint32_t start, std::uint32_t end) { return Range{{line, start}, {line, end}}; }

TEST(RenameColorCodesTest, OccurrencesOfTheSectionSignAndCode) {
  const std::string sign = "\xC2\xA7";
  // The section sign is two bytes but one column, and a character outside the basic plane is four
  // bytes but two columns. So after one such character the edit runs from 2 to 4, and a code that
  // is itself one runs from 0 to 3. A byte-order mark takes one column. An empty code on either
  // side, or a new code of two letters, yields no edits.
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
      // The edit replaces the sign too, so its new text has to repeat it.
      EXPECT_EQ(e.new_text, sign + c.new_code) << c.what;
    }
    EXPECT_EQ(ranges, c.ranges) << c.what;
  }
}

// The code a position touches is the one whose edit `collect_color_code_edits`
// makes: either end of the code counts, the sign itself does not.
TEST(RenameColorCodesTest, TheCodeAtAPosition) {
  const std::string sign = "\xC2\xA7";
  struct At {
    const char* what;
    std::string text;
    Position position;
    std::optional<std::string> code;
    Range range;
  };
  // In the first text the sign is at column 5 and "R" spans 6 to 7, so positions 6 and 7 find it
  // while 5 and 8 find nothing.
  const At cases[] = {
      {"before the code", "k:0 \"" + sign + "Rx\"", {0, 6}, "R", on(0, 6, 7)},
      {"after the code", "k:0 \"" + sign + "Rx\"", {0, 7}, "R", on(0, 6, 7)},
      {"on the sign", "k:0 \"" + sign + "Rx\"", {0, 5}, std::nullopt, {}},
      {"past the code", "k:0 \"" + sign + "Rx\"", {0, 8}, std::nullopt, {}},
      {"the second of two", sign + "R" + sign + "G", {0, 3}, "G", on(0, 3, 4)},
      {"wide character before", "\xF0\x9F\x98\x80" + sign + "R", {0, 3}, "R", on(0, 3, 4)},
      {"code outside the basic plane", sign + "\xF0\x9F\x98\x80", {0, 1}, "\xF0\x9F\x98\x80", on(0, 1, 3)},
      {"another line", "a\r\n" + sign + "R", {1, 1}, "R", on(1, 1, 2)},
      {"a sign at the end", "x" + sign, {0, 2}, std::nullopt, {}},
  };
  for (const At& c : cases) {
    const auto found = color_code_at(c.text, c.position);
    // Must be an ASSERT: the lines below dereference both optionals, and after the early continue
    // this equality is what guarantees that the expected code is present.
    ASSERT_EQ(found.has_value(), c.code.has_value()) << c.what;
    if (!found) continue;
    EXPECT_EQ(found->code, *c.code) << c.what;
    EXPECT_EQ(found->range, c.range) << c.what;
  }
}

}  // namespace
}  // namespace qmk
