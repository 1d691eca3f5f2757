/*
 * Checks that extract_custom_modifiers() records each top-level statement that has a key, whatever
 * its operator or value. The local extract() adds to an output owned by the caller, which lets the
 * second test run two files into one.
 */
#include <gtest/gtest.h>

#include "extract/custom_modifiers.h"
#include "parser/parser.h"

namespace qmk {
namespace {

void extract(std::string_view source, std::string_view path, ExtractorOutput<DefinitionRecord>& out) {
  const ParsedFile file = parse_script(source);
  extract_custom_modifiers(items_of(file.items), file.text_view(), path, out);
}

TEST(ExtractCustomModifiers, EveryTopLevelStatementWhateverItsValue) {
  ExtractorOutput<DefinitionRecord> out;
  extract("# comment\nx = { a = 1 }\ny = 1\nz < no\nbare_value\n\"q\" = rgb { 1 2 3 }\nw = \"text\"\n", "m.txt", out);
  // The source has six entries below the comment; bare_value has no key and yields no record,
  // which leaves five.
  ASSERT_EQ(out.size(), 5u);
  for (const char* name : {"x", "y", "z", "q", "w"}) ASSERT_TRUE(out.contains(name)) << name;
  EXPECT_EQ(out.at("y").range, (LineColRange{2, 0, 2, 1}));
  EXPECT_EQ(out.at("x").file.view(), "m.txt");
  EXPECT_FALSE(out.contains("a"));  // nested keys define nothing
}

TEST(ExtractCustomModifiers, LaterFileReplacesEarlier) {
  ExtractorOutput<DefinitionRecord> out;
  extract("z = 1\n", "first.txt", out);
  extract("\nz = 2\n", "second.txt", out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out.at("z").file.view(), "second.txt");
  EXPECT_EQ(out.at("z").range.start_line, 1u);
}

}  // namespace
}  // namespace qmk
