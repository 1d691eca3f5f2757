/*
 * Checks the outline built from a parsed script: which symbols appear, how they nest, and their
 * names, kinds, details and ranges. The table test writes the symbol tree as indented text and
 * compares whole strings, so a missing, extra or misplaced symbol fails its row. The two range
 * tests look at the symbols directly, with columns counted in UTF-16 units. They also cover a byte
 * order mark and a parse that doesn't belong to the document text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/symbols/document_symbols.h"
#include "parser/parser.h"

namespace qmk::test {
namespace {

// One line per symbol: indentation by depth, then name | kind | detail.
void render(const std::vector<DocumentSymbol>& symbols, int depth, std::string& out) {
  // A parent is written before its children, and children in their given order, so the text pins
  // both nesting and order. A missing detail becomes a dash, which makes its absence visible in
  // the expected strings.
  for (const DocumentSymbol& s : symbols) {
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + s.name + " | " +
           std::to_string(static_cast<int>(s.kind)) + " | " + s.detail.value_or("-") + "\n";
    render(s.children, depth + 1, out);
  }
}

std::string outline(std::string_view text) {
  // The document text is taken from the parse itself, so the two agree here.
  const ParsedFile parsed = parse_script(text);
  std::string out;
  render(build_document_symbols(parsed, parsed.text_view()), 0, out);
  return out;
}

TEST(DocumentSymbols, OutlineNamesKindsAndDetails) {
  struct Case {
    const char* what;
    const char* text;
    const char* expected;
  };
  // The item count in a detail covers more than the child symbols: a block holding only a comment
  // counts one item yet has no children, and in x = { { b = 2 } 7 } the bare 7 is the second item.
  // An event with id = 5 id = ev.2 is headed by ev.2, while both ids stay as children.
  const std::vector<Case> cases = {
      {"news event with title", "news_event = { id = my_news.1 title = my_news.1.t }",
       "news_event (my_news.1) | 24 | title: my_news.1.t\n  id | 20 | my_news.1\n  title | 15 | my_news.1.t\n"},
      {"news event without title counts its items", "news_event = { id = my_news.1 }",
       "news_event (my_news.1) | 24 | { 1 items }\n  id | 20 | my_news.1\n"},
      {"focus with a number cost", "focus = { id = GER_rearm cost = 10 }",
       "focus (GER_rearm) | 3 | cost: 10\n  id | 20 | GER_rearm\n  cost | 16 | 10\n"},
      {"focus with a scalar cost falls back", "shared_focus = { id = F cost = abc }",
       "shared_focus (F) | 3 | { 2 items }\n  id | 20 | F\n  cost | 16 | abc\n"},
      {"option named by a quoted name", "option = { name = \"my_event.1.a\" }",
       "option (my_event.1.a) | 22 | { 1 items }\n  name | 20 | -\n"},
      {"option without a name", "option = { ai_chance = { factor = 2.5 } }",
       "option | 22 | { 1 items }\n  ai_chance | 8 | { 1 items }\n    factor | 8 | 2.5\n"},
      {"a numeric id is passed over", "country_event = { id = 5 id = ev.2 }",
       "country_event (ev.2) | 24 | { 2 items }\n  id | 20 | 5\n  id | 20 | ev.2\n"},
      {"operative leader event is a plain key", "operative_leader_event = { id = op.1 }",
       "operative_leader_event | 8 | { 1 items }\n  id | 20 | op.1\n"},
      {"booleans", "hidden = yes\nmajor = no", "hidden | 17 | true\nmajor | 17 | false\n"},
      {"empty block and a comment-only block", "a = { }\nb = {\n# note\n}",
       "a | 8 | { }\nb | 8 | { 1 items }\n"},
      {"tagged block value", "color = rgb { 1 2 3 }", "color | 8 | -\n"},
      {"other letter case", "Focus = { id = X }\nNEWS_EVENT = { id = Y }",
       "Focus | 8 | { 1 items }\n  id | 20 | X\nNEWS_EVENT | 8 | { 1 items }\n  id | 20 | Y\n"},
      {"bare blocks and scalars", "{ a = 1 }\nplain\nrgb { 1 }\nx = { { b = 2 } 7 }",
       "{ ... } | 9 | -\n  a | 8 | 1\nrgb { ... } | 9 | -\nx | 8 | { 2 items }\n  { ... } | 9 | -\n    b | 8 | 2\n"},
      {"numbers write shortest", "value = 0.05\nduration = -3", "value | 16 | 0.05\nduration | 16 | -3\n"},
      {"quoted value has no detail", "desc = \"text\"", "desc | 15 | -\n"},
      {"kinds of the table", "ideas = {}\nstate = {}\nability = {}\nmodifier = {}\nbuildings = {}\ntechnologies = {}\n"
                             "create_corps_commander = {}\nscripted_effect = {}\nfocus_tree = {}",
       "ideas | 5 | { }\nstate | 19 | { }\nability | 6 | { }\nmodifier | 7 | { }\nbuildings | 2 | { }\n"
       "technologies | 11 | { }\ncreate_corps_commander | 23 | { }\nscripted_effect | 12 | { }\nfocus_tree | 3 | { }\n"},
      {"nothing but comments", "# only\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(outline(c.text), c.expected) << c.what;
}

TEST(DocumentSymbols, RangesAndSelectionRanges) {
  // "b" stands after a wide character; the focus block spans three lines.
  const std::string text = "a = \"\xF0\x9F\x98\x80\" b = 1\nfocus = {\n\tid = a\n}\n{ }\n";
  const ParsedFile parsed = parse_script(text);
  const auto symbols = build_document_symbols(parsed, text);
  ASSERT_EQ(symbols.size(), 4u);
  // The emoji takes four bytes but two UTF-16 units: the opening quote is at 4, the pair at 5 and
  // 6, the closing quote at 7, so the range ends at 8 and b starts at 9.
  EXPECT_EQ(symbols[0].range, (Range{{0, 0}, {0, 8}}));
  EXPECT_EQ(symbols[1].range, (Range{{0, 9}, {0, 14}}));
  EXPECT_EQ(symbols[1].selection_range, (Range{{0, 9}, {0, 10}}));
  EXPECT_EQ(symbols[2].range, (Range{{1, 0}, {3, 1}}));
  EXPECT_EQ(symbols[2].selection_range, (Range{{1, 0}, {1, 5}}));
  ASSERT_EQ(symbols[2].children.size(), 1u);
  // The tab counts as one column, so id starts at 1 and the six characters end at 7.
  EXPECT_EQ(symbols[2].children[0].range, (Range{{2, 1}, {2, 7}}));
  EXPECT_EQ(symbols[3].range, (Range{{4, 0}, {4, 3}}));
  // A bare block has no key to select, so its selection is the whole block.
  EXPECT_EQ(symbols[3].selection_range, symbols[3].range);
}

TEST(DocumentSymbols, ByteOrderMarkShiftsTheFirstLineOnly) {
  struct Case {
    const char* what;
    std::string document;
    Range first;
    Range second;
  };
  // The literals are split after the mark because the a and b that follow are hex digits and would
  // be read as part of the escape.
  const std::vector<Case> cases = {
      {"no mark", "ab = 1\ncd = 2\n", {{0, 0}, {0, 6}}, {{1, 0}, {1, 6}}},
      {"mark counted as one unit", "\xEF\xBB\xBF" "ab = 1\ncd = 2\n", {{0, 1}, {0, 7}}, {{1, 0}, {1, 6}}},
      {"mark and CR LF", "\xEF\xBB\xBF" "ab = 1\r\ncd = 2\r\n", {{0, 1}, {0, 7}}, {{1, 0}, {1, 6}}},
  };
  for (const auto& c : cases) {
    const ParsedFile parsed = parse_script(c.document);
    const auto symbols = build_document_symbols(parsed, c.document);
    ASSERT_EQ(symbols.size(), 2u) << c.what;
    EXPECT_EQ(symbols[0].range, c.first) << c.what;
    EXPECT_EQ(symbols[1].range, c.second) << c.what;
  }
  // A parse of another text than the document's is outlined on its own text.
  const ParsedFile parsed = parse_script("ab = 1\n");
  // The parsed text has no mark, so the range starts at 0; counting the document's mark would give
  // 1 to 7.
  EXPECT_EQ(build_document_symbols(parsed, "\xEF\xBB\xBF" "zz = 1\n")[0].range, (Range{{0, 0}, {0, 6}}));
}

}  // namespace
}  // namespace qmk::test
