// Scans that run into the end of the text or into a NUL byte inside it.
#include <gtest/gtest.h>

#include <string>

#include "parser/parser.h"
#include "parser_dump.h"

namespace qmk {
namespace {

using test::codes;

TEST(ParserTextEnd, ScansStopAtTheEndAndCrossInnerNulBytes) {
  using namespace std::string_literals;
  struct Case {
    std::string text, tree, errors;
  };
  const Case cases[] = {
      {"ab", "ab", ""},
      {"abc", "abc", ""},
      {"a = b ", "a=b", ""},
      {"a = b\n", "a=b", ""},
      {"x = \xC3\xA9", "x=\xC3\xA9", ""},
      {"a\xC3\xA9z = c\xC3\xA9", "a\xC3\xA9z=c\xC3\xA9", ""},
      {"a = b =", "a=b", "near QMK6003"},
      {"a = b = ", "a=b", "near QMK6003"},
      {"a = b\t= c", "a=c", "QMK6003"},
      {"a=b #x\n= c", "a=c", "QMK6003"},
      // A NUL byte ends a word but not the value run the repeated-assignment check reads.
      {"a = b\0c = d"s, "a=b", "near QMK6003"},
      {"a = b\0c"s, "a=b", "near"},
      {"a\0b = c"s, "a", "near"},
  };
  for (const auto& c : cases) {
    const ParsedFile f = parse_script(c.text);
    EXPECT_EQ(test::dump(f), c.tree) << c.text;
    EXPECT_EQ(codes(f), c.errors) << c.text;
  }
}

}  // namespace
}  // namespace qmk
