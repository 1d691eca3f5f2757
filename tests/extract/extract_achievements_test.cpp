#include <gtest/gtest.h>

#include <tuple>

#include "extract/achievements.h"
#include "extract/extract_snippet.h"

namespace qmk {
namespace {

using testing::sorted_rows;
using Out = ExtractorOutput<AchievementRecord>;
// name, start column, end column, is_ribbon
using Row = std::tuple<std::string, std::uint32_t, std::uint32_t, int>;

std::vector<Row> extract(std::string_view source) {
  const Out out = testing::extract_snippet<Out>(source, extract_achievements);
  return sorted_rows(out, [](const auto& e) {
    EXPECT_EQ(e.first, e.second.name);
    return Row{e.first, e.second.range.start_col, e.second.range.end_col, e.second.is_ribbon};
  });
}

TEST(ExtractAchievements, AchievementsRibbonsAndCustomNames) {
  struct Case {
    std::string_view source;
    std::vector<Row> expected;
  };
  const Case cases[] = {
      {"a = { possible = { } }", {{"a", 0, 1, 0}}},
      {"a = { id = 3 HAPPENED = yes }", {{"a", 0, 1, 0}}},
      {"a = { ribbon = { } }", {{"a", 0, 1, 1}}},
      {"a = { Ribbon = { } possible = { } }", {{"a", 0, 1, 1}}},
      // neither a condition nor a ribbon
      {"a = { id = 3 }", {}},
      {"unique_id = { possible = { } }", {}},
      {"UNIQUE_ID = { ribbon = { } }", {}},
      {"a = rgb { possible = { } }", {}},
      {"a = yes", {}},
      // custom names take the enclosing item's range and kind
      {"custom_ribbon = { key = R possible = { } }", {{"R", 0, 13, 0}, {"custom_ribbon", 0, 13, 0}}},
      {"custom_achievement = { achievement = X achievement = \"Y\" happened = { } ribbon = yes }",
       {{"X", 0, 18, 1}, {"Y", 0, 18, 1}, {"custom_achievement", 0, 18, 1}}},
      {"Custom_Ribbon = { KEY = R ribbon = { } }", {{"Custom_Ribbon", 0, 13, 1}, {"R", 0, 13, 1}}},
      // the custom key of the other kind and non-text names define nothing
      {"custom_ribbon = { achievement = X key = 5 possible = { } }", {{"custom_ribbon", 0, 13, 0}}},
      {"custom_achievement = { key = X possible = { } }", {{"custom_achievement", 0, 18, 0}}},
      // no condition: neither the item nor its custom name
      {"custom_ribbon = { key = R }", {}},
      // a custom name never replaces a record already there
      {"R = { ribbon = { } } custom_ribbon = { key = R possible = { } }", {{"R", 0, 1, 1}, {"custom_ribbon", 21, 34, 0}}},
      // ... but a top-level definition replaces a custom name
      {"custom_ribbon = { key = R possible = { } } R = { ribbon = { } }", {{"R", 43, 44, 1}, {"custom_ribbon", 0, 13, 0}}},
      // later top-level definition wins
      {"a = { possible = { } } a = { ribbon = { } }", {{"a", 23, 24, 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(extract(c.source), c.expected) << c.source;
}

TEST(ExtractAchievements, CustomNameKeepsARecordOfAnEarlierFile) {
  Out out;
  for (std::string_view source : {"R = { ribbon = { } }", "custom_ribbon = { key = R possible = { } }"}) {
    const ParsedFile file = parse_script(source);
    extract_achievements(items_of(file.items), file.text_view(), source.substr(0, 1), out);
  }
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out.at("R").file, "R");
  EXPECT_EQ(out.at("R").is_ribbon, 1);
}

}  // namespace
}  // namespace qmk
