#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <tuple>

#include "extract/extract_snippet.h"
#include "extract/strategic_regions.h"

namespace qmk {
namespace {

using testing::sorted_rows;
using Out = NumberedOutput<StrategicRegionRecord>;
// id, name, provinces, weather, naval_terrain, start column
using Row = std::tuple<std::uint32_t, std::string, std::vector<std::uint32_t>, std::optional<std::string>,
                       std::optional<std::string>, std::uint32_t>;

std::vector<Row> extract(std::string_view source) {
  const Out out = testing::extract_snippet<Out>(source, extract_strategic_regions);
  return sorted_rows(out, [](const auto& e) {
    const StrategicRegionRecord& r = e.second;
    EXPECT_EQ(e.first, r.id);
    return Row{r.id, r.name, r.provinces, r.weather, r.naval_terrain, r.range.start_col};
  });
}

TEST(ExtractStrategicRegions, RegionsByTheirId) {
  constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
  const std::optional<std::string> none;
  struct Case {
    std::string_view source;
    std::vector<Row> expected;
  };
  const Case cases[] = {
      {"strategic_region = { id = 5 provinces = { 1 2 3 } weather = { } }", {{5, "", {1, 2, 3}, "Defined", none, 0}}},
      {"Strategic_Region = { ID = 7 NAME = \"Region X\" Naval_Terrain = water_deep Weather = no }",
       {{7, "Region X", {}, "Defined", "water_deep", 0}}},
      // saturating ids; an id that is no number is ignored
      {"strategic_region = { id = -3 }", {{0, "", {}, none, none, 0}}},
      {"strategic_region = { id = 1e12 }", {{kMax, "", {}, none, none, 0}}},
      {"strategic_region = { id = \"5\" }", {}},
      {"strategic_region = { name = A provinces = { 1 } }", {}},
      {"strategic_region = { id = 4 id = x }", {{4, "", {}, none, none, 0}}},
      // provinces: bare numbers only, tagged blocks too, and a second list appends
      {"strategic_region = { id = 1 provinces = { 1 x \"4\" 2.9 -1 a = 5 } provinces = rgb { 9 } }",
       {{1, "", {1, 2, 0, 9}, none, none, 0}}},
      {"strategic_region = { id = 1 provinces = 3 }", {{1, "", {}, none, none, 0}}},
      // text fields: the later text wins, other values are ignored
      {"strategic_region = { id = 1 name = a name = 5 naval_terrain = b naval_terrain = { } }",
       {{1, "a", {}, none, "b", 0}}},
      // of two regions with one id the later is kept
      {"strategic_region = { id = 5 name = a } strategic_region = { id = 5 name = b }", {{5, "b", {}, none, none, 39}}},
      {"strategic_region = rgb { id = 5 }", {}},
      {"x = { strategic_region = { id = 5 } }", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(extract(c.source), c.expected) << c.source;
}

}  // namespace
}  // namespace qmk
