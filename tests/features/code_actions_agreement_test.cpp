// The fixes answer the styling findings that validation publishes: applying
// the whole-file fix of a kind once leaves no finding of that kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "features/code_actions/code_action_request.h"
#include "features/code_actions_apply.h"
#include "parser/parser.h"
#include "parser/parser_dump.h"
#include "validation/styling_checks.h"

namespace qmk {
namespace {

// Binary mode keeps the bytes and line ends of the fixture as they are stored, which matters
// because the cases depend on white space and build their own CR LF variant.
std::string messy() {
  std::ifstream in(std::string(QMK_FIXTURES_DIR) + "/code_actions/messy.txt", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Puts a carriage return before each line feed, so "a\nb" becomes "a\r\nb". The input should hold
// bare line feeds, as an existing CR LF would gain a second carriage return.
std::string with_crlf(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

// The styling findings of a script text.
std::vector<Diagnostic> styling_findings(const std::string& text, const std::string& uri) {
  const ParsedFile parsed = parse_script(text);
  std::vector<Diagnostic> found;
  check_styling(text, uri, &parsed.items, false, found);
  return found;
}

// The code of a finding is optional, and a finding without one matches no code.
std::size_t count_code(const std::vector<Diagnostic>& found, const std::string& code) {
  std::size_t n = 0;
  for (const auto& d : found) n += d.code == code ? 1 : 0;
  return n;
}

TEST(CodeActionsAgreement, OneApplicationSettlesItsKind) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"messy", messy()},
      {"messy with a byte-order mark", "\xEF\xBB\xBF" + messy()},
      {"messy with CR LF", with_crlf(messy())},
      {"byte-order mark on an indented first line", "\xEF\xBB\xBF  a=b  \n c = {d}\n"},
      {"non-ASCII keys", "\xC3\xA9t\xC3\xA9={\xE2\x82\xAC=rgb{1}}  \n   \xF0\x9F\x98\x80 = x\n"},
      {"nested blocks that each need padding", "a = {b=c d={e=f g={h}}}\n"},
      {"brace on the next line after a comment", "a = # note\n  {b=c}\n"},
  };
  // Pairs the code of a finding with the exact title of the whole-file fix that answers it. The
  // titles are compared as text, so a reworded title has to be changed here too.
  const std::vector<std::pair<std::string, std::string>> kinds = {
      {"styling_trailing", "Remove all trailing whitespaces in this file"},
      {"styling_assignment_space", "Surround all assignment operators with spaces in this file"},
      {"styling_brace_space", "Fix all curly brace issues in this file"},
      {"styling_indent", "Convert all mixed indentation to tabs in this file"},
  };
  const std::string uri = "file:///mod/common/x.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The text and its tree are shared, and the callbacks in the request hold their own references
    // to them. The findings are passed as JSON.
    const auto stored = std::make_shared<const std::string>(c.text);
    const auto parsed = std::make_shared<const ParsedFile>(parse_script(stored));
    const std::vector<Diagnostic> found = styling_findings(c.text, uri);
    Json list = Json::array();
    for (const auto& d : found) list.push_back(Json(d));
    const CodeActionRequest request{uri, "", list, [stored] { return stored; }, [parsed] { return parsed; },
                                    [](std::string_view) { return std::optional<std::string>(); }};
    const auto actions = compute_code_actions(request);

    for (const auto& [code, title] : kinds) {
      SCOPED_TRACE(code);
      const CodeActionValue* fix = nullptr;
      for (const auto& a : actions)
        if (a.title == title) fix = &a;
      // A fix is demanded only where the text has a finding of its kind. The case with nested
      // blocks, for example, has no blanks at its line ends and so nothing for the trailing fix to
      // do.
      if (count_code(found, code) == 0) continue;
      ASSERT_TRUE(fix);
      const std::string fixed = test::apply_edits(c.text, fix->edits);
      // The fixed text is parsed and checked again, since the old findings describe the old text.
      // Only this kind has to be gone; the others may remain until their own fix.
      EXPECT_EQ(count_code(styling_findings(fixed, uri), code), 0u) << fixed;
    }
    // The combined fix settles every kind at once.
    const CodeActionValue* all = nullptr;
    for (const auto& a : actions)
      if (a.title == "Fix all styling issues in this file") all = &a;
    ASSERT_TRUE(all);
    const std::string fixed = test::apply_edits(c.text, all->edits);
    // Stricter than the checks above: the list must be empty, which also covers findings without a
    // code.
    EXPECT_EQ(styling_findings(fixed, uri), std::vector<Diagnostic>()) << fixed;
    // Every finding with a quick fix gets it.
    std::size_t single = 0;
    // An action that carries a diagnostic is the quick fix of one finding, while whole-file fixes
    // carry none. Findings with a code are the ones expected to have a quick fix, so the two
    // counts must agree.
    for (const auto& a : actions) single += a.diagnostic ? 1 : 0;
    std::size_t fixable = 0;
    for (const auto& d : found) fixable += d.code ? 1 : 0;
    EXPECT_EQ(single, fixable);
  }
}

// A white-space fix rewrites only spaces and tabs: what the parser reads,
// including white space it does not skip, stays as it was.
TEST(CodeActionsAgreement, WhiteSpaceFixesKeepTheParse) {
  struct Case {
    const char* name;
    std::string text;
  };
  // The literal before "b = 1" is split because b is a hexadecimal digit and would otherwise be
  // read as part of the escape. The unusual blanks sit next to ordinary ones, where a fix that
  // took them for spaces or tabs would remove them.
  const Case cases[] = {
      {"next line before an indentation", "a_eff = {\n  x=1\n\xC2\x85  z=3\n}\n"},
      {"no-break space in an indentation", "a = {\n\tx = 1\n\xC2\xA0  b = 1\n}\n"},
      {"ideographic space after spaces", "a = {\n  \xE3\x80\x80" "b = 1\n}\n"},
      {"vertical tab in an indentation", "a = {\n \x0B b = 1\n}\n"},
      {"ideographic space before trailing spaces", "a = {\n\tb = c\xE3\x80\x80  \n}\n"},
      {"form feed before a trailing tab", "a = {\n\tb = c\x0C\t\n}\n"},
  };
  // Lists the fixes that deal with blanks, both for one finding and for the whole file. Other
  // actions offered for the same text are skipped below.
  const std::vector<std::string> titles = {
      "Remove trailing whitespace", "Convert indentation to tabs", "Remove all trailing whitespaces in this file",
      "Convert all mixed indentation to tabs in this file", "Fix all styling issues in this file"};
  const std::string uri = "file:///mod/common/x.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto stored = std::make_shared<const std::string>(c.text);
    const auto parsed = std::make_shared<const ParsedFile>(parse_script(stored));
    Json list = Json::array();
    for (const auto& d : styling_findings(c.text, uri)) list.push_back(Json(d));
    const CodeActionRequest request{uri, "", list, [stored] { return stored; }, [parsed] { return parsed; },
                                    [](std::string_view) { return std::optional<std::string>(); }};
    for (const auto& a : compute_code_actions(request)) {
      if (std::find(titles.begin(), titles.end(), a.title) == titles.end()) continue;
      SCOPED_TRACE(a.title);
      const std::string fixed = test::apply_edits(c.text, a.edits);
      const ParsedFile after = parse_script(fixed);
      // The tree of the fixed text is compared with that of the unfixed one, so a fix that removed
      // a character the parser reads would show up as a difference.
      EXPECT_EQ(test::dump(after), test::dump(*parsed)) << fixed;
      EXPECT_EQ(test::codes(after), test::codes(*parsed)) << fixed;
    }
  }
}

}  // namespace
}  // namespace qmk
