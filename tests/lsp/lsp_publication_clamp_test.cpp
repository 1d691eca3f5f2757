#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/document_publication.h"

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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Diagnostic> diagnostics(1);
    diagnostics[0].range = Range{c.given, c.given};
    clamp_ranges_to_text(diagnostics, c.text);
    EXPECT_EQ(diagnostics[0].range.start, c.expected);
    EXPECT_EQ(diagnostics[0].range.end, c.expected);
  }
}

}  // namespace
}  // namespace qmk
