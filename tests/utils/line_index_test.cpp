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
  EXPECT_EQ(idx.utf16_at(), (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(LineIndex("x\n").line_starts(), (std::vector<std::uint32_t>{0, 2}));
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
  };
  for (const auto& c : cases) EXPECT_EQ(LineIndex(c.text).to_lsp_range(c.in), c.out) << c.text;
}

TEST(LineIndex, Utf16ToByteOffset) {
  const std::vector<std::uint32_t> t = utf16_offsets("\xF0\x9F\x98\x80x");
  struct Case {
    std::uint32_t u;
    std::size_t byte;
  };
  const Case cases[] = {{0, 0}, {1, 0}, {2, 4}, {3, 5}, {9, 5}};
  for (const auto& c : cases) EXPECT_EQ(utf16_to_byte_offset(t, c.u), c.byte) << c.u;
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
      {"a\rb", 0, 2, {0, 2}},     // a lone carriage return stays in the line
  };
  for (const auto& c : cases)
    EXPECT_EQ(position_to_byte_column(c.text, c.line, c.character), c.out) << c.text << " " << c.line;
}

TEST(LineIndex, RoundTripsEveryCharacterBoundary) {
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80\xE2\x82\xAC z\r\n\xF0\x9F\x98\x80\n";
  const LineIndex idx(text);
  const auto& starts = idx.line_starts();
  for (std::uint32_t line = 0; line + 1 < starts.size(); ++line) {
    for (std::uint32_t b = starts[line]; b < starts[line + 1]; ++b) {
      if ((static_cast<unsigned char>(text[b]) & 0xC0) == 0x80) continue;
      const std::uint32_t col = b - starts[line];
      const Range r = idx.to_lsp_range({line, col, line, col});
      EXPECT_EQ(position_to_byte_column(text, line, r.start.character).second,
                std::min<std::uint32_t>(col, starts[line + 1] - starts[line] - 1 - (text[starts[line + 1] - 2] == '\r')))
          << line << ":" << col;
    }
  }
}

}  // namespace
}  // namespace qmk
