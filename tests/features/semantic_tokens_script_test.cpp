/*
 * Checks how parsed script text is coloured: the type each key, operator, value and comment gets,
 * and the UTF-16 position it is given. Most tests go through one helper that parses a text, runs
 * the tokeniser with a small fixed set of tables and flattens the result to line, start, length
 * and type. The tables supply known keywords and named kinds, while other types come from the word
 * itself or from the block around it. A last group asks for ranges of lines and tests the word
 * helpers directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "features/semantic_tokens/script_tokens.h"
#include "parser/parser.h"
#include "token_tuples.h"

namespace qmk {
namespace {

using test::Tok;
using test::tuples;

// The tables the expectations rest on. Among the values below, an idea shows as class, a country
// tag as type, a technology category as enum, a sprite as property and a variable as variable,
// while a localisation key stays a string. A word in neither table, such as "other", gets its
// colour from its form or its place, or none at all.
TokenTables tables() {
  auto known = std::make_shared<KnownKeys>(KnownKeys{"limit", "has_war", "focus", "trigger_word"});
  auto kinds = std::make_shared<KindTable>(KindTable{{"my_idea", IndexKind::Idea},
                                                     {"GER", IndexKind::CountryTag},
                                                     {"industry", IndexKind::TechnologyCategory},
                                                     {"my_effect", IndexKind::ScriptedEffect},
                                                     {"my_sprite", IndexKind::Sprite},
                                                     {"my_var", IndexKind::Variable},
                                                     {"my_loc", IndexKind::LocalisationKey}});
  return {std::move(known), std::move(kinds)};
}

std::vector<Tok> full(const std::string& text, std::uint32_t shift = 0) {
  const ParsedFile parsed = parse_script(text);
  return tuples(script_semantic_tokens(parsed, tables(), shift));
}

struct Case {
  const char* name;
  std::string text;
  std::vector<Tok> tokens;
};

TEST(ScriptSemanticTokens, ValuesOperatorsAndComments) {
  // Lengths count UTF-16 units, quotes included. In the last row the two characters take 1 and 2
  // units, so with both quotes the string is 5 long although it has 8 bytes. It covers columns 4
  // to 8, which puts the next operator at 12. Unknown keys yield no token, so several rows begin
  // with the operator.
  const Case cases[] = {
      {"unknown keys get no token; value forms", "a = \"q\"\nb = 42\nc = yes\nd >= 1.5 # c",
       {{0, 2, 1, "operator"},
        {0, 4, 3, "string"},
        {1, 2, 1, "operator"},
        {1, 4, 2, "number"},
        {2, 2, 1, "operator"},
        {2, 4, 3, "boolean"},
        {3, 2, 2, "operator"},
        {3, 5, 3, "number"},
        {3, 9, 3, "comment"}}},
      {"tagged block: tag keyword and its numbers", "c = rgb { 1 2 3 }",
       {{0, 2, 1, "operator"}, {0, 4, 3, "keyword"}, {0, 10, 1, "number"}, {0, 12, 1, "number"}, {0, 14, 1, "number"}}},
      {"bare values inherit the parent", "limit = { my_idea GER }",
       {{0, 0, 5, "keyword"}, {0, 6, 1, "operator"}, {0, 10, 7, "class"}, {0, 18, 3, "type"}}},
      {"multi-line string stays on its first line", "a = \"ab\ncd\"",
       {{0, 2, 1, "operator"}, {0, 4, 3, "string"}}},
      {"UTF-16 lengths", "a = \"\xC3\xA4\xF0\x9F\x98\x80\" b = c",
       {{0, 2, 1, "operator"}, {0, 4, 5, "string"}, {0, 12, 1, "operator"}, {0, 14, 1, "string"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(full(c.text), c.tokens) << c.name;
}

TEST(ScriptSemanticTokens, KeyRules) {
  // Position decides as much as spelling. "on_startup" is a keyword directly inside the on_actions
  // block and gets nothing inside "b". Scope words and on_actions names match in any case, but a
  // parameter "x" does not: the capital X at column 40 has no token. Under an idea category
  // "my_idea" is coloured because the kind table knows it, and "other" is left out because the
  // table does not.
  const Case cases[] = {
      {"event key, parameter of the event, event id value", "country_event = { id = my_event.1 days = 3 }",
       {{0, 0, 13, "event"},
        {0, 14, 1, "operator"},
        {0, 18, 2, "property"},
        {0, 21, 1, "operator"},
        {0, 23, 10, "event"},
        {0, 34, 4, "property"},
        {0, 39, 1, "operator"},
        {0, 41, 1, "number"}}},
      {"option, scope words in any case, x and y", "option = { ROOT = { x = 1 } From = this X = 2 }",
       {{0, 0, 6, "struct"},
        {0, 7, 1, "operator"},
        {0, 11, 4, "metaScope"},
        {0, 16, 1, "operator"},
        {0, 20, 1, "parameter"},
        {0, 22, 1, "operator"},
        {0, 24, 1, "number"},
        {0, 28, 4, "metaScope"},
        {0, 33, 1, "operator"},
        {0, 35, 4, "metaScope"},
        {0, 42, 1, "operator"},
        {0, 44, 1, "number"}}},
      {"on_actions blocks", "ON_ACTIONS = { on_startup = { } On_Daily = { } other = { } }\nb = { on_startup = { } }",
       {{0, 0, 10, "keyword"},
        {0, 11, 1, "operator"},
        {0, 15, 10, "keyword"},
        {0, 26, 1, "operator"},
        {0, 32, 8, "keyword"},
        {0, 41, 1, "operator"},
        {0, 53, 1, "operator"},
        {1, 2, 1, "operator"},
        {1, 17, 1, "operator"}}},
      {"idea categories and idea names", "ideas = { country = { my_idea = { } other = { } } }",
       {{0, 6, 1, "operator"},
        {0, 10, 7, "type"},
        {0, 18, 1, "operator"},
        {0, 22, 7, "class"},
        {0, 30, 1, "operator"},
        {0, 42, 1, "operator"}}},
      {"portrait branches and sizes", "portraits = { army = { large = a medium = b } }",
       {{0, 10, 1, "operator"},
        {0, 14, 4, "keyword"},
        {0, 19, 1, "operator"},
        {0, 23, 5, "keyword"},
        {0, 29, 1, "operator"},
        {0, 31, 1, "string"},
        {0, 40, 1, "operator"},
        {0, 42, 1, "string"}}},
      {"kind table colours a key", "my_effect = yes", {{0, 0, 9, "function"}, {0, 10, 1, "operator"},
                                                      {0, 12, 3, "boolean"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(full(c.text), c.tokens) << c.name;
}

TEST(ScriptSemanticTokens, ParameterContainerReachesTwoLevels) {
  // Inside focus the keys are its parameters; inside available (a direct
  // child) still; below has_war the container is gone, so x falls to its own rule.
  const std::string text =
      "t = {\n"
      "\tfocus = {\n"
      "\t\tcost = 1\n"
      "\t\tavailable = { x = 1 has_war = { x = 2 } }\n"
      "\t}\n"
      "}";
  // The two x keys show the limit: at column 16 x is still a property of focus, at column 34 it is
  // a plain parameter. "has_war" at column 22 lies within reach of the container too, yet is a
  // keyword, so a known key wins over the property colour.
  const std::vector<Tok> expected = {
      {0, 2, 1, "operator"},
      {1, 1, 5, "keyword"},
      {1, 7, 1, "operator"},
      {2, 2, 4, "property"},
      {2, 7, 1, "operator"},
      {2, 9, 1, "number"},
      {3, 2, 9, "property"},
      {3, 12, 1, "operator"},
      {3, 16, 1, "property"},
      {3, 18, 1, "operator"},
      {3, 20, 1, "number"},
      {3, 22, 7, "keyword"},
      {3, 30, 1, "operator"},
      {3, 34, 1, "parameter"},
      {3, 36, 1, "operator"},
      {3, 38, 1, "number"},
  };
  EXPECT_EQ(full(text), expected);
}

TEST(ScriptSemanticTokens, ScalarRules) {
  // The rows also fix which rule wins. "name" makes its value a string even when the kind table
  // knows the word, while "effect" lets the table decide. "SEARCH_FILTERS" beats the known keyword
  // "has_war", but "technology_categories" does not beat the country tag GER. Of the variable
  // prefixes "var:" and "temp_var:" count, and "tempvar:" does not.
  struct Scalar {
    const char* text;
    const char* type;
  };
  // Each is "<parent> = <value>"; the value token starts after "<parent> = ".
  const Scalar cases[] = {
      {"name = my_idea", "string"},         {"desc = GER", "string"},
      {"custom_description = GER", "string"}, {"effect = my_idea", "class"},
      {"effect = my_loc", "string"},        {"set = var:foo", "variable"},
      {"set = temp_var:x", "variable"},     {"set = tempvar:x", "string"},
      {"set = my_var", "variable"},         {"date = 1936.1.1", "number"},
      {"id = my_event.1", "event"},         {"id = plain", "string"},
      {"id = 42", "number"},                {"technology_categories = industry", "enum"},
      {"search_filters = ANYTHING", "enumMember"}, {"SEARCH_FILTERS = has_war", "enumMember"},
      {"a = has_war", "keyword"},           {"a = PREV", "metaScope"},
      {"text = root", "metaScope"},         {"a = my_sprite", "property"},
      {"technology_categories = GER", "type"},
  };
  for (const Scalar& c : cases) {
    const std::string text = c.text;
    // The 3 is the length of " = ". For "id = 42" the separator is found at 2, so the value starts
    // at 5 and is 7 - 5 = 2 long.
    const std::size_t at = text.find(" = ") + 3;
    const std::vector<Tok> tokens = full(text);
    ASSERT_FALSE(tokens.empty()) << text;
    // The value is taken from the end because the key may or may not have a token of its own, so
    // its index from the front varies.
    const Tok& value = tokens.back();
    EXPECT_EQ(value.start, at) << text;
    EXPECT_EQ(value.length, text.size() - at) << text;
    EXPECT_EQ(value.type, c.type) << text;
  }
}

TEST(ScriptSemanticTokens, LineEndsAndFirstLineShift) {
  // Shared by the three rows below: a line feed, a carriage return with a line feed, and a lone
  // carriage return must each count as one line end.
  const std::vector<Tok> two_lines = {
      {0, 2, 1, "operator"}, {0, 4, 3, "string"}, {1, 2, 1, "operator"}, {1, 4, 3, "boolean"}};
  const Case cases[] = {
      {"line feeds", "a = \"x\"\nb = yes\n", two_lines},
      {"carriage return and line feed", "a = \"x\"\r\nb = yes\r\n", two_lines},
      {"lone carriage returns", "a = \"x\"\rb = yes\r", two_lines},
  };
  for (const Case& c : cases) EXPECT_EQ(full(c.text), c.tokens) << c.name;

  // A dropped byte-order mark moves line 0 only.
  const std::vector<Tok> shifted = {
      {0, 3, 1, "operator"}, {0, 5, 3, "string"}, {1, 2, 1, "operator"}, {1, 4, 3, "boolean"}};
  EXPECT_EQ(full("\xEF\xBB\xBF" "a = \"x\"\rb = yes", 1), shifted);
  // The same shift on a text without the mark gives the same tokens, so the caller alone decides
  // the offset.
  EXPECT_EQ(full("a = \"x\"\nb = yes", 1), shifted);
  // A string holding a lone carriage return stops at it.
  EXPECT_EQ(full("a = \"x\ry\""), (std::vector<Tok>{{0, 2, 1, "operator"}, {0, 4, 2, "string"}}));
  // A string running onto the next line stops at its first line's end;
  // lines with wider characters count UTF-16 units.
  const std::vector<std::pair<std::string, std::vector<Tok>>> runs = {
      {"a = \"x\ny\"", {{0, 2, 1, "operator"}, {0, 4, 2, "string"}}},
      {"a = \"x\r\ny\"", {{0, 2, 1, "operator"}, {0, 4, 2, "string"}}},
      {"a = \"\xC3\xA9\xF0\x9F\x98\x80\" b = \"x\"\nc = \"\xC3\xA9\"",
       {{0, 2, 1, "operator"}, {0, 4, 5, "string"}, {0, 12, 1, "operator"}, {0, 14, 3, "string"},
        {1, 2, 1, "operator"}, {1, 4, 3, "string"}}},
  };
  for (const auto& [text, tokens] : runs) EXPECT_EQ(full(text), tokens) << text;
}

// A range is widened to whole top-level statements, so any line inside a block brings back all of
// that block's tokens.
TEST(ScriptSemanticTokens, RangeTakesWholeTopLevelStatements) {
  std::string text = "a = {\n";
  for (int i = 0; i < 30; ++i) text += "\tb = c\n";
  text += "}\nlast = yes\n";  // the block closes on line 31; "last" is on line 32
  const ParsedFile parsed = parse_script(text);
  const auto all = tuples(script_semantic_tokens(parsed, tables()));
  const auto range = [&](std::uint32_t first, std::uint32_t last) {
    return tuples(script_semantic_tokens_in_range(parsed, tables(), first, last));
  };
  const std::vector<Tok> first_statement(all.begin(), all.end() - 2);
  // One operator for "a", an operator and a string for each of the 30 inner lines, and two tokens
  // for "last": 63 in all. The keys are unknown and add none.
  ASSERT_EQ(all.size(), 1 + 30 * 2 + 2);
  EXPECT_EQ(range(10, 12), first_statement);
  EXPECT_EQ(range(0, 0), first_statement);
  EXPECT_EQ(range(31, 31), first_statement);
  EXPECT_EQ(range(32, 40), (std::vector<Tok>{{32, 5, 1, "operator"}, {32, 7, 3, "boolean"}}));
  // The range starts after the last statement, so the answer is empty.
  EXPECT_EQ(range(33, 50), std::vector<Tok>{});
  EXPECT_EQ(range(0, 100), all);
}

TEST(ScriptSemanticTokens, WordTests) {
  for (const char* w : {"root", "ROOT", "From", "this", "pReV"}) EXPECT_TRUE(is_scope_word(w)) << w;
  // The whole word has to match: longer and shorter words, dotted chains and the empty word are
  // refused.
  for (const char* w : {"roots", "fro", "FROM.FROM", ""}) EXPECT_FALSE(is_scope_word(w)) << w;
  EXPECT_TRUE(is_ideas_key("ideas"));
  EXPECT_TRUE(is_ideas_key("idea_categories"));
  // Unlike the scope words, these keys are matched with their exact case.
  EXPECT_FALSE(is_ideas_key("Ideas"));
}

}  // namespace
}  // namespace qmk
