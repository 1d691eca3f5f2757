// Whole-file fixes: which are offered, what they write, and that applying
// them keeps the file readable and settles.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "features/code_actions/code_action_request.h"
#include "features/code_actions/edit_set.h"
#include "features/code_actions_apply.h"
#include "parser/parser.h"
#include "utils/ascii_case.h"

namespace qmk {
namespace {

using test::apply_edits;

// The range is always the empty one at the start of the file. Whole-file fixes still edit other
// places, so they find their work in the document and take only the code and data from here. A
// null code or data is left out of the object instead of being written as null.
Json diagnostic(Json code, Json data = nullptr) {
  Json d = Json{{"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}},
                {"message", "m"}};
  if (!code.is_null()) d["code"] = std::move(code);
  if (!data.is_null()) d["data"] = std::move(data);
  return d;
}

// Every kind of finding that brings in a whole-file fix.
Json every_kind() {
  // The name infantry comes twice on purpose: two findings for one name must still give a single
  // fix for it.
  return Json::array({diagnostic("casing", "name"), diagnostic("styling_path_separator", "gfx/a.dds"),
                      diagnostic("styling_trailing"), diagnostic("styling_indent"),
                      diagnostic("styling_assignment_space"), diagnostic("styling_brace_space"),
                      diagnostic("unnecessary_version"), diagnostic("unescaped_quote"),
                      diagnostic("styling_eof_newline"), diagnostic("QMK3007", "infantry"),
                      diagnostic("QMK3007", "artillery"), diagnostic("QMK3007", "infantry")});
}

// A document without text stands for a file that is not open. With parse_fails set the text is
// there but no tree can be had, which separates the fixes that need a tree from those that read
// only the text.
struct Document {
  std::string uri = "file:///mod/common/units/x.txt";
  std::optional<std::string> text;
  bool parse_fails = false;
};

// Gives the declared spelling only when the name differs from it in letter case alone. "Infantry"
// gives "infantry", while "infantry" itself and an undeclared name such as "cavalry" both give
// nothing, so neither is rewritten.
std::optional<std::string> unit_type_spelling(std::string_view name) {
  for (const std::string known : {"infantry", "artillery"}) {
    if (name == known) return std::nullopt;
    if (equals_ignore_ascii_case(name, known)) return known;
  }
  return std::nullopt;
}

// Runs the code actions on a document and keeps only those for the whole file, in the order they
// were offered. Actions that carry a diagnostic belong to a single finding and are dropped.
std::vector<CodeActionValue> whole_file(const Json& diagnostics, const Document& doc) {
  const auto stored = doc.text ? std::make_shared<const std::string>(*doc.text) : nullptr;
  const CodeActionRequest request{
      doc.uri,
      "/mod/x",
      diagnostics,
      [stored] { return stored; },
      [stored, fails = doc.parse_fails]() -> std::shared_ptr<const ParsedFile> {
        // Both a closed file and a failed parse end in a null tree. They differ in the callback
        // above, which still hands out the text when only the parse failed.
        if (!stored || fails) return nullptr;
        return std::make_shared<const ParsedFile>(parse_script(stored));
      },
      unit_type_spelling,
  };
  std::vector<CodeActionValue> out;
  for (auto& a : compute_code_actions(request))
    if (!a.diagnostic) out.push_back(std::move(a));
  return out;
}

std::vector<std::string> titles(const std::vector<CodeActionValue>& actions) {
  std::vector<std::string> out;
  for (const auto& a : actions) out.push_back(a.title);
  return out;
}

// The pointer refers into the vector passed in, so that vector has to outlive it. A temporary will
// do only where the result is merely compared with null.
const CodeActionValue* titled(const std::vector<CodeActionValue>& actions, std::string_view title) {
  for (const auto& a : actions)
    if (a.title == title) return &a;
  return nullptr;
}

std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(QMK_FIXTURES_DIR) + "/code_actions/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(CodeActionsFileFixes, OfferedInTheirOrder) {
  const Document doc{.text = read_fixture("messy.txt")};
  const auto actions = whole_file(every_kind(), doc);
  // The findings for quotes and version numbers bring in nothing here, because the document is a
  // .txt file and not a localisation file. The fixes for single names follow the order in which
  // the names first appear in the findings.
  EXPECT_EQ(titles(actions), (std::vector<std::string>{
                                 "Fix all casing convention issues in this file",
                                 "Fix all path separators in this file",
                                 "Remove all trailing whitespaces in this file",
                                 "Convert all mixed indentation to tabs in this file",
                                 "Surround all assignment operators with spaces in this file",
                                 "Fix all curly brace issues in this file",
                                 "Fix all styling issues in this file",
                                 "Fix all 'infantry' in this file",
                                 "Fix all 'artillery' in this file",
                                 "Fix all unit type casing in this file",
                             }));
  // Exactly one action is preferred, the combined styling fix.
  for (const auto& a : actions) EXPECT_EQ(a.preferred, a.title == "Fix all styling issues in this file") << a.title;
}

TEST(CodeActionsFileFixes, EachFixSettlesAndKeepsTheFileReadable) {
  const std::string original = read_fixture("messy.txt");
  // The fixture has to parse without errors to begin with, so that an error after a pass can be
  // put down to the fix.
  ASSERT_TRUE(parse_script(original).errors.empty());
  for (const auto& first : whole_file(every_kind(), Document{.text = original})) {
    SCOPED_TRACE(first.title);
    std::string text = original;
    const CodeActionValue* action = &first;
    std::vector<CodeActionValue> round;
    std::vector<std::string> results;
    // Applies the same fix up to three times. A text is recorded on each pass even when the fix is
    // no longer offered, so there are always three results to compare.
    for (int pass = 0; pass < 3; ++pass) {
      if (action) {
        // Writing i + 1 on the left keeps the bound right for an empty list, where size() - 1
        // would wrap around. Only neighbours are compared, which is enough when the edits are in
        // text order.
        for (std::size_t i = 0; i + 1 < action->edits.size(); ++i)
          EXPECT_FALSE(edits_overlap(action->edits[i], action->edits[i + 1]))
              << action->edits[i].range.start.line << ":" << action->edits[i].range.start.character;
        text = apply_edits(text, action->edits);
      }
      results.push_back(text);
      EXPECT_TRUE(parse_script(text).errors.empty()) << text;
      // The action may point into the previous round, which this assignment replaces, so it must
      // be looked up again before its next use. The full set of findings is passed each time, so
      // whether a fix is offered again depends on the text.
      round = whole_file(every_kind(), Document{.text = text});
      action = titled(round, first.title);
    }
    // The first result is the text after one pass and the second the text after two. If they are
    // equal, one application was enough.
    EXPECT_EQ(results[1], results[0]) << "not settled after one pass:\n" << results[0];
  }
}

// One application gives the settled text: nested blocks padded at every
// depth, and nothing left for a second one.
TEST(CodeActionsFileFixes, CombinedFixResult) {
  // A single finding for trailing blanks is enough to bring in the combined fix, which then also
  // repairs indentation, operators, braces and casing.
  const Json trailing = Json::array({diagnostic("styling_trailing")});
  const auto actions = whole_file(trailing, Document{.text = read_fixture("messy.txt")});
  const auto* fix = titled(actions, "Fix all styling issues in this file");
  ASSERT_TRUE(fix);
  const std::string text = apply_edits(read_fixture("messy.txt"), fix->edits);
  // On the settled text the combined fix is not offered at all, though the finding is still passed
  // in.
  EXPECT_EQ(titled(whole_file(trailing, Document{.text = text}), "Fix all styling issues in this file"), nullptr);
  // Some things stay as they are: the two blanks in "x = 0  y = 0", the closing brace after "1 2
  // 3", the inner quotes on the last line, and the casing of Infantry and ARTILLERY, which has
  // fixes of its own.
  EXPECT_EQ(text,
            "spriteTypes = {\n"
            "\tspriteType = {\n"
            "\t\tname = \"GFX_a\"\n"
            "\t\ttexturefile = \"gfx/interface/a.dds\"\n"
            "\t}\n"
            "\tspriteType = { name = GFX_b texturefile = \"gfx/b.dds\" }\n"
            "}\n"
            "color = rgb { 1 2 3 }\n"
            "x = { a = { b = { c } } }\n"
            "units = {\n"
            "\tregiments = { Infantry = { x = 0 y = 0 } }\n"
            "\tsupport = {\n"
            "\t\tARTILLERY = { x = 0  y = 0 }\n"
            "\t}\n"
            "}\n"
            "empty = {}\n"
            "tag = rgb {\n"
            "\t1 2 3 }\n"
            "q = \"a \"b\" c\"\n");
}

// One application of a fix gives the settled text: edits that meet are
// composed, comments stay, quoted text and the mod's own names are kept.
TEST(CodeActionsFileFixes, OneApplication) {
  const std::string all = "Fix all styling issues in this file";
  const std::string braces = "Fix all curly brace issues in this file";
  const std::string indent = "Convert all mixed indentation to tabs in this file";
  const std::string trailing = "Remove all trailing whitespaces in this file";
  struct Case {
    const char* name;
    std::string title;
    std::string text;
    std::optional<std::string> fixed;  // none: the fix is not offered
  };
  // A brace that follows a comment moves in front of it, since on the comment's line it would
  // otherwise become part of the comment: "a = # note", then "{", gives "a = { # note". Lines
  // inside a quoted text keep their blanks, so a text that has blanks only there gets no fix. With
  // CR LF, the blanks before the carriage return go and the line end stays. Text that is not valid
  // UTF-8 gets no combined fix.
  const Case cases[] = {
      {"padding and spacing in one block", all, "a = {b=c}\n", "a = { b = c }\n"},
      {"nested blocks", braces, "x = {a = {b = {c}}}\n", "x = { a = { b = { c } } }\n"},
      {"nested blocks and operators", all, "x={a={b={c=d}}}", "x = { a = { b = { c = d } } }\n"},
      {"comment before a brace", braces, "a = # note\n{\n\tb = 1\n}\n", "a = { # note\n\tb = 1\n}\n"},
      {"comment before a brace, combined", all, "a = # note\n  {b=1\n  }\n", "a = { # note\n\tb = 1\n}\n"},
      {"comment lines before a brace", all, "a =\n# one\n{\nb = 1\n}\n", "a = {\n\t# one\n\tb = 1\n}\n"},
      {"tagged block after a comment", all, "c = rgb # x\n{ 1 2 3 }\n", "c = rgb { # x\n\t1 2 3 }\n"},
      {"multi-line string", all, "desc = \"line one  \n    line two\"\n", std::nullopt},
      {"multi-line string in a block", all, "a = {\n  desc = \"x  \n    y\"  \n}\n",
       "a = {\n\tdesc = \"x  \n    y\"\n}\n"},
      {"multi-line string, indentation alone", indent, "a = {\n  d = \"x\n    y\"\n}\n",
       "a = {\n\td = \"x\n    y\"\n}\n"},
      {"multi-line string, trailing alone", trailing, "d = \"x  \ny\"  \n", "d = \"x  \ny\"\n"},
      {"variable names keep their casing", all, "set_variable = { Country = 1 }\nName = x\n",
       "set_variable = { Country = 1 }\nname = x\n"},
      {"CR LF", all, "a={b=c}  \r\n  d = e\r\n", "a = { b = c }\r\nd = e\r\n"},
      {"byte-order mark", all, "\xEF\xBB\xBF" "a = {b=c}\n  d = e\n", "\xEF\xBB\xBF" "a = { b = c }\nd = e\n"},
      {"not UTF-8", all, "a = {b=c}\n\x8B = 1\n", std::nullopt},
  };
  // There is no finding for operators in this list, yet the combined fix turns "b=c" into "b = c".
  // What it repairs is not limited to the kinds of finding that brought it in.
  const Json kinds = Json::array({diagnostic("styling_trailing"), diagnostic("styling_indent"),
                                  diagnostic("styling_brace_space")});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto actions = whole_file(kinds, Document{.text = c.text});
    const auto* fix = titled(actions, c.title);
    // A case without an expected text checks that the fix is missing from the list, not that it is
    // offered with no edits.
    if (!c.fixed) {
      EXPECT_EQ(fix, nullptr);
      continue;
    }
    ASSERT_TRUE(fix);
    for (std::size_t i = 0; i + 1 < fix->edits.size(); ++i) EXPECT_FALSE(edits_overlap(fix->edits[i], fix->edits[i + 1]));
    EXPECT_EQ(apply_edits(c.text, fix->edits), *c.fixed);
  }
}

// The edits touch only the bytes that change.
TEST(CodeActionsFileFixes, EditsAreMinimal) {
  const auto actions = whole_file(Json::array({diagnostic("styling_trailing")}),
                                  Document{.text = "Name = x # keep  \na = {b}\n"});
  const auto* fix = titled(actions, "Fix all styling issues in this file");
  ASSERT_TRUE(fix);
  // Only the letter N is replaced, not the whole key. "Name = x # keep" is 15 characters long, so
  // its two trailing blanks are columns 15 to 17. In "a = {b}" the brace is at column 4, which
  // puts the padding at columns 5 and 6, on either side of b.
  EXPECT_EQ(fix->edits, (std::vector<TextEditValue>{{Range{{0, 0}, {0, 1}}, "n"},
                                                    {Range{{0, 15}, {0, 17}}, ""},
                                                    {Range{{1, 5}, {1, 5}}, " "},
                                                    {Range{{1, 6}, {1, 6}}, " "}}));
}

TEST(CodeActionsFileFixes, InputsThatRemoveFixes) {
  const std::string text = "a=b \n";
  const Json list = Json::array({diagnostic("styling_trailing"), diagnostic("styling_indent"),
                                 diagnostic("styling_assignment_space")});
  struct Case {
    const char* name;
    Document doc;
    std::vector<std::string> titles;
  };
  // The open text has no indentation, so the indentation fix is missing although its finding is
  // passed in. Without a tree only the two fixes that work on lines remain: the operator fix and
  // the combined fix need the parse.
  const Case cases[] = {
      {"open", Document{.text = text},
       {"Remove all trailing whitespaces in this file", "Surround all assignment operators with spaces in this file",
        "Fix all styling issues in this file"}},
      {"closed", Document{}, {}},
      {"parse failed", Document{.text = "  a=b \n", .parse_fails = true},
       {"Remove all trailing whitespaces in this file", "Convert all mixed indentation to tabs in this file"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(titles(whole_file(list, c.doc)), c.titles);
  }
  // End-of-file alone brings in only the combined fix.
  EXPECT_EQ(titles(whole_file(Json::array({diagnostic("styling_eof_newline")}), Document{.text = "a = 1"})),
            std::vector<std::string>{"Fix all styling issues in this file"});
  // Unit-type findings alone do not.
  EXPECT_EQ(titles(whole_file(Json::array({diagnostic("QMK3007", "infantry")}),
                              Document{.text = "regiments = { Infantry = { } }"})),
            (std::vector<std::string>{"Fix all 'infantry' in this file", "Fix all unit type casing in this file"}));
  // A name no longer written in another casing gives no action of its own.
  EXPECT_EQ(titles(whole_file(Json::array({diagnostic("QMK3007", "artillery")}),
                              Document{.text = "regiments = { Infantry = { } }\n"})),
            std::vector<std::string>{"Fix all unit type casing in this file"});
}

TEST(CodeActionsFileFixes, EndOfFileLineFeed) {
  struct Case {
    const char* name;
    std::string uri;
    std::string text;
    std::optional<Position> at;  // where the line feed goes; none: no such edit
  };
  // Columns count UTF-16 units, not bytes. In the non-ASCII case five characters come before the
  // accented letter, which counts one, the emoji counts two and the closing quote one, giving
  // column 9, where a byte count would give 12. The byte-order mark counts as one unit, so "a = 1"
  // after it ends at column 6.
  const Case cases[] = {
      {"plain", "file:///m/common/x.txt", "a = 1\nb = 2", Position{1, 5}},
      {"buildings", "file:///m/map/buildings.txt", "a = 1", std::nullopt},
      {"non-ASCII last line", "file:///m/common/x.txt", "a = \"\xC3\xA9\xF0\x9F\x98\x80\"", Position{0, 9}},
      // A carriage return alone ends the last line.
      {"lone CR at the end", "file:///m/common/x.txt", "a = 1\r", std::nullopt},
      {"byte-order mark", "file:///m/common/x.txt", "\xEF\xBB\xBF" "a = 1", Position{0, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto actions = whole_file(Json::array({diagnostic("styling_eof_newline")}), Document{.uri = c.uri, .text = c.text});
    const auto* fix = titled(actions, "Fix all styling issues in this file");
    // Looks for an insertion of a bare line feed and ignores other edits, since the combined fix
    // may be offered for another reason or not at all.
    std::optional<Position> at;
    if (fix)
      for (const auto& e : fix->edits)
        if (e.new_text == "\n" && e.range.start == e.range.end) at = e.range.start;
    EXPECT_EQ(at, c.at);
    // The applied text must equal the original plus one line feed, so the combined fix may change
    // nothing else in these cases.
    if (at) EXPECT_EQ(apply_edits(c.text, fix->edits), c.text + "\n");
  }
}

// Edits on line 0 of a text with a byte-order mark land after it.
TEST(CodeActionsFileFixes, ByteOrderMark) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string text = bom + "Name=x  \n  b = {c}\n";
  const auto actions = whole_file(Json::array({diagnostic("styling_trailing")}), Document{.text = text});
  const auto* fix = titled(actions, "Fix all styling issues in this file");
  ASSERT_TRUE(fix);
  EXPECT_EQ(apply_edits(text, fix->edits), bom + "name = x\nb = { c }\n");
  const auto* trailing = titled(actions, "Remove all trailing whitespaces in this file");
  ASSERT_TRUE(trailing);
  ASSERT_EQ(trailing->edits.size(), 1u);
  // The mark takes column 0, so "Name=x" fills columns 1 to 6 and the two blanks are columns 7 to
  // 9.
  EXPECT_EQ(trailing->edits[0].range, (Range{{0, 7}, {0, 9}}));

  // Indentation of line 0 is read past the mark.
  const std::string indented = bom + "  a = 1\n";
  const auto indent_actions = whole_file(Json::array({diagnostic("styling_indent")}), Document{.text = indented});
  const auto* indent = titled(indent_actions, "Convert all mixed indentation to tabs in this file");
  ASSERT_TRUE(indent);
  ASSERT_EQ(indent->edits.size(), 1u);
  // The two blanks after the mark are the indentation. The line is at the top level, so they are
  // removed and not turned into a tab, and the edit starts at column 1 to leave the mark in place.
  EXPECT_EQ(indent->edits[0].range, (Range{{0, 1}, {0, 3}}));
  EXPECT_EQ(apply_edits(indented, indent->edits), bom + "a = 1\n");
}

// Each localisation fix and the text it writes. Lines inside a value that
// runs over a line end are its text: no fix moves their white space. A
// localisation file is known by its extension in any letter case.
TEST(CodeActionsFileFixes, LocalisationFixes) {
  using Results = std::vector<std::pair<std::string, std::string>>;  // title, text after the fix
  struct Case {
    const char* name;
    const char* uri;
    std::string text;
    Results results;
  };
  const char* yml = "file:///m/localisation/english/x_l_english.yml";
  // The value opens on the second line and closes on the third. The blanks after a and before b
  // lie inside the quotes and must stay, while those after the closing quote are real trailing
  // blanks.
  const std::string over_lines = "l_english:\n k1:0 \"a  \n b\"  \n";
  // Each result is what one fix makes of the same original text; they do not build on one another.
  // The combined one joins the first two and also drops the version number after the colon.
  const Results over_lines_results = {
      {"Convert all mixed indentation to tabs in this file", "l_english:\n\tk1:0 \"a  \n b\"  \n"},
      {"Remove all trailing whitespaces in this file", "l_english:\n k1:0 \"a  \n b\"\n"},
      {"Fix all styling issues in this file", "l_english:\n\tk1: \"a  \n b\"\n"},
  };
  // Lines indented by one blank and by two both end up with one tab, so the depth is not taken
  // from the number of blanks. Escaping touches only the quotes inside a value and leaves the
  // outer pair alone.
  const Case cases[] = {
      {"quotes and versions", yml, "l_english:\n key:0 \"a \"b\" c\"\n  other:1 \"x\"\n",
       {{"Escape all unescaped double quotes in this file", "l_english:\n key:0 \"a \\\"b\\\" c\"\n  other:1 \"x\"\n"},
        {"Remove all unnecessary version numbers in this file", "l_english:\n key: \"a \"b\" c\"\n  other: \"x\"\n"},
        {"Convert all mixed indentation to tabs in this file", "l_english:\n\tkey:0 \"a \"b\" c\"\n\tother:1 \"x\"\n"},
        // The combined fix leaves the quotes as they are.
        {"Fix all styling issues in this file", "l_english:\n\tkey: \"a \"b\" c\"\n\tother: \"x\"\n"}}},
      {"a value over lines", yml, over_lines, over_lines_results},
      {"the extension in capitals", "file:///m/localisation/english/x_l_english.YML", over_lines, over_lines_results},
  };
  // The findings are the same for every case, so more fixes may be offered than a case lists. Only
  // the listed titles are looked up.
  const Json diagnostics = Json::array({diagnostic("unescaped_quote"), diagnostic("unnecessary_version"),
                                        diagnostic("styling_indent"), diagnostic("styling_trailing")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto actions = whole_file(diagnostics, Document{.uri = c.uri, .text = c.text});
    for (const auto& [title, expected] : c.results) {
      const auto* fix = titled(actions, title);
      ASSERT_TRUE(fix) << title;
      EXPECT_EQ(apply_edits(c.text, fix->edits), expected) << title;
    }
  }
}

TEST(CodeActionsEditSet, Overlap) {
  const auto edit = [](Position a, Position b) { return TextEditValue{Range{a, b}, ""}; };
  struct Case {
    const char* name;
    TextEditValue a, b;
    bool overlap;
  };
  // Ranges are half open, so two that merely touch at column 2 do not overlap. An insertion
  // overlaps a range only when it lies strictly between its ends; at either end it is allowed. Two
  // equal ranges overlap if they cover text, but two insertions at one point do not, since both
  // can be applied in turn.
  const Case cases[] = {
      {"disjoint", edit({0, 0}, {0, 2}), edit({0, 3}, {0, 4}), false},
      {"touching", edit({0, 0}, {0, 2}), edit({0, 2}, {0, 4}), false},
      {"sharing a character", edit({0, 0}, {0, 3}), edit({0, 2}, {0, 4}), true},
      {"nested", edit({0, 0}, {1, 0}), edit({0, 2}, {0, 4}), true},
      {"equal", edit({0, 1}, {0, 2}), edit({0, 1}, {0, 2}), true},
      {"insertion inside", edit({0, 0}, {0, 3}), edit({0, 1}, {0, 1}), true},
      {"insertion at the start", edit({0, 0}, {0, 3}), edit({0, 0}, {0, 0}), false},
      {"insertion at the end", edit({0, 0}, {0, 3}), edit({0, 3}, {0, 3}), false},
      {"two insertions at one point", edit({0, 1}, {0, 1}), edit({0, 1}, {0, 1}), false},
      {"across lines", edit({0, 5}, {2, 0}), edit({1, 0}, {1, 1}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(edits_overlap(c.a, c.b), c.overlap);
    // Asked again with the edits swapped, because the answer must not depend on which edit comes
    // first.
    EXPECT_EQ(edits_overlap(c.b, c.a), c.overlap);
  }
}

}  // namespace
}  // namespace qmk
