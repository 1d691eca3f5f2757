/*
 * Checks the hover text for rows of semicolon-separated map tables, plus two formats whose hover
 * is a fixed text. The fixture fills an index with a few linked records, and each test passes a
 * small file text and a cursor position through one helper to map_data_hover. For the tables the
 * result is a heading with a legend, followed by a line on the hovered column when one can be
 * given. The tests therefore separate three outcomes: no hover, the legend alone, and the legend
 * with a detail line. Expected strings are compared byte for byte, so a change of wording in the
 * hover has to be repeated here.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "features/hover/map_data_hover.h"
#include "support/index_fixture.h"

namespace qmk {
namespace {

using test::IndexFixture;

// Headings and legends as the hover shows them.
constexpr const char* kBuildings =
    "### 🏗️ Map Building Definition\n\n`State ID (integer); building ID (string); X position; Y position; Z position; "
    "Rotation; Adjacent sea province (integer)`\n\n---\n\n";
// Each legend ends with the rule and a blank line, so the hovered-column line can be appended
// directly. The comparisons are exact, which makes those trailing line feeds part of the expected
// result.
constexpr const char* kUnitStacks =
    "### 🪖 Unit Stack Definition\n\n`Province ID (integer); Type (integer); X position; Y position; Z position; "
    "Rotation; Offset`\n\n---\n\n";
constexpr const char* kWeather =
    "### ☁️ Weather Position Definition\n\n`Strategic Region ID (integer); X position; Y position; Z position; Size "
    "(string: small or large)`\n\n---\n\n";
constexpr const char* kAdjacencies =
    "### 🚢 Adjacency Definition\n\n`Start province ID; End province ID; Adjacency type; Through province ID; "
    "Starting X; Starting Y; Ending X; Ending Y; Adjacency rule; Comment`\n\n---\n\n";
constexpr const char* kDefinitions =
    "### 🗺️ Province Definition\n\n`Province ID; R; G; B; Province type; Coastal status; Terrain; "
    "Continent`\n\n---\n\n";

// GoogleTest constructs a new object for each TEST_F, so records never carry over from one test to
// the next. All index content comes from the constructor, and the test bodies only read it.
class MapDataHover : public ::testing::Test {
 protected:
  // The records cover each stage of a name lookup. State 1 leads to STATE_1 and then to the text
  // Berlin, state 2 has a name without localisation and so shows STATE_2, and state 3 is left out
  // so that its hover shows the bare number. Adding a record for state 3, province 11, province 99
  // or region 6 would break the cases that rely on their absence.
  MapDataHover() {
    const char* f = "/game/map/x.txt";
    fixture.add(IndexKind::State, "1", f, {}, [](StateRecord& s) { s.name = "STATE_1"; });
    fixture.add(IndexKind::State, "2", f, {}, [](StateRecord& s) { s.name = "STATE_2"; });
    fixture.add(IndexKind::LocalisationKey, "STATE_1", f, {}, [](LocEntry& e) { e.text = "Berlin"; });
    // All three fields are set because the tables print different pairs: buildings and unit stacks
    // show coastal and terrain, while adjacencies show terrain and type.
    fixture.add(IndexKind::Province, "10", f, {}, [](ProvinceRecord& p) {
      p.terrain = "plains";
      p.province_type = "land";
      p.coastal = true;
    });
    fixture.add(IndexKind::StrategicRegion, "5", f, {}, [](StrategicRegionRecord& r) { r.name = "REGION_5"; });
    // After C++ unescaping the stored text is North \"Sea\" with its backslashes. The weather case
    // expects the same backslashes, so the hover must print localisation text as stored, without
    // unescaping it.
    fixture.add(IndexKind::LocalisationKey, "REGION_5", f, {}, [](LocEntry& e) { e.text = "North \\\"Sea\\\""; });
    fixture.add(IndexKind::AdjacencyRule, "canal", f, {}, [](AdjacencyRuleRecord& r) {
      r.required_provinces = {1, 2};
      r.icon = 3;
    });
    // The record keeps its default values. The hover for this rule must then be the name line
    // alone, without the lists of provinces and icon that the other rule shows.
    fixture.add(IndexKind::AdjacencyRule, "bare", f, {}, [](AdjacencyRuleRecord&) {});
  }

  // Builds the line index from the same text that is handed to the hover, since positions can only
  // be resolved against matching line starts. The optional is returned untouched so that a test
  // can tell a missing hover from a legend without a detail line.
  std::optional<std::string> hover(MapDataCase which, std::string_view text, Position at) {
    const LineIndex lines(text);
    return map_data_hover(which, text, lines, at, fixture.index());
  }

  IndexFixture fixture;
};

TEST_F(MapDataHover, FixedTextsAnywhere) {
  // Unlike the table legends, these two texts have no closing rule, because no column line ever
  // follows them.
  const char* supply = "### 📦 Supply Node Definition\n\n`Level (integer) Province ID (integer)`";
  const char* railway =
      "### 🚂 Railway Definition\n\n`Level (integer) Amount of provinces (integer) List of provinces "
      "(space-separated integers)`";
  EXPECT_EQ(hover(MapDataCase::SupplyNodes, "1 10\n", {0, 0}), supply);
  EXPECT_EQ(hover(MapDataCase::SupplyNodes, "", {40, 3}), supply);
  EXPECT_EQ(hover(MapDataCase::Railways, "1 2 10 11\n", {0, 4}), railway);
  EXPECT_EQ(hover(MapDataCase::Railways, "1 2 10 11\n", {7, 0}), railway) << "past the last line";
}

// Covers rows too short to interpret and cursors outside the columns. A row with too few fields
// still gets its legend, while a position on no line of the file gets no hover.
TEST_F(MapDataHover, LegendOnlyOrNoHover) {
  struct Case {
    const char* name;
    MapDataCase which;
    const char* text;
    Position at;
    // The value nullopt means no hover at all, which differs from a hover holding only the legend.
    std::optional<std::string> want;
  };
  // The row 1;a;1;2;3;4;10 takes up columns 0 to 13, so 14 is its end and 15 lies beyond it. With
  // ;x added, column 15 falls in an eighth field that the buildings table does not have. Both give
  // the legend alone. An empty line between two others counts as a line and gets the legend, but
  // the position after a final line feed does not.
  const Case cases[] = {
      {"six building fields", MapDataCase::Buildings, "1;a;1;2;3;4", {0, 0}, kBuildings},
      {"four weather fields", MapDataCase::WeatherPositions, "5;1;2;3", {0, 0}, kWeather},
      {"one adjacency field", MapDataCase::Adjacencies, "10", {0, 0}, kAdjacencies},
      {"seven definition fields", MapDataCase::ProvinceDefinitions, "1;2;3;4;land;true;plains", {0, 0}, kDefinitions},
      {"cursor past the line", MapDataCase::Buildings, "1;a;1;2;3;4;10", {0, 15}, kBuildings},
      {"column past the table", MapDataCase::Buildings, "1;a;1;2;3;4;10;x", {0, 15}, kBuildings},
      {"line after the final line feed", MapDataCase::Buildings, "1;a;1;2;3;4;10\n", {1, 0}, std::nullopt},
      {"empty file", MapDataCase::Buildings, "", {0, 0}, std::nullopt},
      {"line past the end", MapDataCase::UnitStacks, "10;0;1;2;3;4;5", {3, 0}, std::nullopt},
      {"empty line in the middle", MapDataCase::UnitStacks, "x\n\ny", {1, 0}, kUnitStacks},
  };
  for (const Case& c : cases) EXPECT_EQ(hover(c.which, c.text, c.at), c.want) << c.name;
}

// The line appended after heading and legend for the column under the cursor.
TEST_F(MapDataHover, HoveredColumn) {
  struct Case {
    MapDataCase which;
    const char* text;
    // Line and character both start at zero, and characters are UTF-16 units. In the case with
    // four two-byte letters after "10;", the word sea starts at unit 8 but at byte 12; two emoji
    // take four units and eight bytes and give the same pair of numbers.
    Position at;
    // An empty string means that the legend stands alone, as for an id that does not parse or a
    // column past the last one. Other values end in a line feed, and an adjacency rule with data
    // spans three lines.
    const char* line;
  };
  // Declared before the table and never changed, because the cases keep pointers from c_str(). The
  // ninth field is padded with spaces, at columns 21 to 27, and must be trimmed before the rule is
  // looked up and printed.
  const std::string a = "10;11;sea;-1;1;2;3;4; canal ;A comment";
  // A semicolon belongs to the field it closes: in the first row, column 1 still reports the state
  // and column 2 starts the building id. The end of the line, column 30 there, belongs to the last
  // field. Ids are parsed as unsigned 32-bit numbers and printed in plain form, so +001 gives 1,
  // whereas a leading space, a minus sign or 4294967296 leaves only the legend. Columns that hold
  // no id print their text unchecked, which is why a header row still reports Type and start_x.
  const Case cases[] = {
      // Buildings
      {MapDataCase::Buildings, "1;arms_factory;1.5;0;2;0.25;10", {0, 0}, "**Hovered:** State ID `1` (🗺️ Berlin)\n"},
      {MapDataCase::Buildings, "1;arms_factory;1.5;0;2;0.25;10", {0, 1}, "**Hovered:** State ID `1` (🗺️ Berlin)\n"},
      {MapDataCase::Buildings, "1;arms_factory;1.5;0;2;0.25;10", {0, 2}, "**Hovered:** Building ID `arms_factory`\n"},
      {MapDataCase::Buildings, "1;arms_factory;1.5;0;2;0.25;10", {0, 15}, "**Hovered:** X Position `1.5`\n"},
      {MapDataCase::Buildings, "1;arms_factory;1.5;0;2;0.25;10", {0, 19}, "**Hovered:** Y Position `0`\n"},
      {MapDataCase::Buildings, "1;arms_factory;1.5;0;2;0.25;10", {0, 21}, "**Hovered:** Z Position `2`\n"},
      {MapDataCase::Buildings, "1;arms_factory;1.5;0;2;0.25;10", {0, 23}, "**Hovered:** Rotation `0.25`\n"},
      {MapDataCase::Buildings, "1;arms_factory;1.5;0;2;0.25;10", {0, 30},
       "**Hovered:** Adjacent Sea Province `10` (Coastal: true, Terrain: plains)\n"},
      {MapDataCase::Buildings, "1;a;1;2;3;4;99", {0, 13}, "**Hovered:** Adjacent Sea Province `99`\n"},
      {MapDataCase::Buildings, "1;a;1;2;3;4;10\r\n", {0, 14},
       "**Hovered:** Adjacent Sea Province `10` (Coastal: true, Terrain: plains)\n"},
      {MapDataCase::Buildings, "2;a;1;2;3;4;0", {0, 0}, "**Hovered:** State ID `2` (🗺️ STATE_2)\n"},
      {MapDataCase::Buildings, "3;a;1;2;3;4;0", {0, 0}, "**Hovered:** State ID `3`\n"},
      {MapDataCase::Buildings, "+001;a;1;2;3;4;0", {0, 0}, "**Hovered:** State ID `1` (🗺️ Berlin)\n"},
      {MapDataCase::Buildings, " 1;a;1;2;3;4;0", {0, 1}, ""},
      {MapDataCase::Buildings, "-1;a;1;2;3;4;0", {0, 1}, ""},
      {MapDataCase::Buildings, "4294967296;a;1;2;3;4;0", {0, 1}, ""},
      {MapDataCase::Buildings, "x\n1;a;1;2;3;4;0", {1, 0}, "**Hovered:** State ID `1` (🗺️ Berlin)\n"},
      // Unit stacks
      {MapDataCase::UnitStacks, "10;0;1;2;3;4;5", {0, 0},
       "**Hovered:** Province ID `10` (Coastal: true, Terrain: plains)\n"},
      {MapDataCase::UnitStacks, "11;0;1;2;3;4;5", {0, 0}, "**Hovered:** Province ID `11`\n"},
      {MapDataCase::UnitStacks, "10;0;1;2;3;4;5", {0, 3}, "**Hovered:** Stack Type `0`\n"},
      {MapDataCase::UnitStacks, "10;0;1;2;3;4;5", {0, 5}, "**Hovered:** X Position `1`\n"},
      {MapDataCase::UnitStacks, "10;0;1;2;3;4;5", {0, 11}, "**Hovered:** Rotation `4`\n"},
      {MapDataCase::UnitStacks, "10;0;1;2;3;4;5", {0, 13}, "**Hovered:** Offset `5`\n"},
      // Weather positions
      {MapDataCase::WeatherPositions, "5;1;2;3;small", {0, 0},
       "**Hovered:** Strategic Region ID `5` (🗺️ North \\\"Sea\\\")\n"},
      {MapDataCase::WeatherPositions, "6;1;2;3;small", {0, 0}, "**Hovered:** Strategic Region ID `6`\n"},
      {MapDataCase::WeatherPositions, "5;1;2;3;small", {0, 2}, "**Hovered:** X Position `1`\n"},
      {MapDataCase::WeatherPositions, "5;1;2;3;small", {0, 6}, "**Hovered:** Z Position `3`\n"},
      {MapDataCase::WeatherPositions, "5;1;2;3;small", {0, 9}, "**Hovered:** Size `small`\n"},
      // Adjacencies
      {MapDataCase::Adjacencies, a.c_str(), {0, 0}, "**Hovered:** Start Province ID `10` (Terrain: plains, Type: land)\n"},
      {MapDataCase::Adjacencies, a.c_str(), {0, 3}, "**Hovered:** End Province ID `11`\n"},
      {MapDataCase::Adjacencies, a.c_str(), {0, 6}, "**Hovered:** Adjacency Type `sea`\n"},
      {MapDataCase::Adjacencies, a.c_str(), {0, 10}, ""},  // through province -1
      {MapDataCase::Adjacencies, "1;2;sea;10", {0, 9},
       "**Hovered:** Through Province ID `10` (Terrain: plains, Type: land)\n"},
      {MapDataCase::Adjacencies, a.c_str(), {0, 13}, "**Hovered:** Starting X `1`\n"},
      {MapDataCase::Adjacencies, a.c_str(), {0, 15}, "**Hovered:** Starting Y `2`\n"},
      {MapDataCase::Adjacencies, a.c_str(), {0, 17}, "**Hovered:** Ending X `3`\n"},
      {MapDataCase::Adjacencies, a.c_str(), {0, 19}, "**Hovered:** Ending Y `4`\n"},
      {MapDataCase::Adjacencies, a.c_str(), {0, 22},
       "**Hovered:** Adjacency Rule `canal`\n- Required Provinces: `[1, 2]`\n- Icon ID: `3`\n"},
      {MapDataCase::Adjacencies, a.c_str(), {0, 30}, "**Hovered:** Comment `A comment`\n"},
      {MapDataCase::Adjacencies, "1;2;;;;;;;bare", {0, 10}, "**Hovered:** Adjacency Rule `bare`\n"},
      {MapDataCase::Adjacencies, "1;2;;;;;;;other", {0, 10}, "**Hovered:** Adjacency Rule `other`\n"},
      {MapDataCase::Adjacencies, "1;2;;;;;;;   ;x", {0, 10}, "**Hovered:** Adjacency Rule (None)\n"},
      {MapDataCase::Adjacencies, "1;2;;;;;;;", {0, 10}, "**Hovered:** Adjacency Rule (None)\n"},
      {MapDataCase::Adjacencies, "From;To;Type;Through;start_x", {0, 0}, ""},
      {MapDataCase::Adjacencies, "From;To;Type;Through;start_x", {0, 9}, "**Hovered:** Adjacency Type `Type`\n"},
      {MapDataCase::Adjacencies, "From;To;Type;Through;start_x", {0, 22}, "**Hovered:** Starting X `start_x`\n"},
      // Columns after non-ASCII text: the client's UTF-16 column is placed on the bytes.
      {MapDataCase::Adjacencies, "10;\xC3\x84\xC3\x84\xC3\x84\xC3\x84;sea", {0, 8}, "**Hovered:** Adjacency Type `sea`\n"},
      {MapDataCase::Adjacencies, "10;\xC3\x84\xC3\x84\xC3\x84\xC3\x84;sea", {0, 7}, ""},  // end province, no number
      {MapDataCase::Adjacencies, "10;\xF0\x9F\x98\x80\xF0\x9F\x98\x80;sea", {0, 8}, "**Hovered:** Adjacency Type `sea`\n"},
      {MapDataCase::Adjacencies, "1;2;;;;;;;;\xC3\xA9t\xC3\xA9;x", {0, 14}, "**Hovered:** Comment `\xC3\xA9t\xC3\xA9`\n"},
      {MapDataCase::Adjacencies, "1;2;;;;;;;;\xC3\xA9t\xC3\xA9;x", {0, 15}, ""},  // the eleventh column
      // Province definitions
      {MapDataCase::ProvinceDefinitions, "1;128;34;64;land;false;plains;1", {0, 0}, "**Hovered:** Province ID `1`\n"},
      {MapDataCase::ProvinceDefinitions, "1;128;34;64;land;false;plains;1", {0, 2}, "**Hovered:** Red `128`\n"},
      {MapDataCase::ProvinceDefinitions, "1;128;34;64;land;false;plains;1", {0, 6}, "**Hovered:** Green `34`\n"},
      {MapDataCase::ProvinceDefinitions, "1;128;34;64;land;false;plains;1", {0, 9}, "**Hovered:** Blue `64`\n"},
      {MapDataCase::ProvinceDefinitions, "1;128;34;64;land;false;plains;1", {0, 12},
       "**Hovered:** Province Type `land` (land, sea, or lake)\n"},
      {MapDataCase::ProvinceDefinitions, "1;128;34;64;land;false;plains;1", {0, 17},
       "**Hovered:** Coastal Status `false` (true or false)\n"},
      {MapDataCase::ProvinceDefinitions, "1;128;34;64;land;false;plains;1", {0, 23}, "**Hovered:** Terrain `plains`\n"},
      {MapDataCase::ProvinceDefinitions, "1;128;34;64;land;false;plains;1", {0, 31}, "**Hovered:** Continent ID `1`\n"},
      {MapDataCase::ProvinceDefinitions, "x;y;z;w;v;u;t;s;r", {0, 16}, ""},
  };
  for (const Case& c : cases) {
    // The last branch takes every remaining enum value, so a row for a format without its own
    // branch would be compared with the province definition legend.
    const std::string legend = c.which == MapDataCase::Buildings          ? kBuildings
                               : c.which == MapDataCase::UnitStacks       ? kUnitStacks
                               : c.which == MapDataCase::WeatherPositions ? kWeather
                               : c.which == MapDataCase::Adjacencies      ? kAdjacencies
                                                                          : kDefinitions;
    // The expected value is always a string, so a missing hover fails here. Cases that expect none
    // belong in the table of the previous test. Text and position are printed because these rows
    // have no names.
    EXPECT_EQ(hover(c.which, c.text, c.at), legend + c.line) << c.text << " @" << c.at.line << ":" << c.at.character;
  }
}

}  // namespace
}  // namespace qmk
