// Indentation made of white space other than tabs and spaces, in script files.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "parser/parser.h"
#include "utils/line_index.h"
#include "validation/styling_checks.h"

namespace qmk {
namespace {

struct Case {
  const char* name;
  std::string text;
  // (line, end column, message) of each indentation finding.
  std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>> indents;
};

// A line that holds only an opening brace starts no node, so only the space rule applies.
TEST(ChecksStylingWhitespace, UnicodeIndentationCountsAsWhiteSpace) {
  const std::string spaces = "Spaces used in indentation. Please use tabs.";
  const std::string inconsistent = "Inconsistent indentation. Expected 1 tab(s).";
  const Case cases[] = {
      {"no-break space, then a space", "a =\n\xC2\xA0 {\n}\n", {{1, 2, spaces}}},
      {"space, then an ideographic space", "a =\n \xE3\x80\x80{\n}\n", {{1, 2, spaces}}},
      {"tab, vertical tab, space", "a =\n\t\v {\n}\n", {{1, 3, spaces}}},
      {"no-break space alone", "a =\n\xC2\xA0{\n}\n", {}},
      {"non-ASCII letter after a tab is not white space", "a =\n\t\xC3\xA9\n", {}},
      {"spaces before a node", "a = {\n  b = c\n}\n", {{1, 2, inconsistent}}},
      {"tab before a node", "a = {\n\tb = c\n}\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedFile parsed = parse_script(c.text);
    std::vector<Diagnostic> own;
    check_styling(c.text, "file:///mod/common/x.txt", &parsed.items, false, own);
    std::vector<Diagnostic> shared;
    check_styling(c.text, "file:///mod/common/x.txt", &parsed.items, false, LineIndex(c.text), shared);
    EXPECT_EQ(own, shared);
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>> indents;
    for (const auto& d : own)
      if (d.code == "styling_indent") indents.emplace_back(d.range.start.line, d.range.end.character, d.message);
    EXPECT_EQ(indents, c.indents) << testing::PrintToString(own);
  }
}

}  // namespace
}  // namespace qmk
