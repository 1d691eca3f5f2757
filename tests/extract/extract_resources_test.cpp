/*
 * Checks which entries of a resources block become records and what icon frame each gets, by
 * parsing a snippet, running extract_resources over it and comparing the sorted rows.
 */
#include <gtest/gtest.h>

#include <limits>
#include <tuple>

#include "extract/extract_snippet.h"
#include "extract/resources.h"

namespace qmk {
namespace {

using testing::sorted_rows;
using Out = ExtractorOutput<ResourceRecord>;
// name, start column, icon_frame
using Row = std::tuple<std::string, std::uint32_t, std::int32_t>;

std::vector<Row> extract(std::string_view source) {
  const Out out = testing::extract_snippet<Out>(source, extract_resources);
  return sorted_rows(out, [](const auto& e) {
    // The map key has to match the record's name; checking it here covers each table case.
    EXPECT_EQ(e.first, e.second.name);
    return Row{e.first, e.second.range.start_col, e.second.icon_frame};
  });
}

TEST(ExtractResources, ResourcesWithTheirIconFrame) {
  struct Case {
    std::string_view source;
    std::vector<Row> expected;
  };
  // Fractions are cut (2.9 gives 2), 1e12 is clamped to the largest 32-bit value, and b = 5 still
  // makes a record, with frame 0. A tagged or nested resources block gives none.
  const Case cases[] = {
      {"resources = { steel = { icon_frame = 3 } oil = { } }", {{"oil", 41, 0}, {"steel", 14, 3}}},
      {"RESOURCES = { a = { ICON_FRAME = 2.9 } b = 5 }", {{"a", 14, 2}, {"b", 39, 0}}},
      {"resources = { a = { icon_frame = 1e12 } }", {{"a", 14, std::numeric_limits<std::int32_t>::max()}}},
      // only numbers count; the later one wins
      {"resources = { a = { icon_frame = \"3\" } }", {{"a", 14, 0}}},
      {"resources = { a = { icon_frame = 3 icon_frame = 4 icon_frame = x } }", {{"a", 14, 4}}},
      {"resources = rgb { a = { } }", {}},
      {"x = { resources = { a = { } } }", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(extract(c.source), c.expected) << c.source;
}

}  // namespace
}  // namespace qmk
