/*
 * Checks which entries of a state_categories block become records and how many building slots each
 * gets, by parsing a snippet, running extract_state_categories over it and comparing sorted rows.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <tuple>

#include "extract/extract_snippet.h"
#include "extract/state_categories.h"

namespace qmk {
namespace {

using testing::sorted_rows;
using Out = ExtractorOutput<StateCategoryRecord>;
// name, start column, local_building_slots
using Row = std::tuple<std::string, std::uint32_t, std::optional<std::int32_t>>;

std::vector<Row> extract(std::string_view source) {
  const Out out = testing::extract_snippet<Out>(source, extract_state_categories);
  return sorted_rows(out, [](const auto& e) {
    EXPECT_EQ(e.first, e.second.name);
    // The slots stay optional in the row, so a category without a number is told apart from one
    // with 0.
    return Row{e.first, e.second.range.start_col, e.second.local_building_slots};
  });
}

TEST(ExtractStateCategories, CategoriesWithTheirSlots) {
  struct Case {
    std::string_view source;
    std::vector<Row> expected;
  };
  // Reading -1e12 clamps to the smallest 32-bit value, and 2.5 is cut to 2. An entry that is no
  // block, such as b = 3, still makes a record but without slots; a tagged or nested
  // state_categories gives none.
  const Case cases[] = {
      {"state_categories = { city = { local_building_slots = 6 } wasteland = { } }",
       {{"city", 21, 6}, {"wasteland", 57, std::nullopt}}},
      {"State_Categories = { a = { LOCAL_BUILDING_SLOTS = -1e12 } b = 3 }",
       {{"a", 21, std::numeric_limits<std::int32_t>::min()}, {"b", 58, std::nullopt}}},
      // only numbers set the slots; the later one wins
      {"state_categories = { a = { local_building_slots = \"6\" } }", {{"a", 21, std::nullopt}}},
      {"state_categories = { a = { local_building_slots = 1 local_building_slots = 2.5 } }", {{"a", 21, 2}}},
      {"state_categories = rgb { a = { } }", {}},
      {"x = { state_categories = { a = { } } }", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(extract(c.source), c.expected) << c.source;
}

}  // namespace
}  // namespace qmk
