/*
 * Checks the tokenisers that work straight on text without a script parse: one for localisation
 * files, one for semicolon-separated tables. Both go line by line, accept all three line endings
 * and count columns in UTF-16 units. The localisation one splits a line into key, colon, version
 * and quoted text, then splits the text further into codes, commands, variables and escapes. The
 * table one chooses a field's type mostly by its column and the number of separators on the line.
 * It can also answer with nothing at all, so its result is tested before use.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/semantic_tokens/text_tokens.h"
#include "token_tuples.h"

namespace qmk {
namespace {

using test::Tok;
using test::tuples;

struct Case {
  const char* name;
  std::string text;
  // In the order the tokeniser emits them, which the comparison checks along with the content.
  std::vector<Tok> tokens;
};

TEST(LocSemanticTokens, LinesKeysVersionsAndTexts) {
  // Quotes are tokens of their own, apart from the text between them. In the first row the section
  // sign is two bytes but one unit, so the code at column 8 is 2 long and "Hello" starts at 10. An
  // unclosed text runs from its opening quote, so the quote is covered twice: in the "abc" row by
  // {0, 4, 1} and again by {0, 4, 4}. Tokens may also overlap when a command holds a variable:
  // there the function and the first "$" both start at column 5, with the function first.
  const Case cases[] = {
      {"full entry with codes, commands, variables and an escape",
       " KEY:0 \"\xC2\xA7YHello\xC2\xA7! [GetName] $VAR$\\n\"",
       {{0, 1, 3, "type"},     {0, 4, 1, "operator"},  {0, 5, 1, "number"},   {0, 7, 1, "string"},
        {0, 8, 2, "operator"}, {0, 10, 5, "string"},   {0, 15, 2, "operator"}, {0, 17, 1, "string"},
        {0, 18, 1, "operator"}, {0, 19, 7, "function"}, {0, 26, 1, "operator"}, {0, 27, 1, "string"},
        {0, 28, 1, "operator"}, {0, 29, 3, "variable"}, {0, 32, 1, "operator"}, {0, 33, 2, "escapeCharacter"},
        {0, 35, 1, "string"}}},
      {"header with indentation and a trailing comment", "  l_english: # note",
       {{0, 2, 9, "keyword"}, {0, 11, 1, "operator"}}},
      {"header name is a prefix", "l_englishX:", {{0, 0, 10, "keyword"}, {0, 10, 1, "operator"}}},
      {"comment line from its #", "\t# a comment", {{0, 1, 11, "comment"}}},
      {"blank and colon-less lines give nothing", "   \n\njust words\n", {}},
      {"empty text gives both quotes", "K:0 \"\"",
       {{0, 0, 1, "type"}, {0, 1, 1, "operator"}, {0, 2, 1, "number"}, {0, 4, 1, "string"}, {0, 5, 1, "string"}}},
      {"escaped quote does not close", "K: \"a\\\"b\"",
       {{0, 0, 1, "type"},
        {0, 1, 1, "operator"},
        {0, 3, 1, "string"},
        {0, 4, 1, "string"},
        {0, 5, 2, "escapeCharacter"},
        {0, 7, 1, "string"},
        {0, 8, 1, "string"}}},
      {"unclosed text runs to the line end from its quote", " K: \"abc",
       {{0, 1, 1, "type"}, {0, 2, 1, "operator"}, {0, 4, 1, "string"}, {0, 4, 4, "string"}}},
      {"quote as the last character", "K: \"", {{0, 0, 1, "type"}, {0, 1, 1, "operator"}, {0, 3, 1, "string"},
                                               {0, 3, 1, "string"}}},
      {"second colon before the quote", "K:0:\"x\"",
       {{0, 0, 1, "type"},
        {0, 1, 1, "operator"},
        {0, 2, 1, "number"},
        {0, 3, 1, "operator"},
        {0, 4, 1, "string"},
        {0, 5, 1, "string"},
        {0, 6, 1, "string"}}},
      {"no quote: key and colon only", "K:1", {{0, 0, 1, "type"}, {0, 1, 1, "operator"}, {0, 2, 1, "number"}}},
      {"line starting with the colon has no key", ":0 \"a\"",
       {{0, 0, 1, "operator"}, {0, 1, 1, "number"}, {0, 3, 1, "string"}, {0, 4, 1, "string"}, {0, 5, 1, "string"}}},
      {"lone [ and $ are plain text", "K: \"a[b $c\"",
       {{0, 0, 1, "type"}, {0, 1, 1, "operator"}, {0, 3, 1, "string"}, {0, 4, 6, "string"}, {0, 10, 1, "string"}}},
      {"section sign before a space or at the end is plain", "K: \"\xC2\xA7 x\xC2\xA7\"",
       {{0, 0, 1, "type"}, {0, 1, 1, "operator"}, {0, 3, 1, "string"}, {0, 4, 4, "string"}, {0, 8, 1, "string"}}},
      {"UTF-16 columns: no-break space, Cyrillic key, astral character",
       "\xC2\xA0\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87:0 \"\xF0\x9F\x98\x80" "a\"",
       {{0, 1, 4, "type"},
        {0, 5, 1, "operator"},
        {0, 6, 1, "number"},
        {0, 8, 1, "string"},
        {0, 9, 3, "string"},
        {0, 12, 1, "string"}}},
      {"command holding a variable overlaps it", "K: \"[$V$]\"",
       {{0, 0, 1, "type"},
        {0, 1, 1, "operator"},
        {0, 3, 1, "string"},
        {0, 4, 1, "operator"},
        {0, 5, 3, "function"},
        {0, 5, 1, "operator"},
        {0, 6, 1, "variable"},
        {0, 7, 1, "operator"},
        {0, 8, 1, "operator"},
        {0, 9, 1, "string"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(tuples(loc_semantic_tokens(c.text)), c.tokens) << c.name;
}

TEST(LocSemanticTokens, LineEndsAndByteOrderMark) {
  const std::vector<Tok> second_line = {{1, 1, 1, "type"},   {1, 2, 1, "operator"}, {1, 3, 1, "number"},
                                        {1, 5, 1, "string"}, {1, 6, 1, "string"},   {1, 7, 1, "string"}};
  std::vector<Tok> with_header = {{0, 0, 9, "keyword"}, {0, 9, 1, "operator"}};
  with_header.insert(with_header.end(), second_line.begin(), second_line.end());
  // The mark is three bytes but one UTF-16 unit, so the header moves from column 0 to 1 and its
  // colon from 9 to 10.
  std::vector<Tok> after_mark = {{0, 1, 9, "keyword"}, {0, 10, 1, "operator"}};
  after_mark.insert(after_mark.end(), second_line.begin(), second_line.end());
  const Case cases[] = {
      {"line feeds", "l_english:\n K:0 \"a\"\n", with_header},
      {"carriage return and line feed", "l_english:\r\n K:0 \"a\"\r\n", with_header},
      {"lone carriage returns", "l_english:\r K:0 \"a\"\r", with_header},
      // The mark counts one unit of line 0 but does not hide the header.
      {"byte-order mark before the header", "\xEF\xBB\xBFl_english:\n K:0 \"a\"\n", after_mark},
      {"byte-order mark before a comment", "\xEF\xBB\xBF# c", {{0, 1, 3, "comment"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(tuples(loc_semantic_tokens(c.text)), c.tokens) << c.name;
}

TEST(CsvSemanticTokens, ColumnsHeadersAndComments) {
  // Type follows position, not content: in a short row even "a" or "x" is a number. Eight
  // separators select the province layout, where fields 4 and 5 are keywords, field 6 a type and
  // field 8 a string, counted from 0. Nine select the adjacency layout, where field 2 is the
  // keyword and the last two are strings. Trimming moves the start as well: in "  12 ;x" the
  // number begins at column 2 with length 2, and x is at 6.
  const Case cases[] = {
      {"three numbers", "1;2;3", {{0, 0, 1, "number"}, {0, 2, 1, "number"}, {0, 4, 1, "number"}}},
      {"header in any case, every field a keyword", "Province;red;green;blue;x;y",
       {{0, 0, 8, "keyword"},
        {0, 9, 3, "keyword"},
        {0, 13, 5, "keyword"},
        {0, 19, 4, "keyword"},
        {0, 24, 1, "keyword"},
        {0, 26, 1, "keyword"}}},
      {"blank field gives nothing but keeps its index", "a; ;b", {{0, 0, 1, "number"}, {0, 4, 1, "number"}}},
      {"fields are trimmed", "  12 ;x", {{0, 2, 2, "number"}, {0, 6, 1, "number"}}},
      {"province table columns (8 separators)", "1;2;3;4;land;true;plains;5;name",
       {{0, 0, 1, "number"},
        {0, 2, 1, "number"},
        {0, 4, 1, "number"},
        {0, 6, 1, "number"},
        {0, 8, 4, "keyword"},
        {0, 13, 4, "keyword"},
        {0, 18, 6, "type"},
        {0, 25, 1, "number"},
        {0, 27, 4, "string"}}},
      {"adjacency table columns (9 separators)", "1;2;sea;4;5;6;7;8;rule;comment",
       {{0, 0, 1, "number"},
        {0, 2, 1, "number"},
        {0, 4, 3, "keyword"},
        {0, 8, 1, "number"},
        {0, 10, 1, "number"},
        {0, 12, 1, "number"},
        {0, 14, 1, "number"},
        {0, 16, 1, "number"},
        {0, 18, 4, "string"},
        {0, 23, 7, "string"}}},
      {"comment lines", "# a\n  #b", {{0, 0, 3, "comment"}, {1, 2, 2, "comment"}}},
      {"carriage return and line feed", "1;2\r\n3;4\r\n",
       {{0, 0, 1, "number"}, {0, 2, 1, "number"}, {1, 0, 1, "number"}, {1, 2, 1, "number"}}},
      {"lone carriage returns", "1;2\r3;4\r",
       {{0, 0, 1, "number"}, {0, 2, 1, "number"}, {1, 0, 1, "number"}, {1, 2, 1, "number"}}},
      {"byte-order mark before the header", "\xEF\xBB\xBFprovince;red\n1;2",
       {{0, 1, 8, "keyword"}, {0, 10, 3, "keyword"}, {1, 0, 1, "number"}, {1, 2, 1, "number"}}},
      {"non-ASCII field", "\xC3\xA4\xC3\xA4;x", {{0, 0, 2, "number"}, {0, 3, 1, "number"}}},
  };
  for (const Case& c : cases) {
    const auto answer = csv_semantic_tokens(c.text);
    // Must hold before the answer is dereferenced; an absent answer stands for a text without any
    // token.
    ASSERT_TRUE(answer) << c.name;
    EXPECT_EQ(tuples(*answer), c.tokens) << c.name;
  }
}

TEST(CsvSemanticTokens, NoTokenGivesNone) {
  // A text with no separator on any line has no fields to colour, and neither has one that is
  // blank or holds just a byte-order mark. The expected result is an absent answer rather than an
  // empty list.
  for (const char* text : {"", "no separators here", "   \n\t\n", "\xEF\xBB\xBF", "a\nb\r\nc"})
    EXPECT_FALSE(csv_semantic_tokens(text)) << text;
}

}  // namespace
}  // namespace qmk
