/*
 * Table-driven checks that document positions and ranges land on existing text. Positions count
 * lines and UTF-16 units from zero, and a line ends at a line feed, a CRLF pair or a lone carriage
 * return. A column too large moves back to its line's end, while a line too large moves to the end
 * of the whole text.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lsp/document_publication.h"
#include "lsp/text_range.h"

namespace qmk {
namespace {

struct ClampCase {
  const char* name;
  std::string text;
  Position given;
  Position expected;
};

TEST(LspPublicationClamp, PositionsMoveBackOntoTheText) {
  // "\xE2\x82\xAC" is one UTF-16 unit in three bytes, "\xF0\x9F\x98\x80" two units in four.
  const std::vector<ClampCase> cases = {
      {"inside an ASCII line", "abcdef\nxy\n", {0, 4}, {0, 4}},
      {"at an ASCII line end", "abcdef\nxy\n", {0, 6}, {0, 6}},
      {"past an ASCII line end", "abcdef\nxy\n", {1, 5}, {1, 2}},
      {"column zero", "abc\n", {0, 0}, {0, 0}},
      {"three-byte characters: byte column past the units", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\n", {0, 5}, {0, 3}},
      {"three-byte characters: at the units", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\n", {0, 3}, {0, 3}},
      {"three-byte characters: a third of the bytes", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\n", {0, 2}, {0, 2}},
      {"four-byte character counts two", "\xF0\x9F\x98\x80x\n", {0, 4}, {0, 3}},
      {"carriage return is not part of the line", "ab\r\ncd\n", {0, 3}, {0, 2}},
      {"carriage return after three-byte characters", "\xE2\x82\xAC\xE2\x82\xAC\r\n", {0, 3}, {0, 2}},
      {"last line without line end", "ab\ncd", {1, 9}, {1, 2}},
      {"line past the text", "ab\n\xE2\x82\xAC\xE2\x82\xAC", {7, 1}, {1, 2}},
      {"empty text", "", {2, 3}, {0, 0}},
      {"a lone carriage return ends a line", "ab\rcd\r", {0, 5}, {0, 2}},
      {"after a lone carriage return", "ab\rc\xE2\x82\xACd\r", {1, 9}, {1, 3}},
      {"empty line after a final lone carriage return", "ab\rcd\r", {2, 4}, {2, 0}},
      {"line past a text of lone carriage returns", "ab\rcd\r", {9, 1}, {2, 0}},
      {"carriage return before a line feed after lone ones", "a\rbc\r\nd", {1, 4}, {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Diagnostic> diagnostics(1);
    // Both ends get the same position, so each case checks the clamping of start and end alike;
    // the vector is changed in place.
    diagnostics[0].range = Range{c.given, c.given};
    clamp_ranges_to_text(diagnostics, c.text);
    EXPECT_EQ(diagnostics[0].range.start, c.expected);
    EXPECT_EQ(diagnostics[0].range.end, c.expected);
  }
}

TEST(LspPublicationClamp, EndOfText) {
  // The end lies on the line after the last line end, even when that line is empty: "\r\r" ends at
  // {2, 0}. In the fifth text, "c" counts one unit and the four-byte character two, giving column
  // 3.
  const std::vector<std::pair<std::string, Position>> cases = {
      {"", {0, 0}},
      {"ab\ncd", {1, 2}},
      {"ab\r\n", {1, 0}},
      {"ab\rcd\r", {2, 0}},
      {"a\rb\r\nc\xF0\x9F\x98\x80", {2, 3}},
      {"\r\r", {2, 0}},
  };
  for (const auto& [text, end] : cases) EXPECT_EQ(end_of_text_position(text), end) << text;
}

TEST(LspPublicationClamp, ClampedRangeOfAByteRange) {
  struct Case {
    const char* name;
    std::string text;
    LineColRange range;
    Range expected;
  };
  const std::vector<Case> cases = {
      {"inside a line", "ab\ncd\n", {1, 0, 1, 1}, {{1, 0}, {1, 1}}},
      {"past a line end before crlf", "ab\r\ncd", {0, 1, 0, 9}, {{0, 1}, {0, 2}}},
      {"past the last line", "ab\ncd", {5, 0, 6, 0}, {{1, 2}, {1, 2}}},
      {"after a lone carriage return", "ab\rcd\nx", {0, 3, 0, 9}, {{1, 0}, {1, 2}}},
  };
  for (const auto& c : cases) EXPECT_EQ(clamped_lsp_range(c.text, c.range), c.expected) << c.name;
}

}  // namespace
}  // namespace qmk
