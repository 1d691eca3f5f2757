// Brace spacing, brace placement and operator spacing computed from small texts.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "features/code_actions_apply.h"
#include "features/code_actions/layout_fixes.h"
#include "parser/parser.h"

namespace qmk {
namespace {

using test::slice_of;

// (text replaced, new text) of each edit, in order.
using Replaced = std::vector<std::pair<std::string, std::string>>;

// A replaced range that spans lines appears as "<multi-line>" in place of its text, and an
// insertion appears as an empty string.
struct Case {
  const char* text;
  Replaced edits;
};

// The parameter is a plain function pointer, so the lambdas passed here must not capture anything.
Replaced run(const std::string& text, void (*compute)(const ParsedFile&, FormattingEdits&)) {
  const ParsedFile parsed = parse_script(text);
  FormattingEdits edits;
  compute(parsed, edits);
  Replaced out;
  for (const auto& e : edits) out.emplace_back(slice_of(text, e.range), e.text);
  return out;
}

TEST(CodeActionsLayout, BraceSpacing) {
  // An edit replaces a block from its tag or opening brace to its closing brace, and the white
  // space between its items is kept: "{  a  b}" becomes "{ a  b }". A block spanning lines is not
  // rewritten, but a one-line block inside it is. When the outer block is already right, the inner
  // one gets its own edit; otherwise a single edit carries both, so no two edits overlap.
  const Case cases[] = {
      {"a = {b}", {{"{b}", "{ b }"}}},
      {"a = { }", {{"{ }", "{}"}}},
      {"a = {  }", {{"{  }", "{}"}}},
      {"a = {}", {}},
      {"a = { b }", {}},
      {"color = rgb{ 1 2 3 }", {{"rgb{ 1 2 3 }", "rgb { 1 2 3 }"}}},
      {"color = rgb  {}", {{"rgb  {}", "rgb {}"}}},
      {"color = rgb { }", {{"rgb { }", "rgb {}"}}},
      {"color = rgb { 1 2 3 }", {}},
      {"a = {  b }", {{"{  b }", "{ b }"}}},
      {"a = { b  }", {{"{ b  }", "{ b }"}}},
      {"a = {b }", {{"{b }", "{ b }"}}},
      {"a = { b  c }", {}},
      {"a = {  a  b}", {{"{  a  b}", "{ a  b }"}}},
      {"a = {\nb\n}", {}},
      {"x = { a = {b}\n}", {{"{b}", "{ b }"}}},
      {"x = {\n\ta = {b}\n}", {{"{b}", "{ b }"}}},
      // A block that needs rewriting takes the fixed text of the blocks inside it.
      {"a = {b = {c}}", {{"{b = {c}}", "{ b = { c } }"}}},
      {"a = { b = {c} }", {{"{c}", "{ c }"}}},
      {"a = {b = { c } d = rgb{1}}", {{"{b = { c } d = rgb{1}}", "{ b = { c } d = rgb { 1 } }"}}},
      {"a = { \xC3\xA9 = {x} }", {{"{x}", "{ x }"}}},
      {"{x}", {{"{x}", "{ x }"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(run(c.text, [](const ParsedFile& p, FormattingEdits& e) { fix_brace_spacing(p.items, e, p.text_view()); }),
              c.edits);
  }
}

TEST(CodeActionsLayout, OneBlockFixLeavesNestedBlocksAsWritten) {
  const std::string text = "a = {b = {c}}";
  const ParsedFile parsed = parse_script(text);
  const AstStatement& s = *parsed.items[0].statement();
  FormattingEdits edits;
  // This call handles the one value it is given, so {c} stays tight, whereas fix_brace_spacing on
  // the same text yields "{ b = { c } }".
  brace_spacing_fix(s.value_range, s.value, text, edits);
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].text, "{ b = {c} }");
}

// Ranges that do not fit the text, or a block whose closing brace comes
// first or is missing, never slice backwards.
TEST(CodeActionsLayout, BraceSpacingOnRangesThatDoNotFit) {
  // The block is built by hand and has no items, because these ranges are not taken from a parse.
  // The expected "{ b }" shows that the new text comes from the source slice and not from the
  // block's contents.
  AstValue block;
  block.data = AstBlock{};
  struct Odd {
    const char* text;
    LineColRange range;
    const char* expected;  // nullptr: no edit
  };
  // Ranges read start line, start column, end line, end column, in bytes. The last five run past
  // the line's 7 bytes, name a line that does not exist, end before they start, end on a missing
  // second line, and start at byte 5, inside the two-byte character at bytes 4 and 5. In the
  // fourth row the missing closing brace is supplied.
  const Odd cases[] = {
      {"a = }{", {0, 4, 0, 6}, nullptr},
      {"a = } {x", {0, 4, 0, 8}, "} { x }"},
      {"a = {", {0, 4, 0, 5}, nullptr},
      {"a = { b", {0, 4, 0, 7}, "{ b }"},
      {"a = {b}", {0, 4, 0, 40}, nullptr},
      {"a = {b}", {3, 0, 3, 3}, nullptr},
      {"a = {b}", {0, 6, 0, 4}, nullptr},
      {"a = {b}", {0, 4, 1, 1}, nullptr},
      {"x = \xC3\xA9{b}", {0, 5, 0, 8}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FormattingEdits edits;
    brace_spacing_fix(c.range, block, c.text, edits);
    if (!c.expected) {
      EXPECT_TRUE(edits.empty());
      // Stopping here keeps the checks below from indexing an empty list.
      continue;
    }
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].text, c.expected);
  }
}

TEST(CodeActionsLayout, BraceNewlines) {
  // What gets normalised is the gap right before the brace, so a line break between the operator
  // and a tag stays. With a comment in that gap there are two edits: one writes the brace after
  // the operator, the other deletes the old one.
  const Case cases[] = {
      {"a =\n{ b = 1 }", {{"<multi-line>", " "}}},
      // A comment between stays; the brace goes before it.
      {"a = # note\n{ b = 1 }", {{" ", " { "}, {"{ ", ""}}},
      {"color = rgb\n{ 1 2 3 }", {{"<multi-line>", " "}}},
      {"color =\nrgb { 1 2 3 }", {}},
      {"color = rgb{ 1 2 3 }", {{"", " "}}},
      {"color = rgb  { 1 2 3 }", {{"  ", " "}}},
      {"a = { b = 1 }", {}},
      {"{\n}", {}},
      {"a = {\n\tb =\n\t{ c = 1 }\n}", {{"<multi-line>", " "}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(run(c.text, [](const ParsedFile& p, FormattingEdits& e) { fix_brace_newlines(p.items, e, p.text_view()); }),
              c.edits);
  }
  // Without a comment the edit runs from the operator (or tag) to the brace.
  const ParsedFile parsed = parse_script("a =\n{ b = 1 }");
  FormattingEdits edits;
  fix_brace_newlines(parsed.items, edits, parsed.text_view());
  ASSERT_EQ(edits.size(), 1u);
  // Column 3 is the byte after the "=", and the end is the brace's own position, which is
  // exclusive, so the brace itself is kept.
  EXPECT_EQ(edits[0].range, (LineColRange{0, 3, 1, 0}));
}

// Comments between an operator or tag and its brace are all kept.
TEST(CodeActionsLayout, BraceNewlinesKeepComments) {
  // These rows compare the finished text, since moving a brace takes several edits that must work
  // together. A line left with nothing but the brace disappears, while content after the brace
  // stays on its line with that line's indentation. CR LF endings survive, and an unclosed block
  // at the end of the text is handled too.
  const struct {
    const char* text;
    const char* fixed;
  } cases[] = {
      {"a = # note\n{\n\tb = 1\n}\n", "a = { # note\n\tb = 1\n}\n"},
      {"a = # note\n\t{ b = 1 }\n", "a = { # note\n\tb = 1 }\n"},
      {"a =\n# one\n# two\n{\n}\n", "a = {\n# one\n# two\n}\n"},
      {"a =   # note\r\n{\r\n}\r\n", "a = { # note\r\n}\r\n"},
      {"color = rgb # c\n{ 1 2 3 }", "color = rgb { # c\n1 2 3 }"},
      {"a = # note\n{", "a = { # note"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedFile parsed = parse_script(c.text);
    FormattingEdits edits;
    fix_brace_newlines(parsed.items, edits, parsed.text_view());
    EXPECT_EQ(test::apply_formatting_edits(c.text, edits), c.fixed);
  }
}

TEST(CodeActionsLayout, AssignmentSpacing) {
  // The replaced text is the operator with the white space on both sides, so one wrong side
  // rewrites both, as in "c <  d". A single tab on each side is accepted, and an operator next to
  // a line break is left.
  const Case cases[] = {
      {"a=b", {{"=", " = "}}},
      {"a  >=  b", {{"  >=  ", " >= "}}},
      {"a\t=\tb", {}},
      {"a = b", {}},
      {"a =\nb", {}},
      {"a\n= b", {}},
      {"x = { a=b c <  d }", {{"=", " = "}, {" <  ", " < "}}},
      {"\xC3\xA9=b", {{"=", " = "}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(run(c.text, [](const ParsedFile& p, FormattingEdits& e) { fix_assignment_spacing(p.items, e, p.text_view()); }),
              c.edits);
  }
}

}  // namespace
}  // namespace qmk
