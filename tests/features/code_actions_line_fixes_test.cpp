// Trailing white space and indentation fixes computed from small texts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "features/code_actions/line_fixes.h"
#include "parser/parser.h"

namespace qmk {
namespace {

// Edit ranges are zero-based with an exclusive end: {0, 5, 0, 7} removes bytes 5 and 6 of the
// first line.
struct Case {
  const char* name;
  std::string text;
  FormattingEdits edits;  // byte columns
  bool with_tree = false;
};

TEST(CodeActionsLineFixes, TrailingWhitespace) {
  // A CR counts as part of a line ending when LF follows it, so in "a \r" the space is not
  // trailing. The next-line character splits a run: in that row the space before it stays and
  // bytes 4 and 5 go. Quoted text can be recognised only with the tree, which is why the same kind
  // of string loses its inner spaces in the row without one.
  const Case cases[] = {
      {"two spaces", "a = 1  ", {{{0, 5, 0, 7}, ""}}},
      {"a tab", "a = 1\t\n", {{{0, 5, 0, 6}, ""}}},
      {"white line", "x\n   \ny\n", {{{1, 0, 1, 3}, ""}}},
      {"before CR LF", "a  \r\nb\r\n", {{{0, 1, 0, 3}, ""}}},
      {"last line ends in CR", "a \r", {}},
      {"ideographic space alone", "a\xE3\x80\x80\n", {}},
      // Only spaces and tabs go: other white space is read by the parser.
      {"ideographic space then a space", "a\xE3\x80\x80 \n", {{{0, 4, 0, 5}, ""}}},
      {"form feed then a tab", "a\x0C\t\n", {{{0, 2, 0, 3}, ""}}},
      {"next line between spaces", "a \xC2\x85  \n", {{{0, 4, 0, 6}, ""}}},
      {"none", "a = 1\n\n", {}},
      // White space inside quoted text belongs to the text.
      {"inside a multi-line string", "desc = \"line one  \n  \nline two\"  \n", {{{2, 9, 2, 11}, ""}}, true},
      {"inside a multi-line string without a tree", "desc = \"one  \ntwo\"\n", {{{0, 11, 0, 13}, ""}}},
      {"inside a multi-line quoted key", "\"a  \nb\" = 1\n", {}, true},
      {"after a string that closes", "a = \"x\ny\"  \nb = 1 \n", {{{1, 2, 1, 4}, ""}, {{2, 5, 2, 6}, ""}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedFile parsed = parse_script(c.text);
    FormattingEdits edits;
    // The text is parsed in every case; passing nullptr is what selects the behaviour without a
    // tree.
    fix_trailing_whitespace(c.text, c.with_tree ? &parsed.items : nullptr, edits);
    EXPECT_EQ(edits, c.edits);
  }
}

TEST(CodeActionsLineFixes, Indentation) {
  struct IndentCase {
    const char* name;
    std::string text;
    bool with_tree;
    FormattingEdits edits;
  };
  // An edit replaces the line's whole lead with as many tabs as its depth, and an empty range such
  // as {1, 0, 1, 0} inserts them where there was no lead. A closing brace that starts a line takes
  // the depth of the statement it closes, so its tab is removed at the top level. A line without a
  // known depth is judged by its own lead: two or four spaces become one tab, and a tab followed
  // by spaces before a brace keeps just the tab.
  const IndentCase cases[] = {
      {"spaces inside a block", "a = {\n    b = 1\n}\n", true, {{{1, 0, 1, 4}, "\t"}}},
      {"too many tabs and a tabbed close", "a = {\n\t\t\tb = 1\n\t}\n", true, {{{1, 0, 1, 3}, "\t"}, {{2, 0, 2, 1}, ""}}},
      {"first node on a line decides", "a = { b = 1\nc = 2 }\n", true, {{{1, 0, 1, 0}, "\t"}}},
      {"brace on its own line has no depth", "a =\n  {\n}\n", true, {{{1, 0, 1, 2}, "\t"}}},
      {"comment in a block", "a = {\n\t\t# note\n\tb = 1\n}\n", true, {{{1, 0, 1, 2}, "\t"}}},
      {"tab then spaces inside a string is left", "a = \"x\n\t  y\"\n", true, {}},
      {"spaces inside a string are left", "desc = \"line one\n    line two\"\n", true, {}},
      {"spaces inside a string of a block are left", "a = {\n\tb = \"x\n    y\" c = 1\n}\n", true, {}},
      {"tab then spaces on a brace line keep the tab", "a = {\n\tb =\n\t  {\n\t}\n}\n", true,
       {{{2, 0, 2, 3}, "\t"}}},
      {"blank and white lines are left", "a = {\n\n   \n\tb = 1\n}\n", true, {}},
      {"no tree: four spaces", " l_english:\n    key:0 \"x\"\n", false, {{{0, 0, 0, 1}, "\t"}, {{1, 0, 1, 4}, "\t"}}},
      {"no tree: tab and spaces, a tab, none", "\t  a\n\tb\nc\n", false, {}},
      {"depth zero with spaces", "  a = 1\n", true, {{{0, 0, 0, 2}, ""}}},
      // A lead holding other white space than spaces and tabs is left: the parser reads it.
      {"next line before spaces", "a_eff = {\n  x=1\n\xC2\x85  z=3\n}\n", true, {{{1, 0, 1, 2}, "\t"}}},
      {"spaces before a no-break space", "a = {\n  \xC2\xA0" "b = 1\n}\n", true, {}},
      {"vertical tab after a tab", "a = {\n\t\x0B b = 1\n}\n", true, {}},
      {"no tree: ideographic space and a space", "\xE3\x80\x80 key:0 \"x\"\n", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedFile parsed = parse_script(c.text);
    FormattingEdits edits;
    fix_indentation(c.text, c.with_tree ? &parsed.items : nullptr, edits);
    EXPECT_EQ(edits, c.edits);
  }
}

TEST(CodeActionsLineFixes, ExpectedDepths) {
  const ParsedFile parsed = parse_script("a = {\n\tb = {\n\t\tc = 1 }\n\td = rgb {\n1 }\n}\n# end\n");
  ExpectedDepths depths;
  collect_expected_depths(parsed.items, 0, depths);
  const ExpectedDepths expected = {{0, 0}, {1, 1}, {2, 2}, {3, 1}, {4, 2}, {5, 0}, {6, 0}};
  EXPECT_EQ(depths, expected);
}

}  // namespace
}  // namespace qmk
