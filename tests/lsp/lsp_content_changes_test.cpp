/*
 * Runs apply_content_changes over a table of document edits and compares the resulting text. A
 * change without a range replaces the whole text; one with a range replaces that part, and its
 * positions refer to the text left by the changes before it. Out-of-range, reversed and
 * mid-character positions are moved to a usable place, not rejected.
 */
#include "lsp/content_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qmk {
namespace {

ContentChange whole(std::string text) { return {std::nullopt, std::move(text)}; }
ContentChange ranged(Position start, Position end, std::string text) { return {Range{start, end}, std::move(text)}; }

TEST(LspContentChanges, AppliedInOrder) {
  struct Case {
    const char* name;
    std::string before;
    std::vector<ContentChange> changes;
    std::string after;
  };
  // Columns count UTF-16 units: the two-byte letter takes one and the emoji two, so z spans 3 to
  // 4. A position inside the emoji moves back to its start, which is why the last deletion, 2 to
  // 3, removes nothing.
  const std::vector<Case> cases = {
      {"whole texts: the last wins", "x", {whole("bad"), whole("good")}, "good"},
      {"insertion", "a = b\n", {ranged({0, 5}, {0, 5}, " c")}, "a = b c\n"},
      {"replacement across lines", "a = {\n\tb = c\n}\n", {ranged({0, 4}, {2, 1}, "d")}, "a = d\n"},
      {"each change sees the text the one before left",
       "ab\ncd\n",
       {ranged({0, 0}, {0, 0}, "x\n"), ranged({1, 1}, {2, 1}, "")},
       "x\nad\n"},
      {"a whole text, then ranged changes of it", "old", {whole("a\nb"), ranged({1, 0}, {1, 1}, "c")}, "a\nc"},
      {"ranged changes, then a whole text", "old", {ranged({0, 0}, {0, 3}, "x"), whole("new")}, "new"},
      {"character past the line end: the line end", "ab\r\ncd", {ranged({0, 9}, {0, 9}, "!")}, "ab!\r\ncd"},
      {"line past the last: the end of the text", "ab\ncd", {ranged({7, 0}, {9, 3}, "!")}, "ab\ncd!"},
      {"empty line after the final line end", "ab\n", {ranged({1, 0}, {1, 0}, "c")}, "ab\nc"},
      {"lone carriage returns end lines", "a\rb\rc", {ranged({1, 0}, {2, 1}, "x")}, "a\rx"},
      {"columns in UTF-16 units", "\xC3\xA9\xF0\x9F\x98\x80z", {ranged({0, 3}, {0, 4}, "y")}, "\xC3\xA9\xF0\x9F\x98\x80y"},
      {"a position inside a surrogate pair keeps the character whole",
       "x\xF0\x9F\x98\x80y",
       {ranged({0, 2}, {0, 2}, "-"), ranged({0, 2}, {0, 3}, "")},
       "x-\xF0\x9F\x98\x80y"},
      {"an end before the start inserts at the start", "abc", {ranged({0, 2}, {0, 1}, "x")}, "abxc"},
      {"ranged change of an empty text", "", {ranged({0, 0}, {3, 3}, "a")}, "a"},
      {"no changes", "same", {}, "same"},
  };
  // Each case is copied, so an iteration works on its own strings and change list.
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.before;
    apply_content_changes(text, c.changes);
    EXPECT_EQ(text, c.after);
  }
}

}  // namespace
}  // namespace qmk
