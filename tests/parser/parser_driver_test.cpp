/*
 * Checks what parse_script does around the grammar: mending the input, recovering after unreadable
 * lines, the text, range and order of its findings, and its limits on depth and time. Expected
 * trees are written in the compact form of dump, so one table row can state both what was kept and
 * what was reported. Ranges are zero-based with byte columns and refer to the text the tree holds,
 * which can differ from the input. The last test covers the overload that takes shared text, which
 * avoids a copy when nothing needs mending.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "parser/parser.h"
#include "parser_dump.h"
#include "parser_messages.h"

namespace qmk {
namespace {

using test::dump;
using test::k6000;
using test::k6001;

const std::string k6003 =
    "QMK6003: Accidental double assignment `key = value = value` on one line. HOI4 does not allow this "
    "(Clausewitz throws \"Unexpected token: =\"). Remove the extra `=`: use `key = value`, or a block "
    "`key = { ... }`.";
const std::string k6004 =
    "QMK6004: Malformed number starting with a dot. The engine rejects `.5` (\"Malformed token: .5\") "
    "\xE2\x80\x94 write it with a leading zero: `0.5`.";

std::string k6002(int line, int col) {
  return "QMK6002: Section sign `\xC2\xA7` in unquoted value at L" + std::to_string(line) + ":" +
         std::to_string(col) +
         ". The engine either silently corrupts the value to 0 or errors out depending on position.";
}

TEST(ParserDriver, FindingsWithMessagesAndRanges) {
  struct Case {
    std::string text;
    std::string tree;
    std::vector<ParseError> errors;
  };
  // QMK6000 marks the first column of the last line, and a final line feed starts no further line.
  // Near findings quote at most 30 characters, and their range is at most 20 columns wide. QMK6003
  // runs from one "=" through the next, columns 2 to 7 in "a = b = c"; in a longer chain the next
  // finding starts at the "=" that ended the one before.
  const Case cases[] = {
      {"\xEF\xBB\xBF", "", {}},
      {"\xEF\xBB\xBF" "a = 1", "a=N1", {}},
      {"a = 1\n\xEF\xBB\xBF", "a=N1", {{"Parsing error near: '\xEF\xBB\xBF'", {1, 0, 1, 3}}}},
      {"a = {", "a={}", {{k6000, {0, 0, 0, 1}}}},
      {"a = {\nb = 1\n", "a={b=N1}", {{k6000, {1, 0, 1, 1}}}},
      {"a = {\n\n", "a={}", {{k6000, {1, 0, 1, 1}}}},
      {"a = 1\n}\nb = 2", "a=N1 b=N2", {{k6001, {1, 0, 1, 1}}}},
      {"a = 1\n!! }\nb = 2", "a=N1 b=N2", {{k6001, {1, 0, 1, 4}}}},
      {"a = 1\n!!! x\nb = 2", "a=N1 b=N2", {{"Parsing error near: '!!! x'", {1, 0, 1, 5}}}},
      {"a = 1, b = 2", "a=N1", {{"Parsing error near: ', b = 2'", {0, 5, 0, 12}}}},
      {std::string(40, '!'), "",
       {{"Parsing error near: '" + std::string(30, '!') + "...'", {0, 0, 0, 20}}}},
      // 31 bytes but 30 characters: shown whole, with "..." appended.
      {std::string(29, '!') + "\xC3\xA9", "",
       {{"Parsing error near: '" + std::string(29, '!') + "\xC3\xA9" + "...'", {0, 0, 0, 20}}}},
      {"!\n", "", {{"Parsing error near: '!'", {0, 0, 0, 1}}}},
      {"! ! \r\nb = 1", "b=N1", {{"Parsing error near: '! !'", {0, 0, 0, 4}}}},
      // The sign is read into the value: one finding, the line kept.
      {"x = \"a\"\ny = \xC2\xA7", "x=\"a\" y=\xC2\xA7", {{k6002(2, 5), {1, 4, 1, 6}}}},
      {"x = \"\xC2\xA7\" # \xC2\xA7", "x=\"\xC2\xA7\" # \xC2\xA7", {}},
      {"a = b = c", "a=c", {{k6003, {0, 2, 0, 7}}}},
      {"a = b = c = d", "a=d", {{k6003, {0, 2, 0, 7}}, {k6003, {0, 6, 0, 11}}}},
      {"a = b\n= c", "a=c", {{k6003, {0, 2, 1, 1}}}},
      {"a = b == c", "a=b", {{"Parsing error near: '== c'", {0, 6, 0, 10}}}},
      {"a >= b", "a>=b", {}},
      {"a = \"x=y\"", "a=\"x=y\"", {}},
      {"a = { b = c }", "a={b=c}", {}},
      // Findings the interface files' reader accepts say so.
      {"x = .5", "x=.5", {{k6004, {0, 4, 0, 6}, true}}},
      {"x = { .25 }", "x={.25}", {{k6004, {0, 6, 0, 9}, true}}},
      {"x = 0.5 y = -.5 z = a.5", "x=N0.5 y=N-0.5 z=a.5", {}},
      {"s = \"{\" # {\n", "s=\"{\" # {", {}},
      // A carriage return alone ends a comment's line.
      {"a = { # n\r}\rb = 1\r", "a={# n} b=N1", {}},
      {"a = 1\r# n\r}\rb = 2", "a=N1 # n b=N2", {{k6001, {0, 10, 0, 11}}}},
  };
  for (const auto& c : cases) {
    const ParsedFile f = parse_script(c.text);
    EXPECT_EQ(dump(f), c.tree) << c.text;
    EXPECT_EQ(f.errors, c.errors) << c.text;
    // The expected flag is derived from the input: the unclosed rows are "a = {" and those
    // starting with "a = {" and a line feed. A new row must fit this pattern or the condition has
    // to change.
    EXPECT_EQ(f.unclosed, c.text.starts_with("a = {\n") || c.text == "a = {") << c.text;
  }
}

TEST(ParserDriver, FindingOrder) {
  // Near findings first, then 6002, 6003, 6004, then strays, then 6000.
  const ParsedFile f = parse_script("}\nx = .5\ny = a = b\n!!\nz = \xC2\xA7!\nw = { {");
  // Findings are grouped by kind, not by position: the stray brace on the first line comes sixth.
  // The first seven characters are enough to tell the kinds apart.
  std::vector<std::string> codes;
  for (const auto& e : f.errors) codes.push_back(e.message.substr(0, 7));
  EXPECT_EQ(codes, (std::vector<std::string>{"Parsing", "Parsing", "QMK6002", "QMK6003", "QMK6004", "QMK6001",
                                             "QMK6000"}));
  EXPECT_TRUE(f.unclosed);
}

TEST(ParserDriver, BomOnlyStrippedAtStart) {
  const ParsedFile f = parse_script("\xEF\xBB\xBF" "a = b");
  EXPECT_EQ(f.text_view(), "a = b");
  // The key starts at column 0, so ranges count from after the removed mark.
  EXPECT_EQ(f.items[0].statement()->key_range(), (LineColRange{0, 0, 0, 1}));
}

TEST(ParserDriver, InvalidUtf8IsReplaced) {
  // The literal is split because a hex escape takes every hex digit that follows, and "c" is one.
  // The bad byte becomes the three-byte U+FFFD, so later offsets refer to the mended text; that
  // character also ends the word, leaving "b" as the value.
  const ParsedFile f = parse_script("a = b\xFF" "c");
  EXPECT_EQ(f.text_view(), "a = b\xEF\xBF\xBD" "c");
  EXPECT_EQ(dump(f), "a=b");
}

TEST(ParserDriver, UnreadableLastLineStopsReading) {
  // Recovery resumes on the line after the failure. There is none here, so "b = 2" is lost
  // although it could be read by itself.
  const ParsedFile f = parse_script("a = 1\n!! b = 2");
  EXPECT_EQ(dump(f), "a=N1");
  ASSERT_EQ(f.errors.size(), 1u);
}

TEST(ParserDriver, DeepNestingIsReportedNotRecursed) {
  struct Case {
    std::string text;
    bool unclosed;
  };
  // The unclosed flag must stay right past the depth limit, so braces too deep to become nodes
  // still count towards the balance.
  const Case cases[] = {
      {std::string(100000, '{'), true},
      {std::string(100000, '{') + std::string(100000, '}'), false},
      {[] {
         std::string s;
         for (int i = 0; i < 20000; ++i) s += "a = {\n";
         for (int i = 0; i < 20000; ++i) s += "}\n";
         return s;
       }(),
       false},
  };
  for (const auto& c : cases) {
    const ParsedFile f = parse_script(c.text);
    EXPECT_EQ(f.unclosed, c.unclosed);
    bool reported = false;
    for (const auto& e : f.errors)
      reported |= e.message.find("nested deeper than 256 levels") != std::string::npos;
    EXPECT_TRUE(reported);
  }
  // The limit itself still parses.
  const ParsedFile ok = parse_script(std::string(kMaxBlockDepth, '{') + std::string(kMaxBlockDepth, '}'));
  EXPECT_TRUE(ok.errors.empty());
  const AstNode* n = &ok.items[0];
  // Counting starts at 1 because n already points at the outermost block; the walk stops at the
  // innermost one, which is empty.
  std::uint32_t depth = 1;
  while (!n->value()->children()->empty()) n = &(*n->value()->children())[0], ++depth;
  EXPECT_EQ(depth, kMaxBlockDepth);
}

TEST(ParserDriver, ManyFailingLinesWithBracesStayFast) {
  // Every failing line triggers a stray-brace search; they share one scan of the text.
  std::string text = "{\n";
  // Makes about 1.35 MB of text, 50,000 lines of 27 bytes. Scanning all of it again for each
  // failing line would cost billions of steps. Nothing here measures time, so a regression shows
  // only as a slow test.
  for (int i = 0; i < 50000; ++i) text += "word , other words \"q\" # c\n";
  const ParsedFile f = parse_script(text);
  // One finding per line at its comma, and QMK6000.
  EXPECT_EQ(f.errors.size(), 50001u);
}

TEST(ParserDriver, OffsetToLineCol) {
  const std::string text = "ab\ncd\n\xC3\xA9x";
  EXPECT_EQ(offset_to_line_col(text, 0), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
  EXPECT_EQ(offset_to_line_col(text, 2), (std::pair<std::uint32_t, std::uint32_t>{0, 2}));
  EXPECT_EQ(offset_to_line_col(text, 3), (std::pair<std::uint32_t, std::uint32_t>{1, 0}));
  EXPECT_EQ(offset_to_line_col(text, 8), (std::pair<std::uint32_t, std::uint32_t>{2, 2}));
}

}  // namespace
}  // namespace qmk

namespace qmk {
namespace {

// A shared text that can be read as it is becomes the tree's own text; one
// that needs mending is copied, and the copy is what the tree reads.
TEST(ParserSharedText, KeptWhenReadableAsItIs) {
  struct Case {
    const char* name;
    std::string text;
    bool shared;
    std::string tree_text;
  };
  const Case cases[] = {
      {"plain", "a = { b = c }\n", true, "a = { b = c }\n"},
      {"empty", "", true, ""},
      {"byte-order mark", "\xEF\xBB\xBF" "a = b\n", false, "a = b\n"},
      {"invalid UTF-8", "a = \xFF\n", false, "a = \xEF\xBF\xBD\n"},
  };
  for (const auto& c : cases) {
    auto text = std::make_shared<const std::string>(c.text);
    const ParsedFile parsed = parse_script(text);
    // Compares the pointers, not the contents, so it is true only if the tree holds the caller's
    // own string object.
    EXPECT_EQ(parsed.text == text, c.shared) << c.name;
    EXPECT_EQ(parsed.text_view(), c.tree_text) << c.name;
    // The overload taking a view must find the same things as the shared one, whichever way the
    // text was obtained.
    const ParsedFile copied = parse_script(std::string_view(c.text));
    EXPECT_EQ(parsed.errors, copied.errors) << c.name;
    EXPECT_EQ(parsed.items.size(), copied.items.size()) << c.name;
  }
}

}  // namespace
}  // namespace qmk
