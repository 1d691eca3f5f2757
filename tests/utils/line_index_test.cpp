/*
 * Pins the conversions between byte columns and protocol positions, whose characters count UTF-16
 * units. Two kinds of line are involved: line_starts() splits at line feeds only, while protocol
 * lines also end at a lone carriage return. One line of the first kind can therefore span several
 * of the second. Most tests are tables of text, input and expected result; the last one converts
 * columns there and back.
 */
#include "utils/line_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qmk {
namespace {

using Col = std::pair<std::uint32_t, std::uint32_t>;

TEST(LineIndex, Tables) {
  const LineIndex idx("a\r\nb");
  EXPECT_EQ(idx.line_starts(), (std::vector<std::uint32_t>{0, 3}));
  // The table has one entry per byte and one more for the end, so four bytes give five entries.
  EXPECT_EQ(idx.utf16_at(), (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(LineIndex("x\n").line_starts(), (std::vector<std::uint32_t>{0, 2}));
  // The emoji takes four bytes but two UTF-16 units: its bytes all hold 0, "x" holds 2, both bytes
  // of the next character hold 3, and the end is 4.
  EXPECT_EQ(utf16_offsets("\xF0\x9F\x98\x80x\xC3\xA9"), (std::vector<std::uint32_t>{0, 0, 0, 0, 2, 3, 3, 4}));
}

TEST(LineIndex, ToLspRange) {
  struct Case {
    std::string text;
    LineColRange in;
    Range out;
  };
  const Case cases[] = {
      {"a\r\nb", {0, 1, 0, 2}, {{0, 1}, {0, 2}}},
      {"\xF0\x9F\x98\x80x", {0, 4, 0, 2}, {{0, 2}, {0, 0}}},
      {"\xC3\xA9x", {0, 2, 0, 3}, {{0, 1}, {0, 2}}},
      {"a\nb\nc", {10, 3, 10, 7}, {{10, 3}, {10, 7}}},     // line beyond the text: unchanged
      {"ab\ncd", {0, 5, 0, 99}, {{0, 5}, {0, 5}}},         // runs on, clamped at the end
      {"x\n\xF0\x9F\x98\x80", {1, 0, 1, 4}, {{1, 0}, {1, 2}}},
      // A lone carriage return ends a protocol line inside a line-feed line.
      {"a = {\r\tb = c\r}\r}\rx = = y\r", {0, 6, 0, 11}, {{1, 0}, {1, 5}}},
      {"a = {\r\tb = c\r}\r}\rx = = y\r", {0, 17, 0, 26}, {{4, 0}, {5, 0}}},
      {"a\r\xC3\xA9b\r\nc\rd", {0, 2, 0, 5}, {{1, 0}, {1, 2}}},
      {"a\r\xC3\xA9b\r\nc\rd", {1, 0, 1, 3}, {{2, 0}, {3, 1}}},
      {"a\rb\nc", {0, 9, 1, 1}, {{1, 3}, {2, 1}}},  // runs on from the line's last protocol line
      {"a\rb", {4, 2, 4, 3}, {{4, 2}, {4, 3}}},     // line beyond the text: unchanged
  };
  for (const auto& c : cases) EXPECT_EQ(LineIndex(c.text).to_lsp_range(c.in), c.out) << c.text;
}

TEST(LineIndex, Utf16ToByteOffset) {
  const std::vector<std::uint32_t> t = utf16_offsets("\xF0\x9F\x98\x80x");
  struct Case {
    std::uint32_t u;
    std::size_t byte;
  };
  // Unit 1 is the second half of the surrogate pair and goes back to byte 0; unit 9 is past the
  // end and gives 5, the length in bytes.
  const Case cases[] = {{0, 0}, {1, 0}, {2, 4}, {3, 5}, {9, 5}};
  for (const auto& c : cases) EXPECT_EQ(utf16_to_byte_offset(t, c.u), c.byte) << c.u;
  // An empty text still has the entry for its end, which is where a lookup past it lands.
  const std::vector<std::uint32_t> empty{0};
  EXPECT_EQ(utf16_to_byte_offset(empty, 3), 0u);
}

TEST(LineIndex, PositionToByteColumn) {
  struct Case {
    std::string text;
    std::uint32_t line, character;
    Col out;
  };
  const Case cases[] = {
      {"a\r\nb", 0, 5, {0, 1}},
      {"\xF0\x9F\x98\x80x", 0, 1, {0, 0}},
      {"\xF0\x9F\x98\x80x", 0, 2, {0, 4}},
      {"\xF0\x9F\x98\x80x", 0, 9, {0, 5}},
      {"\xC3\xA9x", 0, 1, {0, 2}},
      {"", 0, 4, {0, 4}},
      {"a\nb\n", 3, 7, {3, 7}},
      {"a\nb\n", 2, 7, {2, 7}},  // a final line feed opens no line
      {"a\nb\xC3\xA9", 1, 2, {1, 3}},
      {"a\rb", 0, 2, {0, 1}},     // a lone carriage return ends the line
      {"a\rb", 1, 1, {0, 3}},
      {"a\r\r\nb\r\xC3\xA9x\ny", 3, 1, {1, 4}},
      {"a\r\r\nb\r\xC3\xA9x\ny", 4, 0, {2, 0}},
      {"a\r\r\nb\r\xC3\xA9x\ny", 1, 3, {0, 2}},
      {"a\rb\r", 2, 0, {2, 0}},  // a final lone carriage return opens no line
  };
  for (const auto& c : cases)
    EXPECT_EQ(position_to_byte_column(c.text, c.line, c.character), c.out) << c.text << " " << c.line;
}

TEST(LineIndex, PositionToOffset) {
  struct Case {
    std::string text;
    Position position;
    std::size_t offset;
  };
  const Case cases[] = {
      {"ab\ncd", {1, 1}, 4},
      {"ab\ncd", {0, 7}, 2},                     // past the line's end: before its line end
      {"ab\r\ncd", {0, 7}, 2},
      {"ab\rcd\r", {1, 1}, 4},                  // a lone carriage return ends a line
      {"ab\rcd\r", {2, 0}, 6},                  // the empty line after a final line end
      {"ab\rcd\r", {3, 0}, 6},                  // a line past the last: the end
      {"ab\ncd", {9, 9}, 5},
      {"", {0, 3}, 0},
      {"x\xF0\x9F\x98\x80y", {0, 2}, 1},          // inside a surrogate pair: the character's start
      {"x\xF0\x9F\x98\x80y", {0, 3}, 5},
      {"\xC3\xA9\n\xE2\x82\xACz", {1, 1}, 6},
  };
  for (const auto& c : cases)
    EXPECT_EQ(position_to_offset(c.text, c.position), c.offset) << c.text << " " << c.position.line << ":"
                                                                 << c.position.character;
}

TEST(LineIndex, ProtocolLines) {
  struct Case {
    std::string text;
    std::vector<std::uint32_t> starts;
    bool lone_cr;
  };
  // In "\r\r\n\r" the first carriage return stands alone, the second belongs to the line feed, and
  // the last one opens an empty line at 4.
  const Case cases[] = {
      {"a\nb\r\nc", {0, 2, 5}, false},
      {"a\rb\r\nc\r", {0, 2, 5, 7}, true},
      {"\r\r\n\r", {0, 1, 3, 4}, true},
      {"", {0}, false},
  };
  for (const auto& c : cases) {
    const LineIndex idx(c.text);
    EXPECT_EQ(idx.has_lone_cr(), c.lone_cr) << c.text;
    // A wrong count stops the test before the loop asks for lines that the index does not have.
    ASSERT_EQ(idx.protocol_line_count(), c.starts.size()) << c.text;
    for (std::uint32_t line = 0; line < c.starts.size(); ++line) {
      EXPECT_EQ(idx.protocol_line_start(line), c.starts[line]) << c.text << " " << line;
      EXPECT_EQ(idx.offset_to_position(c.starts[line]), (Position{line, 0})) << c.text << " " << line;
    }
  }
  const LineIndex idx("a\rb\nc\r");
  EXPECT_EQ(idx.protocol_lines_of(0), (std::pair<std::uint32_t, std::uint32_t>{0, 1}));
  EXPECT_EQ(idx.protocol_lines_of(1), (std::pair<std::uint32_t, std::uint32_t>{2, 3}));
  EXPECT_EQ(idx.protocol_lines_of(5), (std::pair<std::uint32_t, std::uint32_t>{5, 5}));
}

TEST(LineIndex, RoundTripsEveryCharacterBoundary) {
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80\xE2\x82\xAC z\r\n\xF0\x9F\x98\x80\n";
  const LineIndex idx(text);
  const auto& starts = idx.line_starts();
  // The text ends with a line feed, so the last start is the end of the text and leaving it out
  // skips no characters.
  for (std::uint32_t line = 0; line + 1 < starts.size(); ++line) {
    for (std::uint32_t b = starts[line]; b < starts[line + 1]; ++b) {
      // Continuation bytes are left out: they convert to the start of their character and would
      // not come back as themselves.
      if ((static_cast<unsigned char>(text[b]) & 0xC0) == 0x80) continue;
      const std::uint32_t col = b - starts[line];
      const Range r = idx.to_lsp_range({line, col, line, col});
      // Columns on the line end come back as the end of the content. The first line has 12 bytes
      // before "\r\n", so its column 13 is expected as 12. The line number serves for both kinds
      // of line because the text has no lone carriage return.
      EXPECT_EQ(position_to_byte_column(text, line, r.start.character).second,
                std::min<std::uint32_t>(col, starts[line + 1] - starts[line] - 1 - (text[starts[line + 1] - 2] == '\r')))
          << line << ":" << col;
    }
  }
}

}  // namespace
}  // namespace qmk
