// The fixes answer the styling findings that validation publishes: each
// finding of a kind lies under an edit of that kind's whole-file fix.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "features/code_actions/code_action_request.h"
#include "parser/parser.h"
#include "validation/styling_checks.h"

namespace qmk {
namespace {

bool within(const Range& inner, const Range& outer) {
  const auto le = [](const Position& a, const Position& b) {
    return a.line < b.line || (a.line == b.line && a.character <= b.character);
  };
  return le(outer.start, inner.start) && le(inner.end, outer.end);
}

std::string messy() {
  std::ifstream in(std::string(QMK_FIXTURES_DIR) + "/code_actions/messy.txt", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string with_crlf(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

TEST(CodeActionsAgreement, EveryStylingFindingHasAnEdit) {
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
  };
  const std::vector<std::pair<std::string, std::string>> kinds = {
      {"styling_trailing", "Remove all trailing whitespaces in this file"},
      {"styling_assignment_space", "Surround all assignment operators with spaces in this file"},
      {"styling_brace_space", "Fix all curly brace issues in this file"},
      {"styling_indent", "Convert all mixed indentation to tabs in this file"},
  };
  const std::string uri = "file:///mod/common/x.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto stored = std::make_shared<const std::string>(c.text);
    const auto parsed = std::make_shared<const ParsedFile>(parse_script(stored));
    std::vector<Diagnostic> found;
    check_styling(c.text, uri, &parsed->items, false, found);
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
      std::size_t matched = 0;
      for (const auto& d : found) {
        if (d.code != code) continue;
        ASSERT_TRUE(fix);
        bool covered = false;
        for (const auto& e : fix->edits) covered = covered || within(d.range, e.range);
        EXPECT_TRUE(covered) << d.message << " at " << d.range.start.line << ":" << d.range.start.character;
        ++matched;
      }
      // Nested blocks share one brace edit; the indentation fix also reads
      // line 0 past a byte-order mark, which validation does not.
      const bool bom_indent = code == "styling_indent" && c.text.starts_with("\xEF\xBB\xBF");
      if (code != "styling_brace_space" && !bom_indent && fix) EXPECT_EQ(fix->edits.size(), matched);
    }
    // Every finding with a quick fix gets it.
    std::size_t single = 0;
    for (const auto& a : actions) single += a.diagnostic ? 1 : 0;
    std::size_t fixable = 0;
    for (const auto& d : found) fixable += d.code ? 1 : 0;
    EXPECT_EQ(single, fixable);
  }
}

}  // namespace
}  // namespace qmk
