#include <gtest/gtest.h>

#include <tuple>

#include "extract/extract_snippet.h"
#include "extract/terrain_categories.h"

namespace qmk {
namespace {

using testing::sorted_rows;
using Out = ExtractorOutput<TerrainRecord>;
// name, start column, naval_terrain, is_water
using Row = std::tuple<std::string, std::uint32_t, bool, bool>;

std::vector<Row> extract(std::string_view source) {
  const Out out = testing::extract_snippet<Out>(source, extract_terrain_categories);
  return sorted_rows(out, [](const auto& e) {
    EXPECT_EQ(e.first, e.second.name);
    return Row{e.first, e.second.range.start_col, e.second.naval_terrain, e.second.is_water};
  });
}

TEST(ExtractTerrainCategories, CategoriesWithTheirFlags) {
  struct Case {
    std::string_view source;
    std::vector<Row> expected;
  };
  const Case cases[] = {
      {"categories = { forest = { is_water = no } ocean = { naval_terrain = yes is_water = yes } plains = 3 }",
       {{"forest", 15, false, false}, {"ocean", 42, true, true}, {"plains", 89, false, false}}},
      // keys in any case; the later flag wins; non-boolean flags are ignored
      {"CATEGORIES = { a = { IS_WATER = yes is_water = no Naval_Terrain = yes } }", {{"a", 15, true, false}}},
      {"categories = { a = { is_water = 1 naval_terrain = \"yes\" } }", {{"a", 15, false, false}}},
      // flags are read from the category's own block only
      {"categories = { a = { x = { is_water = yes } } }", {{"a", 15, false, false}}},
      {"categories = { a = rgb { is_water = yes } }", {{"a", 15, false, false}}},
      // only a top-level plain block
      {"categories = rgb { a = { } }", {}},
      {"x = { categories = { a = { } } }", {}},
      {"category = { a = { } }", {}},
      {"categories = { loose }", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(extract(c.source), c.expected) << c.source;
}

}  // namespace
}  // namespace qmk
