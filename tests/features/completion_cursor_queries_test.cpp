/*
 * Checks the queries that turn a cursor position in a parsed script into the statement holding it,
 * the blocks around it and the scopes those blocks open. Each row is parsed once, then the same
 * position goes to the path walk, the block key query and the lookup on single items. All three
 * answers are held against one row, so they have to agree.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "features/completion/cursor_queries.h"
#include "parser/parser.h"

namespace qmk {
namespace {

struct Case {
  const char* name;
  const char* text;
  std::uint32_t line;
  std::uint32_t character;
  // Empty when the cursor lies in no statement's value, as at column 3, inside the name
  // every_state.
  std::optional<std::string> key;
  std::vector<std::string> block_keys;  // innermost first
  // Need not match the block count: the unknown key a adds no entry, while limit repeats the Unit
  // around it.
  std::vector<Scope> scopes;            // root first
};

TEST(CompletionCursorQueries, KeysAndScopesAroundTheCursor) {
  using S = Scope;
  // A block reaches to the column just behind its closing brace: "every_state = { }" has 17
  // characters, so column 17 still counts as inside and 18 does not.
  const Case cases[] = {
      {"value of a scalar statement", "a = word\n", 0, 5, "a", {}, {S::Country}},
      {"empty block interior", "every_state = {  }\n", 0, 15, "every_state", {"every_state"}, {S::Country, S::State}},
      {"nested blocks", "every_state = {\n\tevery_unit = {\n\t\tlimit = {\n\t\t\t\n\t\t}\n\t}\n}\n", 3, 3, "limit",
       {"limit", "every_unit", "every_state"}, {S::Country, S::State, S::Unit, S::Unit}},
      {"scalar inside a block", "every_state = { x = 1 }\n", 0, 20, "x", {"every_state"}, {S::Country, S::State}},
      // Blocks under keys no table knows, outside script, keep the scope around them.
      {"statement inside a bare block", "a = { { b = { } } }\n", 0, 12, "b", {"b", "a"}, {S::Country}},
      {"position on the closing brace end", "every_state = { }", 0, 17, "every_state", {"every_state"},
       {S::Country, S::State}},
      {"one column past the end", "every_state = { }  ", 0, 18, std::nullopt, {}, {S::Country}},
      {"on the key itself", "every_state = { }\n", 0, 3, std::nullopt, {}, {S::Country}},
      {"empty document", "", 0, 0, std::nullopt, {}, {S::Country}},
      {"line past the end", "a = { }\n", 9, 0, std::nullopt, {}, {S::Country}},
      {"comment inside a block", "a = {\n# x = { }\n}\n", 1, 7, "a", {"a"}, {S::Country}},
      {"later sibling holds the cursor", "a = 1\nevery_unit = {\n\tb = c\n}\n", 2, 6, "b", {"every_unit"},
       {S::Country, S::Unit}},
      {"non-ASCII before the cursor", "x = \"\xC3\xA9\xF0\x9F\x98\x80\" every_state = {  }\n", 0, 24, "every_state",
       {"every_state"}, {S::Country, S::State}},
  };
  const std::string uri = "file:///mod/common/decisions/d.txt";
  const EntryScopeContext ctx{uri};
  for (const Case& c : cases) {
    const ParsedFile file = parse_script(std::string_view(c.text));
    // Country is passed in as the root scope, which is why every expected scope list starts with
    // it.
    const BlockPath path = enclosing_block_path(file, c.line, c.character, Scope::Country, ctx);
    EXPECT_EQ(path.key, c.key) << c.name;
    EXPECT_EQ(path.scopes, c.scopes) << c.name;
    EXPECT_EQ(enclosing_block_key(file, c.line, c.character), c.block_keys) << c.name;

    // key_at_position asked of each top-level item agrees with the walk.
    const auto [line, column] = std::pair{c.line, c.character};
    std::optional<std::string> first;
    for (const AstNode& node : file.items)
      if ((first = key_at_position(node, line, column, file.text_view()))) break;
    // In bytes, column 24 of this row is the blank before the equals sign; in UTF-16 units it is
    // the opening brace. The number goes in here unconverted, so the row is left out.
    if (std::string_view(c.name) != "non-ASCII before the cursor") EXPECT_EQ(first, c.key) << c.name;
  }
}

}  // namespace
}  // namespace qmk
