#include <gtest/gtest.h>

#include <tuple>

#include "extract/extract_snippet.h"
#include "extract/traits.h"

namespace qmk {
namespace {

using testing::sorted_rows;
using Out = ExtractorOutput<TraitRecord>;
// name, label, start column, end column
using Row = std::tuple<std::string, std::string, std::uint32_t, std::uint32_t>;

std::vector<Row> extract(std::string_view source, std::string_view label = "Trait") {
  Out out = testing::extract_snippet<Out>(source, [&](Items items, std::string_view text, std::string_view path, Out& o) {
    extract_traits(items, text, path, label, o);
  });
  for (const auto& [key, record] : out) EXPECT_EQ(key, record.name);
  return sorted_rows(out, [](const auto& e) {
    return Row{e.first, e.second.label, e.second.range.start_col, e.second.range.end_col};
  });
}

TEST(ExtractTraits, EveryStatementOfATraitListIsATrait) {
  struct Case {
    std::string_view source;
    std::vector<Row> expected;
  };
  const Case cases[] = {
      // any value, key list matched in any case
      {"Leader_Traits = { brave = { } smart = 3 }", {{"brave", "Trait", 18, 23}, {"smart", "Trait", 30, 35}}},
      {"traits = { a = yes }", {{"a", "Trait", 11, 12}}},
      {"COUNTRY_LEADER_TRAITS = { a = { } }", {{"a", "Trait", 26, 27}}},
      {"traits = { \"q k\" = { } }", {{"q k", "Trait", 11, 16}}},
      // at any depth below plain blocks and bare blocks
      {"a = { b = { traits = { x = { } } } }", {{"x", "Trait", 23, 24}}},
      {"{ traits = { x = 1 } }", {{"x", "Trait", 13, 14}}},
      // a trait list inside a trait is not read
      {"traits = { brave = { traits = { inner = { } } } }", {{"brave", "Trait", 11, 16}}},
      // bare values inside a list are no traits; the later of two wins
      {"traits = { loose x = 1 x = 2 }", {{"x", "Trait", 23, 24}}},
      // tagged blocks and non-block lists yield nothing
      {"traits = rgb { x = 1 }", {}},
      {"a = tag { traits = { x = 1 } }", {}},
      {"traits = yes", {}},
      {"trait = { x = 1 }", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(extract(c.source), c.expected) << c.source;
}

TEST(ExtractTraits, ScientistTraitsAreTheTopLevelBlocks) {
  Out out = testing::extract_snippet<Out>(
      "scientist_trait_bright = { icon = GFX_x modifier = { a = 1 } }\nloose = 3\n"
      "outer = { traits = { inner = { } } }",
      [](Items items, std::string_view text, std::string_view path, Out& o) {
        extract_scientist_traits(items, text, path, o);
      });
  const auto rows = sorted_rows(out, [](const auto& e) {
    return Row{e.first, e.second.label, e.second.range.start_col, e.second.range.end_col};
  });
  EXPECT_EQ(rows, (std::vector<Row>{{"outer", "Scientist Trait", 0, 5}, {"scientist_trait_bright", "Scientist Trait", 0, 22}}));
}

TEST(ExtractTraits, CarriesTheCallersLabel) {
  EXPECT_EQ(extract("traits = { a = { } }", "Unit Leader Trait"), (std::vector<Row>{{"a", "Unit Leader Trait", 11, 12}}));
}

}  // namespace
}  // namespace qmk
