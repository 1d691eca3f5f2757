/*
 * Feeds small localisation values to validate_loc_text and checks the findings that come back. The
 * parameterised test compares code and range for each row of a table, turning offsets within the
 * value into file columns through the fixed position that entry_with puts on the entry. A second
 * test pins message texts and severities. Findings are compared by index, so the order in which
 * the checks report is tested too.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "parser/loc_checks.h"

namespace qmk {
namespace {

struct Expected {
  std::string code;
  std::uint32_t start;  // byte offset in the value
  // A colour code has width 3, two bytes for the section sign and one for its letter, yet the
  // two-byte character in DollarNonAscii is expected with width 1.
  std::uint32_t width;
};

struct CheckCase {
  std::string name;
  std::string text;
  std::vector<Expected> findings;
  // Rows may leave both sets out. Passing {} here, as ColourEmptySet does, replaces the default
  // with an empty set, and then even R is an unknown colour.
  LocNameSet colours = {"R", "G"};
  // With an empty set GER is accepted as a tag; with a set that holds just ENG it is reported.
  LocNameSet tags = {};
};

// Both are nonzero so that a range left relative to the value, without the entry's position added,
// fails the comparison.
constexpr std::uint32_t kLine = 4;
constexpr std::uint32_t kColumn = 10;

LocEntry entry_with(std::string text) {
  LocEntry e;
  e.text = std::move(text);
  e.key = SharedStr("KEY");
  e.key_range = LineColRange{kLine, 1, kLine, 4};
  e.text_column = kColumn;
  return e;
}

// The validator asks these callbacks about names. Each knows one, so [my_target.GetName] and
// [my_scripted_loc] pass while [other_loc] is reported.
bool is_event_target(std::string_view name) { return name == "my_target"; }
bool is_scripted_loc(std::string_view name) { return name == "my_scripted_loc"; }

class LocTextChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(LocTextChecks, Findings) {
  const auto& c = GetParam();
  const auto findings = validate_loc_text(entry_with(c.text), is_event_target, is_scripted_loc, c.colours, c.tags);
  // Stops the test on a count mismatch, since the loop indexes the expected list with the actual
  // count.
  ASSERT_EQ(findings.size(), c.findings.size());
  for (std::size_t i = 0; i < findings.size(); ++i) {
    EXPECT_EQ(findings[i].code, c.findings[i].code) << i;
    // The end column is exclusive: start 6 and width 5 give columns 16 to 21.
    const LineColRange want{kLine, kColumn + c.findings[i].start, kLine, kColumn + c.findings[i].start + c.findings[i].width};
    EXPECT_EQ(findings[i].range, want) << i << " " << c.findings[i].code;
  }
}

// Offsets count from 0. In PartPositions "[Root." fills 0 to 5, so bad_x starts at 6; Root and
// GetName are known, so the bracket as a whole gets no unescaped_bracket. VarFormatRepeated
// reports both & at 4, the first one's place, though the second stands at 6. In PassOrder the
// section sign takes bytes 0 and 1, which puts & at 6 and foo at 9, and the findings come by kind
// of check, not by position: brackets, variable formats, then colours.
INSTANTIATE_TEST_SUITE_P(
    Values, LocTextChecks,
    ::testing::Values(
        CheckCase{"Plain", "Just text.", {}},
        CheckCase{"RootGetName", "[Root.GetName]", {}},
        CheckCase{"CaseIgnored", "[ROOT.getname] [root.owner.GETNAME]", {}},
        CheckCase{"TagWithEmptySet", "[GER.GetName]", {}},
        CheckCase{"TagInSet", "[ger.GetName]", {}, {"R"}, {"GER", "ENG"}},
        CheckCase{"TagNotInSet", "[GER.GetName]", {{"invalid_loc_scope", 1, 3}}, {"R"}, {"ENG"}},
        CheckCase{"WordsInBrackets", "x [some words here]", {{"invalid_loc_scope", 3, 15}, {"unescaped_bracket", 2, 17}}},
        CheckCase{"Numbers", "[12.5]", {}},
        CheckCase{"ThreeLetterPartIsTag", "[Root.abc.GetName] [x1y]", {}},
        CheckCase{"ScriptedLoc", "[my_scripted_loc]", {}},
        CheckCase{"UnknownScriptedLoc", "[other_loc]", {{"invalid_loc_scope", 1, 9}, {"unescaped_bracket", 0, 11}}},
        CheckCase{"EventTarget", "[my_target.GetName]", {}},
        CheckCase{"PartPositions", "[Root.bad_x.GetName]", {{"invalid_loc_scope", 6, 5}}},
        CheckCase{"EscapedBracket", "a\\[Root.GetName]", {{"escaped_bracket", 2, 1}}},
        CheckCase{"EscapedBracketStillChecked", "\\[zz_q]", {{"escaped_bracket", 1, 1}, {"invalid_loc_scope", 2, 4}, {"unescaped_bracket", 1, 6}}},
        CheckCase{"VarFormatOk", "[?var|%2] [?var] [?a.b|*=+-.!^]", {}},
        CheckCase{"VarFormatBad", "[?var|#]", {{"invalid_var_format", 6, 1}}},
        CheckCase{"VarFormatRepeated", "[?v|&x&]", {{"invalid_var_format", 4, 1}, {"invalid_var_format", 4, 1}}},
        CheckCase{"DollarOk", "$VAR|x$ $NAME$", {}},
        CheckCase{"DollarBad", "$VAR|&$", {{"invalid_var_format", 5, 1}}},
        CheckCase{"DollarNonAscii", "$V|\xC3\xA9$", {{"invalid_var_format", 3, 1}}},
        CheckCase{"FormatterOk", "[idea_name|my_idea]", {}},
        CheckCase{"FormatterUnknown", "[foo|bar]", {{"unknown_loc_formatter", 1, 3}}},
        CheckCase{"FormatterEmptyName", "[|bar]", {{"unknown_loc_formatter", 1, 0}}},
        CheckCase{"Conditional", "[(cond?Root.GetName:x)] [(ROOT)] [(c?:.GetName)] [(Root.GetName?.x:y)]", {}},
        CheckCase{"ConditionalBad", "[(c?bad_q:x)]", {{"invalid_loc_scope", 1, 5}, {"unescaped_bracket", 0, 7}}},
        CheckCase{"EmptyBracketsIgnored", "[] $$", {}},
        CheckCase{"ColourOk", "\xC2\xA7Rtext\xC2\xA7!", {}},
        CheckCase{"ColourUnclosed", "ab\xC2\xA7Rtext", {{"unclosed_color_code", 2, 3}}},
        CheckCase{"ColourDangling", "x\xC2\xA7!", {{"dangling_color_reset", 1, 3}}},
        CheckCase{"ColourReplaced", "\xC2\xA7R\xC2\xA7Gtext\xC2\xA7!", {}},
        CheckCase{"ColourUnknown", "\xC2\xA7Zt\xC2\xA7!", {{"unknown_color_code", 0, 3}}},
        CheckCase{"ColourEmptySet", "\xC2\xA7Rt\xC2\xA7!", {{"unknown_color_code", 0, 3}}, {}},
        CheckCase{"SectionBeforeSpace", "\xC2\xA7 text \xC2\xA7", {}},
        CheckCase{"PassOrder", "\xC2\xA7Z$V|&$[foo|x]",
                  {{"unknown_loc_formatter", 9, 3}, {"invalid_var_format", 6, 1}, {"unknown_color_code", 0, 3},
                   {"unclosed_color_code", 0, 3}}}),
    [](const auto& info) { return info.param.name; });

TEST(LocTextChecks, MessagesAndSeverities) {
  const LocNameSet colours = {"R"};
  const LocNameSet tags;
  // Q is not in the set but still opens a colour: the first reset closes it, and only the second
  // is left dangling. That makes seven findings, three of them from the escaped [zz_q].
  const auto f = validate_loc_text(entry_with("\\[zz_q] [foo|x] [?v|#] \xC2\xA7Q \xC2\xA7! \xC2\xA7!"), is_event_target,
                                   is_scripted_loc, colours, tags);
  ASSERT_EQ(f.size(), 7u);
  EXPECT_EQ(f[0].message,
            "Backslash-escaped square bracket (\\) is not valid in HOI4. The game will treat \\ as an illegal break "
            "character and still attempt to parse [..]. Remove the backslash.");
  EXPECT_EQ(f[0].severity, FindingSeverity::Warning);
  EXPECT_EQ(f[1].message,
            "Unrecognized 'zz_q' scope or command in square brackets. If you intended literal text, note that HOI4 "
            "does not support backslash-escaping \xE2\x80\x94 use a different approach (e.g., concatenation or "
            "rewriting).");
  EXPECT_EQ(f[1].severity, FindingSeverity::Information);
  EXPECT_EQ(f[2].message,
            "Entirely unrecognized bracket content. Backslash-escaping is not valid in HOI4; remove the brackets or "
            "rewrite the text.");
  EXPECT_EQ(f[2].severity, FindingSeverity::Hint);
  EXPECT_EQ(f[3].message, "Unknown localization formatter: 'foo'");
  EXPECT_EQ(f[3].severity, FindingSeverity::Warning);
  EXPECT_EQ(f[4].message, "Invalid variable formatting code: '#'");
  EXPECT_EQ(f[4].severity, FindingSeverity::Warning);
  EXPECT_EQ(f[5].message,
            "Unknown color code '\xC2\xA7Q'. This will cause a 'Could not find coloring for character' error in-game.");
  EXPECT_EQ(f[5].severity, FindingSeverity::Warning);
  EXPECT_EQ(f[6].message, "Dangling color reset symbol '\xC2\xA7!' without an opening color code.");
  EXPECT_EQ(f[6].severity, FindingSeverity::Information);

  // R is known here, so the missing reset is the sole finding. The first value cannot show it
  // because its colour is closed.
  const auto open = validate_loc_text(entry_with("\xC2\xA7R"), is_event_target, is_scripted_loc, colours, tags);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].message, "Unclosed color code '\xC2\xA7R'. Expected a matching '\xC2\xA7!' reset.");
  EXPECT_EQ(open[0].severity, FindingSeverity::Information);
  for (const auto& x : f) {
    EXPECT_TRUE(x.related.empty());
    EXPECT_TRUE(x.tags.empty());
  }
}

}  // namespace
}  // namespace qmk
