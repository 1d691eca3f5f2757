// Quick fixes of single diagnostics, read from the JSON an editor sends back.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/code_actions/code_action_request.h"
#include "parser/parser.h"

namespace qmk {
namespace {

using Titled = std::vector<std::pair<std::string, std::string>>;  // (title, new text)

// Both ends sit on the same line, and columns count UTF-16 units, as the non-ASCII cases below
// show. A range over two lines has to be written out as JSON by hand, as the brace newline cases
// do.
Json range_json(std::uint32_t line, std::uint32_t from, std::uint32_t to) {
  return Json{{"start", {{"line", line}, {"character", from}}}, {"end", {{"line", line}, {"character", to}}}};
}

// A diagnostic as an editor sends it back; `code` and `data` left out when null.
Json diagnostic(Json code, Json data, std::string message = "m", Json range = range_json(0, 0, 1)) {
  // Only the range and the message are always written. A case that needs a diagnostic without a
  // range builds its own Json instead of calling this.
  Json d = Json::object();
  d["range"] = std::move(range);
  d["message"] = std::move(message);
  // A nullptr argument becomes a null Json, so the key is absent and not present with a null
  // value. The "no code" and "without data" cases depend on that difference.
  if (!code.is_null()) d["code"] = std::move(code);
  if (!data.is_null()) d["data"] = std::move(data);
  return d;
}

// Runs the code under test on one request, with the two callbacks standing in for the document
// store. Passing nullopt as text models a closed document: both the text and the parsed file then
// come back null. The last callback never finds anything.
std::vector<CodeActionValue> actions_for(const Json& diagnostics, std::optional<std::string> text,
                                         std::string_view uri = "file:///mod/common/x.txt") {
  // Both callbacks capture this pointer by value, so the text handed out and the text that is
  // parsed are one and the same string and their offsets agree.
  const auto stored = text ? std::make_shared<const std::string>(*text) : nullptr;
  const CodeActionRequest request{
      uri,
      "/mod/common/x.txt",
      diagnostics,
      [stored] { return stored; },
      [stored]() -> std::shared_ptr<const ParsedFile> {
        // Without text there is nothing to parse, so a closed document must give a null parsed
        // file before parse_script is reached.
        if (!stored) return nullptr;
        return std::make_shared<const ParsedFile>(parse_script(stored));
      },
      [](std::string_view) -> std::optional<std::string> { return std::nullopt; },
  };
  return compute_code_actions(request);
}

// The single fixes: those that carry their diagnostic.
Titled single_fixes(const std::vector<CodeActionValue>& actions) {
  // Whole-file fixes carry no diagnostic and are skipped, so a test on an open document can
  // compare single fixes without listing the others. On the way, every single fix is checked to be
  // preferred and to hold exactly one edit.
  Titled out;
  for (const auto& a : actions) {
    if (!a.diagnostic) continue;
    EXPECT_TRUE(a.preferred) << a.title;
    EXPECT_EQ(a.edits.size(), 1u) << a.title;
    // The expectation above does not stop the test, so an empty edit list still gets here. The
    // placeholder keeps it from being indexed and shows up in the comparison that follows.
    out.emplace_back(a.title, a.edits.empty() ? "<none>" : a.edits[0].new_text);
  }
  return out;
}

// Runs each diagnostic alone against a closed document, so the fix can come only from the code,
// data, message and range that were sent. Fixes that name a replacement, such as casing, need
// string data and give nothing without it.
TEST(CodeActionsQuickFixes, FixesFromTheDiagnosticAlone) {
  struct Case {
    const char* name;
    Json diagnostic;
    Titled expected;
  };
  // The message decides only when the code is missing or is a number: code 7 with "Standard
  // Paradox Script casing" gives a casing fix, while the string code "QMK1002" with "Standard
  // casing" gives none. The match is case-sensitive, so "standard casing" is not enough. For a
  // path, the title shows the bare text and the new text adds the quotes: gfx/a.dds becomes
  // "gfx/a.dds" in quotes.
  const Case cases[] = {
      {"duplicate key", diagnostic("duplicate_key", nullptr), {{"Remove this duplicate modifier", ""}}},
      {"duplicate key with object data", diagnostic("duplicate_key", Json{{"x", 1}}),
       {{"Remove this duplicate modifier", ""}}},
      {"unescaped quote", diagnostic("unescaped_quote", nullptr), {{"Escape double quote", "\\\""}}},
      {"trailing", diagnostic("styling_trailing", nullptr), {{"Remove trailing whitespace", ""}}},
      {"trailing with string data", diagnostic("styling_trailing", "x"), {}},
      {"end of file", diagnostic("styling_eof_newline", nullptr), {{"Add empty newline at end of file", "\n"}}},
      {"version", diagnostic("unnecessary_version", nullptr), {{"Remove unnecessary version number", ""}}},
      {"brace newline", diagnostic("styling_brace_newline", nullptr), {{"Move curly brace to same line", " "}}},
      {"casing", diagnostic("casing", "Name"), {{"Change to standard casing: 'Name'", "Name"}}},
      {"casing without data", diagnostic("casing", nullptr), {}},
      {"no code, standard casing message", diagnostic(nullptr, "spriteType", "Standard casing is 'spriteType'"),
       {{"Change to standard casing: 'spriteType'", "spriteType"}}},
      {"numeric code, script message", diagnostic(7, "x", "Standard Paradox Script casing"),
       {{"Change to standard casing: 'x'", "x"}}},
      {"no code, message with object data", diagnostic(nullptr, Json{{"fix", "x"}}, "Standard casing"), {}},
      {"no code, other message", diagnostic(nullptr, "x", "standard casing"), {}},
      {"other string code with the message", diagnostic("QMK1002", "x", "Standard casing"), {}},
      {"unit type", diagnostic("QMK3007", "infantry"), {{"Change to canonical casing: 'infantry'", "infantry"}}},
      {"unit type without data", diagnostic("QMK3007", nullptr), {}},
      {"idea", diagnostic("QMK4004", "my_idea"), {{"Change idea reference casing to: 'my_idea'", "my_idea"}}},
      {"path", diagnostic("styling_path_separator", "gfx/a.dds"),
       {{"Use single forward slashes: 'gfx/a.dds'", "\"gfx/a.dds\""}}},
      {"suggestion object", diagnostic("QMK1004", Json{{"fix", "x"}}), {}},
      {"numeric code", diagnostic(42, nullptr), {}},
      {"unknown code", diagnostic("nope", nullptr), {}},
      {"no range", Json{{"code", "duplicate_key"}, {"message", "m"}}, {}},
      {"not an object", Json("duplicate_key"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One diagnostic per request keeps the cases apart, so an unexpected action can be traced to
    // the case named above.
    const auto actions = actions_for(Json::array({c.diagnostic}), std::nullopt);
    EXPECT_EQ(single_fixes(actions), c.expected);
    EXPECT_EQ(actions.size(), c.expected.size()) << "a closed document has no whole-file fix";
    // The action must hand back its diagnostic exactly as it was sent, including data that the fix
    // itself ignores, such as the object on the second duplicate key case.
    for (const auto& a : actions) EXPECT_EQ(*a.diagnostic, c.diagnostic);
  }
}

// Here the document is open and the new text depends on what stands in the range. Columns must be
// turned from UTF-16 units into bytes before the line is cut: in the non-ASCII case the key takes
// 3 units but 6 bytes, so the brace at column 6 is at byte 9.
TEST(CodeActionsQuickFixes, FixesThatReadTheLine) {
  struct Case {
    const char* name;
    std::string text;
    Json diagnostic;
    std::optional<std::string> expected;  // none: no single fix
  };
  const Json indent = "styling_indent";
  const Json brace = "styling_brace_space";
  const Json assign = "styling_assignment_space";
  // For indents, a whole expected_tabs from 0 to the cap of 256 sets the tab count. A negative,
  // fractional, string or too large value is ignored and the tabs come from the line itself: four
  // spaces give one tab, while a tab and two spaces stay as they are. For braces, columns 4 to 14
  // of "c = rgb{1 2 3}" hold the tag and the block, which become "rgb { 1 2 3 }". When the end
  // lies on a later line, the expected text matches its column 7 applied to the start line, which
  // is "{b}".
  const Case cases[] = {
      {"indent from data", "a = {\n    b = 1\n}\n", diagnostic(indent, Json{{"expected_tabs", 3}}, "m", range_json(1, 0, 4)),
       "\t\t\t"},
      {"indent zero", "  a = 1\n", diagnostic(indent, Json{{"expected_tabs", 0}}, "m", range_json(0, 0, 2)), ""},
      {"indent, four spaces", "a = {\n    b = 1\n}\n", diagnostic(indent, nullptr, "m", range_json(1, 0, 4)), "\t"},
      {"indent, tab and spaces", "a = {\n\t  b = 1\n}\n", diagnostic(indent, nullptr, "m", range_json(1, 0, 3)), "\t  "},
      {"indent, none", "a = 1\n", diagnostic(indent, nullptr, "m", range_json(0, 0, 0)), ""},
      {"indent, negative", "    a\n", diagnostic(indent, Json{{"expected_tabs", -1}}, "m", range_json(0, 0, 4)), "\t"},
      {"indent, fraction", "    a\n", diagnostic(indent, Json{{"expected_tabs", 1.5}}, "m", range_json(0, 0, 4)), "\t"},
      {"indent, string", "    a\n", diagnostic(indent, Json{{"expected_tabs", "2"}}, "m", range_json(0, 0, 4)), "\t"},
      {"indent, too deep", "    a\n", diagnostic(indent, Json{{"expected_tabs", 1u << 30}}, "m", range_json(0, 0, 4)), "\t"},
      {"indent, at the cap", "a\n", diagnostic(indent, Json{{"expected_tabs", 256}}, "m", range_json(0, 0, 0)),
       std::string(256, '\t')},
      {"indent, line past the text", "a\n", diagnostic(indent, nullptr, "m", range_json(5, 0, 0)), std::nullopt},
      {"brace, empty pair", "a = { }\n", diagnostic(brace, nullptr, "m", range_json(0, 4, 7)), "{}"},
      {"brace, tagged", "c = rgb{1 2 3}\n", diagnostic(brace, nullptr, "m", range_json(0, 4, 14)), "rgb { 1 2 3 }"},
      {"brace, tag and empty", "c = rgb{ }\n", diagnostic(brace, nullptr, "m", range_json(0, 4, 10)), "rgb {}"},
      {"brace, padded", "a = {a}\n", diagnostic(brace, nullptr, "m", range_json(0, 4, 7)), "{ a }"},
      {"brace, close before open", "a = } {\n", diagnostic(brace, nullptr, "m", range_json(0, 4, 7)), std::nullopt},
      {"brace, columns reversed", "a = {b}\n", diagnostic(brace, nullptr, "m", range_json(0, 7, 4)), std::nullopt},
      {"brace, after a non-ASCII key", "\xF0\x9F\x98\x80\xC3\xA9 = {b}\n",
       diagnostic(brace, nullptr, "m", range_json(0, 6, 9)), "{ b }"},
      {"brace, end on a later line", "a = {b} x\nyy\n",
       diagnostic(brace, nullptr, "m", Json{{"start", {{"line", 0}, {"character", 4}}}, {"end", {{"line", 1}, {"character", 7}}}}),
       "{ b }"},
      {"assignment", "a=b\n", diagnostic(assign, nullptr, "m", range_json(0, 1, 2)), " = "},
      {"assignment, wide", "a  >=  b\n", diagnostic(assign, nullptr, "m", range_json(0, 1, 7)), " >= "},
      {"assignment, empty", "ab\n", diagnostic(assign, nullptr, "m", range_json(0, 1, 1)), "  "},
      {"assignment, reversed", "a=b\n", diagnostic(assign, nullptr, "m", range_json(0, 2, 1)), std::nullopt},
      {"assignment, lone CR lines", "x\ra=b\n", diagnostic(assign, nullptr, "m", range_json(1, 1, 2)), " = "},
      // The byte-order mark counts one UTF-16 unit on line 0.
      {"indent after a byte-order mark", "\xEF\xBB\xBF    a = 1\n", diagnostic(indent, nullptr, "m", range_json(0, 1, 5)),
       "\t"},
      // A brace moved over a comment would delete it.
      {"brace newline", "a =\n{ b }\n",
       diagnostic("styling_brace_newline", nullptr, "m",
                  Json{{"start", {{"line", 0}, {"character", 3}}}, {"end", {{"line", 1}, {"character", 0}}}}),
       " "},
      {"brace newline over a comment", "a = # note\n{ b }\n",
       diagnostic("styling_brace_newline", nullptr, "m",
                  Json{{"start", {{"line", 0}, {"character", 3}}}, {"end", {{"line", 1}, {"character", 0}}}}),
       std::nullopt},
      // Only spaces and tabs are rewritten: other white space is read by the parser.
      {"indent, next line in the lead", "a_eff = {\n  x=1\n\xC2\x85  z=3\n}\n",
       diagnostic(indent, nullptr, "m", range_json(2, 0, 3)), std::nullopt},
      {"indent, vertical tab in the lead", "a = {\n \x0B b = 1\n}\n",
       diagnostic(indent, Json{{"expected_tabs", 1}}, "m", range_json(1, 0, 3)), std::nullopt},
      {"assignment after a byte-order mark", "\xEF\xBB\xBF" "a=b\n", diagnostic(assign, nullptr, "m", range_json(0, 2, 3)),
       " = "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An open document may also get whole-file fixes, and single_fixes drops them, so the checks
    // below see only what this one diagnostic produced.
    const auto fixes = single_fixes(actions_for(Json::array({c.diagnostic}), c.text));
    if (!c.expected) {
      EXPECT_TRUE(fixes.empty());
      continue;
    }
    // This must stop the test on failure, because the next line reads the first element.
    ASSERT_EQ(fixes.size(), 1u);
    EXPECT_EQ(fixes[0].second, *c.expected);
  }
}

// The trailing fix deletes the spaces and tabs at the end of its range and
// keeps the other white space before them, which the parser reads.
TEST(CodeActionsQuickFixes, TrailingFixDeletesOnlySpacesAndTabs) {
  // Compares ranges and not texts, since the new text is always empty and only the start of the
  // deletion tells whether other white space was kept.
  struct Case {
    const char* name;
    std::string text;
    Json range;
    std::optional<Range> expected;  // none: no single fix
  };
  // The start moves right past anything that is not a space or tab. In the second case "a" is
  // column 0, the ideographic space column 1 and the plain space column 2, so a range from 1 to 3
  // shrinks to 2 to 3. A byte-order mark takes one column and a character outside the first plane
  // takes two, which shifts the later cases. If nothing is left to delete, no fix is offered.
  const Case cases[] = {
      {"spaces", "a = 1  \n", range_json(0, 5, 7), Range{{0, 5}, {0, 7}}},
      {"ideographic space before a space", "a\xE3\x80\x80 \n", range_json(0, 1, 3), Range{{0, 2}, {0, 3}}},
      {"form feed before a tab", "a\x0C\t\n", range_json(0, 1, 3), Range{{0, 2}, {0, 3}}},
      {"after a byte-order mark", "\xEF\xBB\xBF" "a\xE3\x80\x80 \n", range_json(0, 2, 4), Range{{0, 3}, {0, 4}}},
      {"after a character outside the first plane", "\xF0\x9F\x98\x80\xE3\x80\x80\t\n", range_json(0, 2, 4),
       Range{{0, 3}, {0, 4}}},
      {"no space or tab at the end of the range", "a = 1\n", range_json(0, 4, 5), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto actions = actions_for(Json::array({diagnostic("styling_trailing", nullptr, "m", c.range)}), c.text);
    // Points into the actions vector, so it is valid only while that vector lives and is
    // unchanged. Each case sends one diagnostic, so at most one action should match.
    const CodeActionValue* fix = nullptr;
    for (const auto& a : actions)
      if (a.diagnostic) fix = &a;
    if (!c.expected) {
      EXPECT_FALSE(fix);
      continue;
    }
    ASSERT_TRUE(fix);
    ASSERT_EQ(fix->edits.size(), 1u);
    EXPECT_EQ(fix->edits[0].range, *c.expected);
    EXPECT_EQ(fix->edits[0].new_text, "");
  }
}

// A brace-space fix has to rewrite the text in its range and is dropped when the document is
// closed. The trailing fix replaces with nothing, so it is still offered, and one dropped
// diagnostic does not stop those after it.
TEST(CodeActionsQuickFixes, LineFixesNeedTheDocument) {
  const Json list = Json::array({diagnostic("styling_brace_space", nullptr, "m", range_json(0, 4, 7)),
                                 diagnostic("styling_trailing", nullptr, "m", range_json(0, 7, 8))});
  EXPECT_EQ(single_fixes(actions_for(list, std::nullopt)), (Titled{{"Remove trailing whitespace", ""}}));
}

TEST(CodeActionsQuickFixes, OrderFollowsTheDiagnosticsThenWholeFileFixes) {
  const std::string text = "a = 1 \nb = 2\t\nc = 3  \n";
  const Json list = Json::array({diagnostic("styling_trailing", nullptr, "m", range_json(2, 5, 7)),
                                 diagnostic("styling_trailing", nullptr, "m", range_json(0, 5, 6))});
  const auto actions = actions_for(list, text);
  std::vector<std::string> titles;
  for (const auto& a : actions) titles.push_back(a.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Remove trailing whitespace", "Remove trailing whitespace",
                                              "Remove all trailing whitespaces in this file",
                                              "Fix all styling issues in this file"}));
  EXPECT_EQ(actions[0].edits[0].range, (Range{{2, 5}, {2, 7}}));
  EXPECT_EQ(actions[1].edits[0].range, (Range{{0, 5}, {0, 6}}));
  EXPECT_FALSE(actions[2].preferred);
  EXPECT_EQ(actions[2].edits.size(), 3u);
  EXPECT_FALSE(actions[2].diagnostic);
  // Of the two whole-file fixes only the one for all styling issues is preferred.
  EXPECT_TRUE(actions[3].preferred);
  EXPECT_FALSE(actions[3].diagnostic);
}

TEST(CodeActionsQuickFixes, NothingToFix) {
  // The text does have trailing white space, yet without a diagnostic not even the whole-file
  // fixes are offered. A diagnostics value that is an object or null counts as an empty list and
  // must not raise an error.
  EXPECT_TRUE(actions_for(Json::array(), "a = 1 \n").empty());
  EXPECT_TRUE(actions_for(Json::object(), "a = 1 \n").empty());
  EXPECT_TRUE(actions_for(nullptr, std::nullopt).empty());
}

}  // namespace
}  // namespace qmk
