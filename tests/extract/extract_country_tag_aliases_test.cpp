/*
 * Checks which top-level statements count as country tag aliases and what is recorded for them.
 * Each source is parsed and handed to extract_country_tag_aliases(); the table compares just the
 * set of names, and the second test covers file, range and repeated definitions.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "extract/country_tag_aliases.h"
#include "parser/parser.h"

namespace qmk {
namespace {

TEST(ExtractCountryTagAliases, WhichKeysAreAliases) {
  struct Row {
    std::string_view name;
    std::string_view source;
    std::set<std::string> expected;
  };
  // A key qualifies when it is three bytes long, starts with an ASCII capital and has a plain
  // block as its value. "\xc3\x84X" has the right length but starts with byte 0xC3, so it fails on
  // the first byte alone.
  const Row rows[] = {
      {"three-byte capital keys with blocks", "SPA = { original_tag = SPR }\nSPB = {}", {"SPA", "SPB"}},
      {"only the first byte is tested", "G12 = {}\nGx_ = {}", {"G12", "Gx_"}},
      {"wrong length or lower-case start", "GER2 = {}\nger = {}\nGE = {}\n1AB = {}", {}},
      {"plain assignments and tagged blocks", "GER = FRA\nENG = 1\nSOV = tag { x }", {}},
      {"nested or bare blocks give nothing", "x = { GER = {} }\n{ FRA = {} }", {}},
      {"a non-ASCII first byte is no capital", "\xc3\x84X = {}", {}},
      {"the operator is not looked at", "GER < { }", {"GER"}},
  };
  for (const Row& row : rows) {
    const ParsedFile file = parse_script(row.source);
    ExtractorOutput<DefinitionRecord> out;
    extract_country_tag_aliases(items_of(file.items), file.text_view(), "aliases.txt", out);
    std::set<std::string> got;
    for (const auto& [name, record] : out) {
      EXPECT_EQ(record.name, name);
      got.insert(name);
    }
    EXPECT_EQ(got, row.expected) << row.name;
  }
}

TEST(ExtractCountryTagAliases, LaterDefinitionWinsWithItsKeyRange) {
  const ParsedFile file = parse_script("SPA = { a = 1 }\n  SPA = { b = 2 }");
  ExtractorOutput<DefinitionRecord> out;
  extract_country_tag_aliases(items_of(file.items), file.text_view(), "common/country_tag_aliases/t.txt", out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out.at("SPA").range, (LineColRange{1, 2, 1, 5}));
  EXPECT_EQ(out.at("SPA").file, "common/country_tag_aliases/t.txt");
}

}  // namespace
}  // namespace qmk
