/*
 * Checks which blocks inside a top-level `modifiers` block become ace modifier records, and the
 * key position each one stores. The helper parses a script, extracts into an output owned by the
 * caller and renders that whole output as one string. Passing the same output twice therefore
 * shows how a later file affects an earlier one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "extract/ace_modifiers.h"
#include "parser/parser.h"

namespace qmk {
namespace {

// "name@line:col" per record, in name order.
std::string extract(std::string_view script, ExtractorOutput<DefinitionRecord>& out, std::string_view path = "a.txt") {
  const ParsedFile file = parse_script(script);
  extract_ace_modifiers(items_of(file.items), file.text_view(), path, out);
  std::vector<std::string> rows;
  for (const auto& [name, r] : out) {
    rows.push_back(r.name + "@" + std::to_string(r.range.start_line) + ":" + std::to_string(r.range.start_col) + "-" +
                   std::to_string(r.range.end_col));
  }
  // The order of the output container is not relied on; sorting gives the expected strings a fixed
  // order.
  std::sort(rows.begin(), rows.end());
  std::string s;
  for (const std::string& row : rows) s += row + " ";
  return s;
}

TEST(ExtractAceModifiers, Records) {
  struct Row {
    std::string_view label, script, expected;
  };
  // Columns count from zero with an exclusive end. `MODIFIERS = { ` is 14 characters long, so `a`
  // is 14-15, and a tab counts as one column, which puts `fighter_good` at 1-13.
  const Row rows[] = {
      {"block items only", "modifiers = {\n\tfighter_good = { chance = 0.9 }\n\tweight = 3\n}", "fighter_good@1:1-13 "},
      {"key in capitals", "MODIFIERS = { a = { } }", "a@0:14-15 "},
      {"tagged block is no block", "modifiers = tag { a = { } }", ""},
      {"tagged item is no modifier", "modifiers = { a = rgb { 1 2 3 } b = \"x\" }", ""},
      {"several modifiers blocks all count", "modifiers = { a = { } } modifiers = { b = { } }", "a@0:14-15 b@0:38-39 "},
      {"later one of a name replaces", "modifiers = { a = { } a = { } }", "a@0:22-23 "},
      {"nested modifiers blocks are not read", "x = { modifiers = { a = { } } }", ""},
      {"bare values and other top-level keys", "modifiers = { { } a } other = { b = { } }", ""},
  };
  for (const Row& row : rows) {
    // Extraction adds to what is already there, so each row needs a fresh output.
    ExtractorOutput<DefinitionRecord> out;
    EXPECT_EQ(extract(row.script, out), row.expected) << row.label;
  }
}

TEST(ExtractAceModifiers, LaterFileReplacesEarlier) {
  ExtractorOutput<DefinitionRecord> out;
  extract("modifiers = { a = { } }", out, "first.txt");
  extract("modifiers = { a = { } }", out, "second.txt");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out.at("a").file, "second.txt");
}

}  // namespace
}  // namespace qmk
