// Fix computations run in sequence and answered as one set of byte edits over
// the original text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/code_actions/fix_sequence.h"

namespace qmk {
namespace {

// A step that replaces every occurrence of `from` on line 0 with `to`; with
// `overlapping`, occurrences that overlap each other too.
FixStep replace(std::string from, std::string to, bool overlapping = false) {
  return [from, to, overlapping](std::string_view text, const NodeList*, FormattingEdits& edits) {
    const std::string_view line = text.substr(0, text.find('\n'));
    const std::size_t step = overlapping ? 1 : from.size();
    for (std::size_t at = line.find(from); at != std::string_view::npos; at = line.find(from, at + step))
      edits.push_back({{0, static_cast<std::uint32_t>(at), 0, static_cast<std::uint32_t>(at + from.size())}, to});
  };
}

TEST(CodeActionsFixSequence, ComposedEdits) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<FixStep> steps;
    std::vector<OffsetEdit> edits;
    std::string result;
    std::size_t reshaping = 0;
  };
  const Case cases[] = {
      {"a later step edits what an earlier one wrote", "a=b", {replace("=", " = "), replace(" = ", " := ")},
       {{1, 2, " := "}}, "a := b"},
      {"nothing changes", "a = b", {replace("=", "=")}, {}, "a = b"},
      {"a change undone", "a=b", {replace("=", "+"), replace("+", "=")}, {}, "a=b"},
      {"only the bytes that differ", "Name = x", {replace("Name", "name")}, {{0, 1, "n"}}, "name = x"},
      {"white space inserted around kept bytes", "{b=c}", {replace("{b=c}", "{ b = c }")},
       {{1, 1, " "}, {2, 2, " "}, {3, 3, " "}, {4, 4, " "}}, "{ b = c }"},
      {"whole characters", "x\xC3\xA9y", {replace("\xC3\xA9", "\xC3\xA8")}, {{1, 3, "\xC3\xA8"}}, "x\xC3\xA8y"},
      {"deleted text", "a  b", {replace("  ", "")}, {{1, 3, ""}}, "ab"},
      // An edit that overlaps one taken before it waits for the next round.
      {"overlapping edits of one step", "aaaa", {replace("aa", "a", true)}, {{1, 4, ""}}, "a"},
      {"a reshaping step runs again", "aaaa", {replace("aa", "a")}, {{1, 4, ""}}, "a", 1},
      {"a settling step runs once", "aaaa", {replace("aa", "a")}, {{2, 4, ""}}, "aa"},
      {"later lines untouched", "a=b\nc=d\n", {replace("=", " = ")}, {{1, 1, " "}, {2, 2, " "}}, "a = b\nc=d\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto edits = composed_edits(c.text, nullptr, false, c.steps, c.reshaping);
    EXPECT_EQ(edits, c.edits);
    EXPECT_EQ(apply_offset_edits(c.text, edits), c.result);
  }
}

}  // namespace
}  // namespace qmk
