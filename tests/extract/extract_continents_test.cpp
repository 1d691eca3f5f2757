/*
 * Checks which entries of a top-level "continents" list become records and which range each one
 * gets. The local extract() parses a source and returns the filled output; the table test then
 * reduces it to a map from name to start position, while the last test looks at a full range.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "extract/continents.h"
#include "parser/parser.h"

namespace qmk {
namespace {

constexpr std::string_view kPath = "/game/map/continent.txt";

// The parsed file ends with this call, so whatever the tests read from the result must not point
// into it.
ExtractorOutput<DefinitionRecord> extract(std::string_view source) {
  const ParsedFile file = parse_script(source);
  ExtractorOutput<DefinitionRecord> out;
  extract_continents(items_of(file.items), file.text_view(), kPath, out);
  return out;
}

// Name -> start line and column of its entry.
using Summary = std::map<std::string, std::pair<std::uint32_t, std::uint32_t>>;

TEST(ExtractContinents, ListedNames) {
  struct Row {
    std::string_view name;
    std::string_view source;
    Summary expected;
  };
  // Positions are zero-based and a tab counts as one column, so "asia" on the third line starts at
  // {2, 1}. For the repeated name, europe is first met at 0:15 and then at 1:5, and the later
  // position is the one kept.
  const Row rows[] = {
      {"names with their value ranges", "continents = {\n\teurope\n\t\"asia\"\n}", {{"europe", {1, 1}}, {"asia", {2, 1}}}},
      {"the key is exact", "Continents = { europe }\nCONTINENTS = { asia }", {}},
      {"two blocks both contribute", "continents = { europe }\ncontinents = { asia }", {{"europe", {0, 15}}, {"asia", {1, 15}}}},
      {"a name listed twice keeps the later range", "continents = { europe\nasia europe }", {{"europe", {1, 5}}, {"asia", {1, 0}}}},
      {"numbers, blocks and statements are passed over", "continents = { 1 yes { x } k = v tag { y } africa }",
       {{"africa", {0, 43}}}},
      {"an empty quoted name is a record", "continents = { \"\" }", {{"", {0, 15}}}},
      {"the operator is not looked at", "continents < { europe }", {{"europe", {0, 15}}}},
      {"nested or non-block lists give nothing", "x = { continents = { europe } }\ncontinents = asia\ncontinents = rgb { africa }\n{ continents = { y } }",
       {}},
  };
  for (const Row& row : rows) {
    Summary got;
    for (const auto& [name, record] : extract(row.source)) {
      EXPECT_EQ(record.name, name) << row.name;
      EXPECT_EQ(record.file, kPath) << row.name;
      got[name] = {record.range.start_line, record.range.start_col};
    }
    EXPECT_EQ(got, row.expected) << row.name;
  }
}

TEST(ExtractContinents, RangeCoversTheQuotedValue) {
  const auto out = extract("continents = { \"north america\" }");
  ASSERT_EQ(out.size(), 1u);
  // The key drops the quotes but the range includes them: 13 characters plus two quotes run from
  // column 15 to 30.
  EXPECT_EQ(out.at("north america").range, (LineColRange{0, 15, 0, 30}));
}

}  // namespace
}  // namespace qmk
