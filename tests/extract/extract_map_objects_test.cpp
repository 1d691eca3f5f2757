/*
 * Checks the line-based readers for map objects, which take plain text rather than a parsed
 * script. Each reader test feeds short texts to one reader, turns the records into compact strings
 * through the show overloads and compares them in order with the table. Further tests cover how a
 * file name selects a reader and how the two splitters cut a line. Supply nodes and railways use
 * fields parted by white space; buildings, unit stacks and weather positions use columns parted by
 * semicolons.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extract/line_fields.h"
#include "extract/map_objects.h"
#include "utils/numbers.h"

namespace qmk {
namespace {

// Records written as short texts, so one table row states a whole file.
std::string show(const SupplyNodeRecord& r) {
  // The number before the colon is the line counted from 0, so 2:1/2 is level 1 and province 2 on
  // the third line.
  return std::to_string(r.line) + ":" + std::to_string(r.level) + "/" + std::to_string(r.province);
}
std::string show(const RailwayRecord& r) {
  std::string s = std::to_string(r.line) + ":" + std::to_string(r.level) + "[";
  for (std::size_t i = 0; i < r.provinces.size(); ++i) s += (i ? " " : "") + std::to_string(r.provinces[i]);
  return s + "]";
}
// An empty building name leaves two blanks in a row, as in the expected "0:1  1 2 3 4 5". Numbers
// go through format_f64, which writes 0.0 as 0 and 1.0 as 1.
std::string show(const MapBuildingRecord& r) {
  return std::to_string(r.line) + ":" + std::to_string(r.state) + " " + r.building + " " + format_f64(r.x) + " " +
         format_f64(r.y) + " " + format_f64(r.z) + " " + format_f64(r.rotation) + " " +
         std::to_string(r.sea_province);
}
std::string show(const UnitStackRecord& r) {
  return std::to_string(r.line) + ":" + std::to_string(r.province) + " " + std::to_string(r.stack_type) + " " +
         format_f64(r.x) + " " + format_f64(r.y) + " " + format_f64(r.z) + " " + format_f64(r.rotation) + " " +
         format_f64(r.offset);
}
std::string show(const WeatherPositionRecord& r) {
  return std::to_string(r.line) + ":" + std::to_string(r.region) + " " + format_f64(r.x) + " " + format_f64(r.y) +
         " " + format_f64(r.z) + " " + r.size;
}

// Overload resolution picks the show for R, so a new record type needs its own overload above. The
// order of the records is kept, which lets the tables check it.
template <class R>
std::vector<std::string> shown(const std::vector<R>& records) {
  std::vector<std::string> out;
  for (const R& r : records) out.push_back(show(r));
  return out;
}

struct Row {
  std::string_view text;
  std::vector<std::string> expected;
};

TEST(MapObjectLines, SupplyNodes) {
  const Row rows[] = {
      {"1 1234", {"0:1/1234"}},
      {"1\t1234 extra", {"0:1/1234"}},
      {"1", {}},
      {"1 -5", {}},
      {"x 5", {}},
      {"+1 +1234", {"0:1/1234"}},
      {"1 4294967296", {}},
      {"1\u00a02\n3\u30004", {"0:1/2", "1:3/4"}},  // no-break and ideographic spaces
      {"  1   2  ", {"0:1/2"}},
      {"# 1 2\n\n1 2\r\n3 4\r\n", {"2:1/2", "3:3/4"}},
      {"1 2\n\n\n5 6", {"0:1/2", "3:5/6"}},
  };
  const SharedStr file("map/supply_nodes.txt");
  for (const Row& row : rows) {
    std::vector<SupplyNodeRecord> out;
    read_supply_nodes(row.text, file, out);
    EXPECT_EQ(shown(out), row.expected) << row.text;
    for (const auto& r : out) EXPECT_EQ(r.file, "map/supply_nodes.txt");
  }
}

TEST(MapObjectLines, Railways) {
  // The fields are level, count and then that many provinces. With "2 3 10 20 30 40" the 40 lies
  // past the count and is ignored; with "2 4 10 20 30" one is missing and the line gives nothing.
  // A province that is no number is left out but still uses up its place, so "2 3 10 x 30" gives
  // 10 and 30. The count 18446744073709551615 is 2^64-1: adding the two leading fields to it in 64
  // bits would wrap round to 1 and make the line look long enough.
  const Row rows[] = {
      {"2 3 10 20 30 40", {"0:2[10 20 30]"}},
      {"2 3 10 x 30", {"0:2[10 30]"}},
      {"2 4 10 20 30", {}},
      {"2 0", {"0:2[]"}},
      {"2 1 x", {"0:2[]"}},
      {"2 18446744073709551615 1", {}},
      {"2 99999999999999999999 1", {}},
      {"+2 +2 +10 +11", {"0:2[10 11]"}},
      {"1 2 5 6\r\n\r\n3\u20032\u20037\u20038", {"0:1[5 6]", "2:3[7 8]"}},  // em spaces
      {"x 1 5", {}},
  };
  const SharedStr file("map/railways.txt");
  for (const Row& row : rows) {
    std::vector<RailwayRecord> out;
    read_railways(row.text, file, out);
    EXPECT_EQ(shown(out), row.expected) << row.text;
  }
}

TEST(MapObjectLines, MapBuildings) {
  // Seven columns are needed and the first must be a number with no blank before it; any other
  // column that is no number becomes 0, while inf and NaN are kept. The byte-order mark is a
  // literal of its own because a hex escape would take the digits of 12 as part of itself.
  const Row rows[] = {
      {"12;arms_factory;10.5;0.0;20.0;1.57;0", {"0:12 arms_factory 10.5 0 20 1.57 0"}},
      {"12;arms_factory;a;b;c;d;e", {"0:12 arms_factory 0 0 0 0 0"}},
      {"12;arms_factory;1;2;3;4", {}},
      {" 12;arms_factory;1;2;3;4;5", {}},
      {"+12;naval_base;-1e2;inf;NaN;+2;+7;extra", {"0:12 naval_base -100 inf NaN 2 7"}},
      {"1;;1;2;3;4;5\r\n2;bunker;1;2;3;4;6\r\n", {"0:1  1 2 3 4 5", "1:2 bunker 1 2 3 4 6"}},
      {"x;y\n\n3;a;0;0;0;0;0", {"2:3 a 0 0 0 0 0"}},
      {"\xEF\xBB\xBF" "12;arms_factory;1;2;3;4;5", {"0:12 arms_factory 1 2 3 4 5"}},  // the mark is no part of line 0
  };
  const SharedStr file("map/buildings.txt");
  for (const Row& row : rows) {
    std::vector<MapBuildingRecord> out;
    read_map_buildings(row.text, file, out);
    EXPECT_EQ(shown(out), row.expected) << row.text;
  }
}

TEST(MapObjectLines, UnitStacks) {
  // Seven columns again, and a bad first one, such as -5 for an unsigned province, loses the whole
  // line. A bad stack type or coordinate becomes 0 and the record stays.
  const Row rows[] = {
      {"5;3;1.0;2.0;3.0;0.5;0.25", {"0:5 3 1 2 3 0.5 0.25"}},
      {"5;x;a;2.0;3.0;0.5;0.25", {"0:5 0 0 2 3 0.5 0.25"}},
      {"5;3;1;2;3;4", {}},
      {"-5;3;1;2;3;4;5", {}},
      {"1;1;1;1;1;1;1\r\n\r\n+2;+2;2;2;2;2;2\r\n", {"0:1 1 1 1 1 1 1", "2:2 2 2 2 2 2 2"}},
  };
  const SharedStr file("map/unitstacks.txt");
  for (const Row& row : rows) {
    std::vector<UnitStackRecord> out;
    read_unit_stacks(row.text, file, out);
    EXPECT_EQ(shown(out), row.expected) << row.text;
  }
}

TEST(MapObjectLines, WeatherPositions) {
  // Five columns are needed, but the last may be empty: "5;x;2;3;" ends in a semicolon, so it has
  // a fifth column and gives a record with no size. The carriage return before a line feed must
  // not end up in the size.
  const Row rows[] = {
      {"5;1.0;2.0;3.0;small", {"0:5 1 2 3 small"}},
      {"5;1.0;2.0;3.0;large;ignored", {"0:5 1 2 3 large"}},
      {"5;1.0;2.0;3.0", {}},
      {"r;1.0;2.0;3.0;small", {}},
      {"5;x;2;3;", {"0:5 0 2 3 "}},
      {"1;1;1;1;small\r\n+2;2;2;2;large\r\n", {"0:1 1 1 1 small", "1:2 2 2 2 large"}},
  };
  const SharedStr file("map/weatherpositions.txt");
  for (const Row& row : rows) {
    std::vector<WeatherPositionRecord> out;
    read_weather_positions(row.text, file, out);
    EXPECT_EQ(shown(out), row.expected) << row.text;
  }
}

// Only the file name picks the reader, in any ASCII letter case.
TEST(MapObjectLines, FileNamePicksTheReader) {
  struct NameRow {
    std::string_view name;
    std::size_t nodes, railways, buildings, stacks, weather;
  };
  // The whole name has to match, so old_supply_nodes.txt selects nothing although it ends in a
  // known name.
  const NameRow rows[] = {
      {"supply_nodes.txt", 1, 0, 0, 0, 0},   {"Supply_Nodes.TXT", 1, 0, 0, 0, 0},
      {"old_supply_nodes.txt", 0, 0, 0, 0, 0}, {"railways.txt", 0, 1, 0, 0, 0},
      {"buildings.txt", 0, 0, 1, 0, 0},      {"UnitStacks.txt", 0, 0, 0, 1, 0},
      {"weatherpositions.txt", 0, 0, 0, 0, 1}, {"positions.txt", 0, 0, 0, 0, 0},
  };
  // One line that every reader accepts.
  const std::string_view text = "1 1 1\n1;1;1;1;1;1;1";
  // For the readers that split at white space the first line is a full record and the second a
  // single field; for those that split at semicolons it is the other way round. So the reader that
  // is picked yields exactly one record.
  for (const NameRow& row : rows) {
    std::vector<SupplyNodeRecord> nodes;
    std::vector<RailwayRecord> railways;
    std::vector<MapBuildingRecord> buildings;
    std::vector<UnitStackRecord> stacks;
    std::vector<WeatherPositionRecord> weather;
    // Both entry points run for every name, so a name claimed by the wrong one shows up as a count
    // other than 0. The path "map/x" takes no part in the choice.
    extract_supply_file(row.name, text, "map/x", nodes, railways);
    extract_map_object_file(row.name, text, "map/x", buildings, stacks, weather);
    EXPECT_EQ(nodes.size(), row.nodes) << row.name;
    EXPECT_EQ(railways.size(), row.railways) << row.name;
    EXPECT_EQ(buildings.size(), row.buildings) << row.name;
    EXPECT_EQ(stacks.size(), row.stacks) << row.name;
    EXPECT_EQ(weather.size(), row.weather) << row.name;
  }
}

TEST(MapObjectLines, ColumnsAndFields) {
  // Columns keep their blanks and empty entries, so positions stay fixed and even an empty text
  // has one column. Fields swallow runs of white space, so a blank line has none.
  EXPECT_EQ(split_columns(""), (std::vector<std::string_view>{""}));
  EXPECT_EQ(split_columns(";a; b ;"), (std::vector<std::string_view>{"", "a", " b ", ""}));
  EXPECT_EQ(split_fields(" a\t\u00a0b  "), (std::vector<std::string_view>{"a", "b"}));
  EXPECT_TRUE(split_fields(" \t ").empty());
}

}  // namespace
}  // namespace qmk
