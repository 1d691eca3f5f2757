/*
 * Tests reading colour codes in two steps: find_textcolors_blocks cuts the blocks out of raw text,
 * and read_color_codes matches the entries in a block and adds them to an output map. A block
 * carries its line, its inner text and the column just after its opening brace, so that the second
 * step can report entries at their place in the whole file. The first test checks the blocks
 * alone; the second chains both steps through read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "extract/text_colors.h"

namespace qmk {
namespace {

TEST(FindTextcolorsBlocks, Blocks) {
  struct Row {
    std::string_view label, text;
    std::vector<TextColorsBlock> expected;
  };
  // Blocks are found by matching text and counting braces, so a brace in a comment counts: in
  // "textcolors = { # }" the block ends right after the #. The third value is 14 in the plain case
  // because "textcolors = {" is 14 bytes long. The line is that of the brace, not of the word
  // before it.
  const Row rows[] = {
      {"first line", "textcolors = { W = { 1 2 3 } }", {{0, " W = { 1 2 3 } ", 14}}},
      {"lines and columns",
       "a\n\tb = {\n\t\ttextcolors = {\n\t\t\tW = { 1 2 3 }\n\t\t}\n}",
       {{2, "\n\t\t\tW = { 1 2 3 }\n\t\t", 16}}},
      {"no blanks around =", "textcolors={ W = { 1 2 3 } }", {{0, " W = { 1 2 3 } ", 12}}},
      {"two blanks", "textcolors  = { W = { 1 2 3 } }", {{0, " W = { 1 2 3 } ", 15}}},
      {"brace on the next line", "textcolors =\n{ W = { 1 2 3 } }", {{1, " W = { 1 2 3 } ", 1}}},
      {"part of a longer name", "my_textcolors = { W = { 1 2 3 } }\ntextcolors_x = { }", {}},
      {"no block after it", "textcolors = yes", {}},
      {"other letter case", "textColors = { W = { 1 2 3 } }", {}},
      {"inside a comment", "# textcolors = { W = { 1 2 3 } }", {{0, " W = { 1 2 3 } ", 16}}},
      {"braces in comments and strings count", "textcolors = { # }\n \"{\" } }", {{0, " # ", 14}}},
      {"at the very end", "x\ntextcolors = {", {{1, "", 14}}},
      {"empty block", "textcolors = {}", {{0, "", 14}}},
      {"unclosed: runs to the end, last byte kept", "textcolors = {\nW = { 1 2 3 }", {{0, "\nW = { 1 2 3 }", 14}}},
      {"unclosed: the search ends", "textcolors = { { textcolors = { }", {{0, " { textcolors = { }", 14}}},
      {"an opening inside a block is not found again",
       "textcolors = { textcolors = { } }",
       {{0, " textcolors = { } ", 14}}},
      {"two blocks", "textcolors = { a }\ntextcolors = { b }\n", {{0, " a ", 14}, {1, " b ", 14}}},
      {"search goes on at the closing brace", "textcolors = {}textcolors = {}", {{0, "", 14}, {0, "", 29}}},
      {"no block", "", {}},
  };
  for (const Row& row : rows) EXPECT_EQ(find_textcolors_blocks(row.text), row.expected) << row.label;
}

// One map takes the entries of the blocks in order, so a letter met again overwrites its earlier
// record. Each row ends with a blank, which is why the expected strings do too.
std::string read(const std::vector<TextColorsBlock>& blocks) {
  ExtractorOutput<TextColorRecord> out;
  for (const TextColorsBlock& block : blocks) read_color_codes(block, "interface/core.gfx", out);
  std::vector<std::string> rows;
  for (const auto& [name, r] : out) {
    EXPECT_EQ(r.file, "interface/core.gfx");
    rows.push_back(r.name + "=" + std::to_string(r.r) + "," + std::to_string(r.g) + "," + std::to_string(r.b) + "@" +
                   std::to_string(r.range.start_line) + ":" + std::to_string(r.range.start_col) + "-" +
                   std::to_string(r.range.end_line) + ":" + std::to_string(r.range.end_col));
  }
  // Sorting keeps the expected text independent of the map's iteration order.
  std::sort(rows.begin(), rows.end());
  std::string s;
  for (const std::string& row : rows) s += row + " ";
  return s;
}

TEST(ReadColorCodes, Entries) {
  struct Row {
    std::string_view label, text, expected;
  };
  // An entry on the opening line adds the block's column: the block starts at 16 and W is one byte
  // in, hence 17. The end is the start plus the entry's length in bytes, so the entry split over
  // two lines, 13 bytes with its line feed, ends at 13. A component of 300 matches and reads 0,
  // while 1000 keeps its entry from matching.
  const Row rows[] = {
      {"one entry per line", "gui = {\n\ttextcolors = {\n\t\tW = { 255 255 255 }\n\t\tb = { 0 0 0 } # black\n\t}\n}",
       "W=255,255,255@2:2-2:21 b=0,0,0@3:2-3:15 "},
      {"quoted letter", "textcolors = {\n \"W\" = { 1 2 3 }\n}", "W=1,2,3@1:1-1:16 "},
      {"component above 255 reads 0", "textcolors = {\nR = { 300 0 007 }\n}", "R=0,0,7@1:0-1:17 "},
      {"two-character key gives its last character", "textcolors = {\nAB = { 1 2 3 }\n}", "B=1,2,3@1:1-1:14 "},
      {"entry over two lines stays on its first line", "textcolors = {\nW = { 1 2\n3 }\n}", "W=1,2,3@1:0-1:13 "},
      {"entry on the opening line is placed in the file line", "  textcolors = { W = { 1 2 3 } }",
       "W=1,2,3@0:17-0:30 "},
      {"entries that do not match", "textcolors = {\nA = { 1 2 }\nB = { 1 2 3 4 }\nC = { 1000 2 3 }\nD = { 1 2 x }\n}",
       ""},
      {"multi-byte letter", "textcolors = {\n\xc3\xa9 = { 1 2 3 }\n}", "\xc3\xa9=1,2,3@1:0-1:14 "},
      {"non-ASCII digit matches and reads 0", "textcolors = {\nX = { 1 \xd9\xa3 3 }\n}", "X=1,0,3@1:0-1:14 "},
      {"Unicode blank", "textcolors = {\nX =\xc2\xa0{ 1 2 3 }\n}", "X=1,2,3@1:0-1:14 "},
      {"later entry of a letter wins across blocks",
       "textcolors = {\nW = { 1 1 1 }\n}\ntextcolors = {\nW = { 2 2 2 }\n}", "W=2,2,2@4:0-4:13 "},
      {"unclosed block is still read", "textcolors = {\nW = { 1 2 3 }", "W=1,2,3@1:0-1:13 "},
      {"CRLF lines", "textcolors = {\r\n\tW = { 1 2 3 }\r\n}", "W=1,2,3@1:1-1:14 "},
  };
  for (const Row& row : rows) EXPECT_EQ(read(find_textcolors_blocks(row.text)), row.expected) << row.label;
}

}  // namespace
}  // namespace qmk
