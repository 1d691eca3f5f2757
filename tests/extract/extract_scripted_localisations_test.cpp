/*
 * Checks that extract_scripted_localisations makes a record for each text name in a top-level
 * defined_text block, by comparing sorted rows of name, start column and end column.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "extract/extract_snippet.h"
#include "extract/scripted_localisations.h"

namespace qmk {
namespace {

using testing::sorted_rows;
using Out = ExtractorOutput<DefinitionRecord>;
// name, start column, end column
using Row = std::tuple<std::string, std::uint32_t, std::uint32_t>;

std::vector<Row> extract(std::string_view source) {
  const Out out = testing::extract_snippet<Out>(source, extract_scripted_localisations);
  return sorted_rows(out, [](const auto& e) {
    EXPECT_EQ(e.first, e.second.name);
    return Row{e.first, e.second.range.start_col, e.second.range.end_col};
  });
}

TEST(ExtractScriptedLocalisations, EveryNameOfADefinedText) {
  struct Case {
    std::string_view source;
    std::vector<Row> expected;
  };
  // The range covers the name's value, not its key: 17 characters open the block and 7 more lead
  // up to A, which sits at 24 to 25. A quoted name's range includes the quotes (24 to 27) though
  // the stored name does not. When A is defined twice, the later one at column 52 remains.
  const Case cases[] = {
      {"defined_text = { name = A name = B }", {{"A", 24, 25}, {"B", 33, 34}}},
      {"defined_text = { name = \"Q\" text = { } }", {{"Q", 24, 27}}},
      {"defined_text = { name = A } defined_text = { name = A }", {{"A", 52, 53}}},
      // keys are exact
      {"Defined_Text = { name = A }", {}},
      {"defined_text = { Name = A }", {}},
      // the name must be text, the block plain and at the top level
      {"defined_text = { name = 5 name = { } }", {}},
      {"defined_text = rgb { name = A }", {}},
      {"x = { defined_text = { name = A } }", {}},
      {"defined_text = { text = { name = A } }", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(extract(c.source), c.expected) << c.source;
}

}  // namespace
}  // namespace qmk
