/*
 * Checks the table collect_color_codes fills from a KindMap of text colours: a code maps to
 * "#RRGGBB" in upper-case hex, taken from its last layer. The layers listed in a case become one
 * LayeredValue per code, and the finished table is compared as a whole, so a surplus code fails as
 * well as a lacking one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/navigation/color_codes.h"
#include "index/kind_map.h"
#include "index/records.h"

namespace qmk {
namespace {

TextColorRecord colour(std::string code, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::string file) {
  TextColorRecord c;
  c.name = std::move(code);
  c.file = SharedStr(file);
  c.r = r;
  c.g = g;
  c.b = b;
  return c;
}

TEST(NavigationColorCodes, TableHoldsTheColourOfTheLayerInForce) {
  struct Case {
    const char* label;
    std::vector<std::vector<TextColorRecord>> entries;  // layers per code, the last in force
    ColorCodeTable want;
  };
  const Case cases[] = {
      {"empty", {}, {}},
      {"black", {{colour("a", 0, 0, 0, "/g/x.gfx")}}, {{"a", "#000000"}}},
      {"white", {{colour("b", 255, 255, 255, "/g/x.gfx")}}, {{"b", "#FFFFFF"}}},
      {"leading zeros, upper case", {{colour("c", 10, 11, 12, "/g/x.gfx")}}, {{"c", "#0A0B0C"}}},
      {"mod over game",
       {{colour("R", 255, 0, 128, "/g/x.gfx"), colour("R", 1, 2, 3, "/m/x.gfx")}},
       {{"R", "#010203"}}},
      {"several codes",
       {{colour("R", 255, 0, 128, "/g/x.gfx")}, {colour("G", 0, 255, 0, "/g/x.gfx")}},
       {{"R", "#FF0080"}, {"G", "#00FF00"}}},
  };
  for (const Case& c : cases) {
    KindMap<TextColorRecord> map;
    for (const auto& layers : c.entries) {
      // The first layer goes in through the constructor and the rest are pushed in order, so the
      // last listed is in force: "R" ends as 1, 2, 3, giving "#010203". front() needs at least one
      // layer per code.
      LayeredValue<TextColorRecord> value(layers.front());
      for (std::size_t i = 1; i < layers.size(); ++i) value.push_layer(layers[i]);
      map.insert(SharedStr(layers.front().name), std::move(value));
    }
    ColorCodeTable table;
    collect_color_codes(map, table);
    EXPECT_EQ(table, c.want) << c.label;
  }
}

}  // namespace
}  // namespace qmk
