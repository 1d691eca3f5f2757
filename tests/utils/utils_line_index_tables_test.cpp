// The line tables must give exactly the columns of a plain per-byte count
// over the whole text, for every line and column, in range or not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utils/line_index.h"

namespace qmk {
namespace {

// Positions as the per-byte table of the whole text gives them: the byte is
// found on its line-feed line, then placed on the protocol line (ended by
// "\r\n", "\n" or a lone "\r") holding it, or, past its line's end, on the
// line's last protocol line.
Position reference_position(const std::vector<std::uint32_t>& at, const std::vector<std::uint32_t>& starts,
                            const std::vector<std::uint32_t>& protocol, std::uint32_t line, std::uint32_t col) {
  if (line >= starts.size()) return Position{line, col};
  const std::uint32_t len = static_cast<std::uint32_t>(at.size() - 1);
  const auto b = static_cast<std::uint32_t>(std::min<std::uint64_t>(len, std::uint64_t{starts[line]} + col));
  const std::uint32_t last = line + 1 < starts.size() ? starts[line + 1] - 1 : len;
  std::uint32_t p = 0;
  while (p + 1 < protocol.size() && protocol[p + 1] <= std::min(b, last)) ++p;
  return Position{p, at[b] - at[protocol[p]]};
}

std::vector<std::uint32_t> reference_starts(const std::string& text) {
  std::vector<std::uint32_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(static_cast<std::uint32_t>(i + 1));
  return starts;
}

std::vector<std::uint32_t> reference_protocol_starts(const std::string& text) {
  std::vector<std::uint32_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
      starts.push_back(static_cast<std::uint32_t>(i + 1));
  return starts;
}

struct TextCase {
  const char* name;
  std::string text;
};

const std::vector<TextCase> kTexts = {
    {"empty", ""},
    {"ascii only", "a = b\n\tc = { d }\n"},
    {"no final line feed", "a\nbc"},
    {"crlf", "a\r\n\xC3\xA9\r\nb"},
    {"lone carriage returns", "a\r\xC3\xA9\r\r\nb\rc\n\xF0\x9F\x98\x80\r"},
    {"non-ascii between ascii lines", "abc\n\xC3\xA9t\xC3\xA9 = x\nxyz\n"},
    {"surrogate pairs", "x\n\xF0\x9F\x98\x80\xF0\x9F\x98\x80y\nz"},
    {"three-byte characters", "\xE2\x80\x94\xE2\x82\xAC\n"},
    {"invalid bytes", "a\x80\n\xE2\x82\nz\xF0\x9F\n\xC0\xAF"},
    {"empty lines", "\n\n\xC3\xA9\n\n"},
    {"only line feeds", "\n"},
    {"ascii lines before, between and after two non-ascii lines",
     "ab\ncd\n\xF0\x9F\x98\x80x\nef\ngh\n\xC3\xA9\xE2\x82\xAC\nij\nkl"},
    {"line feeds inside and across eight-byte words", "abcdefg\nhijklmnopq\n\nrstuvwx\xC3\xA9y\nz0123456789abcdef\n"},
};

void expect_whole_text_columns(const std::string& text) {
  const LineIndex index(text);
  const std::vector<std::uint32_t> at = utf16_offsets(text);
  const std::vector<std::uint32_t> starts = reference_starts(text);
  const std::vector<std::uint32_t> protocol = reference_protocol_starts(text);
  ASSERT_EQ(index.line_starts(), starts);
  ASSERT_EQ(index.protocol_line_count(), protocol.size());
  EXPECT_EQ(index.utf16_at(), at);
  EXPECT_EQ(index.text_len(), text.size());
  // Columns past the line end, past the text end, and lines past the last.
  for (std::uint32_t line = 0; line < starts.size() + 2; ++line) {
    for (std::uint32_t col = 0; col < text.size() + 3; ++col) {
      const Range r = index.to_lsp_range({line, col, line, col});
      ASSERT_EQ(r.start, reference_position(at, starts, protocol, line, col)) << line << ":" << col;
    }
  }
}

TEST(UtilsLineIndexTables, EveryColumnMatchesTheWholeTextCount) {
  for (const auto& c : kTexts) {
    SCOPED_TRACE(c.name);
    expect_whole_text_columns(c.text);
  }
}

// A two-byte character and line breaks at every offset within and across eight-byte words,
// so each non-ASCII byte must be given to the right line of its word.
TEST(UtilsLineIndexTables, NonAsciiBytesAtEveryOffsetOfAWord) {
  const std::string breaks[] = {"\n", "\r\n", "\r", "\n\n"};
  for (const std::string& line_break : breaks) {
    for (std::size_t accent = 0; accent < 20; ++accent) {
      for (std::size_t brk = 0; brk < 20; ++brk) {
        std::string text(24, 'x');
        text.replace(brk, 0, line_break);
        text.replace(accent < brk ? accent : accent + line_break.size(), 0, "\xC3\xA9");
        SCOPED_TRACE(::testing::Message() << "break " << brk << " accent " << accent << " " << line_break.size());
        expect_whole_text_columns(text);
        // The same with a second accent right after the break, and one at the very end.
        text.insert(text.find_last_of("\r\n") + 1, "\xE2\x82\xAC");
        text += "\xC3\xA9";
        expect_whole_text_columns(text);
      }
    }
  }
}

// An index derived from the whole text's answers exactly as a new index of the rest would.
TEST(UtilsLineIndexTables, IndexAfterAPrefixMatchesANewIndex) {
  const struct {
    const char* name;
    std::string text;
    std::uint32_t prefix;
  } cases[] = {
      {"byte-order mark, ascii rest", "\xEF\xBB\xBFa = b\nc = d\n", 3},
      {"byte-order mark, non-ascii first line", "\xEF\xBB\xBF\xC3\xA9 = x\ny\n", 3},
      {"byte-order mark, non-ascii later", "\xEF\xBB\xBFa\r\nb\n\xF0\x9F\x98\x80 = 1\nz", 3},
      {"byte-order mark only", "\xEF\xBB\xBF", 3},
      {"ascii prefix", "ab\xC3\xA9\ncd", 2},
      {"prefix inside a character", "\xC3\xA9x\ny", 1},
      {"prefix with a line feed", "a\nb\xC3\xA9\nc", 2},
      {"prefix past the end", "ab", 5},
      {"no prefix", "\xC3\xA9\nx", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string rest = c.text.substr(std::min<std::size_t>(c.prefix, c.text.size()));
    const LineIndex fresh(rest);
    const LineIndex derived(LineIndex(c.text), c.text, c.prefix);
    ASSERT_EQ(derived.line_starts(), fresh.line_starts());
    EXPECT_EQ(derived.text_len(), fresh.text_len());
    EXPECT_EQ(derived.utf16_at(), fresh.utf16_at());
    for (std::uint32_t line = 0; line < fresh.line_starts().size() + 2; ++line)
      for (std::uint32_t col = 0; col < rest.size() + 3; ++col)
        ASSERT_EQ(derived.to_lsp_range({line, col, line, col}), fresh.to_lsp_range({line, col, line, col}))
            << line << ":" << col;
  }
}

TEST(UtilsLineIndexTables, CopiesShareTheirTables) {
  const std::string text = "\xC3\xA9\nab\n";
  const LineIndex first(text);
  const LineIndex copy = first;
  EXPECT_EQ(copy.utf16_at(), utf16_offsets(text));
  EXPECT_EQ(first.utf16_at(), utf16_offsets(text));
  EXPECT_EQ(copy.to_lsp_range({1, 1, 1, 2}), (Range{{1, 1}, {1, 2}}));
}

}  // namespace
}  // namespace qmk
