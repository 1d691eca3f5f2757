#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <tuple>

#include "extract/buildings.h"
#include "extract/extract_snippet.h"

namespace qmk {
namespace {

using testing::sorted_rows;
using Out = ExtractorOutput<BuildingRecord>;
// name, start column, max_level
using Row = std::tuple<std::string, std::uint32_t, std::optional<std::int32_t>>;

constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
constexpr auto kMin = std::numeric_limits<std::int32_t>::min();

std::vector<Row> extract(std::string_view source) {
  const Out out = testing::extract_snippet<Out>(source, extract_buildings);
  return sorted_rows(out, [](const auto& e) {
    EXPECT_EQ(e.first, e.second.name);
    return Row{e.first, e.second.range.start_col, e.second.max_level};
  });
}

TEST(ExtractBuildings, MaximumLevelReadings) {
  struct Case {
    std::string_view max_level;
    std::optional<std::int32_t> expected;
  };
  const Case cases[] = {
      {"20", 20},          {"\"15\"", 15},      {"12.7", 12},         {"-12.7", -12},
      {"1e12", kMax},      {"-1e12", kMin},     {"+7", 7},            {"\"+8\"", 8},
      {"\"-9\"", -9},      {"x5", std::nullopt}, {"\"\"", std::nullopt}, {"\"+\"", std::nullopt},
      {"\"2147483648\"", std::nullopt}, {"\" 5\"", std::nullopt},
      // values of another kind leave the level as it was: absent here
      {"yes", std::nullopt}, {"{ 5 }", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string source = "buildings = { arms_factory = { max_level = " + std::string(c.max_level) + " } }";
    EXPECT_EQ(extract(source), (std::vector<Row>{{"arms_factory", 14, c.expected}})) << source;
  }
}

TEST(ExtractBuildings, BuildingsBlockAndOtherTopLevelStatements) {
  struct Case {
    std::string_view source;
    std::vector<Row> expected;
  };
  const Case cases[] = {
      // every other top-level statement is a building, whatever its value
      {"spawn_points = { x = 1 }", {{"spawn_points", 0, std::nullopt}}},
      {"a = 1 b = rgb { max_level = 3 }", {{"a", 0, std::nullopt}, {"b", 6, std::nullopt}}},
      {"BUILDINGS = { a = 1 } Max = { MAX_LEVEL = 4 }", {{"Max", 22, 4}, {"a", 14, std::nullopt}}},
      // a "buildings" item that is no plain block yields nothing
      {"buildings = yes", {}},
      {"buildings = rgb { a = { max_level = 1 } }", {}},
      {"buildings = { loose }", {}},
      // later items overwrite; an unreadable text clears, another kind keeps
      {"a = { max_level = 3 max_level = yes }", {{"a", 0, 3}}},
      {"a = { max_level = 3 max_level = x }", {{"a", 0, std::nullopt}}},
      {"a = { max_level = 3 } a = { }", {{"a", 22, std::nullopt}}},
      // only the building's own block is read
      {"a = { x = { max_level = 3 } }", {{"a", 0, std::nullopt}}},
  };
  for (const Case& c : cases) EXPECT_EQ(extract(c.source), c.expected) << c.source;
}

}  // namespace
}  // namespace qmk
