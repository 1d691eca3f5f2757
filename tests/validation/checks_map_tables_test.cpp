/*
 * Tests the validators for the line-based map tables and the number and column helpers beneath
 * them. A case gives a text and the findings it should yield; run_cases hands the text to a
 * validator, and summarise turns the diagnostics into plain values that are compared in order.
 * Cases run either against a small set of known ids or against empty lookups, where unknown ids go
 * unreported but checks on form remain. The last test builds the lookups from a symbol index and
 * runs the validator overloads that take the index directly.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "index/symbol_index.h"
#include "validation/map_data/adjacencies.h"
#include "validation/map_data/map_object_tables.h"
#include "validation/map_data/map_table.h"
#include "validation/map_data/province_definitions.h"

namespace qmk {
namespace {

// A finding as the tests compare it.
struct Expected {
  std::string message;
  DiagnosticSeverity severity;
  std::uint32_t line;
  std::uint32_t start;
  std::uint32_t end;
  // An empty code stands for a diagnostic without one, so the cases can leave the field out; in
  // these tables it is filled in for unknown terrains.
  std::string code = {};
};

std::vector<Expected> summarise(const std::vector<Diagnostic>& diagnostics) {
  std::vector<Expected> out;
  for (const auto& d : diagnostics) {
    EXPECT_EQ(d.range.start.line, d.range.end.line) << d.message;
    out.push_back(Expected{d.message, d.severity.value(), d.range.start.line, d.range.start.character,
                           d.range.end.character, d.code.value_or("")});
    // Code and source go together: a coded finding names its source, an uncoded one has neither.
    if (d.code) {
      EXPECT_EQ(d.source, "Quillmark") << d.message;
    } else {
      EXPECT_FALSE(d.source.has_value()) << d.message;
    }
    EXPECT_FALSE(d.data.has_value());
  }
  return out;
}

bool operator==(const Expected& a, const Expected& b) {
  return a.message == b.message && a.severity == b.severity && a.line == b.line && a.start == b.start &&
         a.end == b.end && a.code == b.code;
}

void PrintTo(const Expected& e, std::ostream* os) {
  *os << "{" << e.line << ":" << e.start << "-" << e.end << " sev " << static_cast<int>(e.severity) << " "
      << e.code << " \"" << e.message << "\"}";
}

template <typename Key>
std::function<bool(Key)> set_lookup(std::set<Key> keys) {
  return [keys = std::move(keys)](Key k) { return keys.contains(k); };
}

// A string set cannot be searched by string_view with the default ordering; std::less<> allows it
// without building a string per lookup. The match is exact, so case counts.
std::function<bool(std::string_view)> name_lookup(std::set<std::string, std::less<>> names) {
  return [names = std::move(names)](std::string_view k) { return names.contains(k); };
}

// Provinces 1 to 10, states 1 to 3, regions 1 and 2, one rule; terrain map empty.
MapLookups filled_lookups() {
  MapLookups l;
  l.province = set_lookup<std::uint32_t>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  l.state = set_lookup<std::uint32_t>({1, 2, 3});
  l.strategic_region = set_lookup<std::uint32_t>({1, 2});
  l.adjacency_rule = name_lookup({"OTRANTO_STRAIT"});
  return l;
}

using E = Expected;
constexpr auto kErr = DiagnosticSeverity::Error;
constexpr auto kWarn = DiagnosticSeverity::Warning;
constexpr auto kHint = DiagnosticSeverity::Hint;

TEST(ChecksMapTable, NumberForms) {
  struct Case {
    std::string_view text;
    std::optional<std::uint32_t> id;
    std::optional<std::uint32_t> colour;
    std::optional<std::int32_t> coordinate;
  };
  // The same text goes through three parsers with different ranges: ids from 0 to 4294967295,
  // colours from 0 to 255, coordinates over the signed 32-bit range. Thus 256 is an id and a
  // coordinate but no colour, and 2147483648 is an id but one past the largest coordinate. A
  // leading plus is accepted; blanks, fractions, exponents and digits outside ASCII are refused,
  // so a caller that allows blanks has to trim first.
  const Case cases[] = {
      {"0", 0, 0, 0},
      {"+12", 12, 12, 12},
      {"255", 255, 255, 255},
      {"256", 256, std::nullopt, 256},
      {"4294967295", 4294967295u, std::nullopt, std::nullopt},
      {"4294967296", std::nullopt, std::nullopt, std::nullopt},
      {"-1", std::nullopt, std::nullopt, -1},
      {"-2147483648", std::nullopt, std::nullopt, INT32_MIN},
      {"2147483648", 2147483648u, std::nullopt, std::nullopt},
      {"+", std::nullopt, std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt, std::nullopt},
      {" 1", std::nullopt, std::nullopt, std::nullopt},
      {"1 ", std::nullopt, std::nullopt, std::nullopt},
      {"1.0", std::nullopt, std::nullopt, std::nullopt},
      {"1e3", std::nullopt, std::nullopt, std::nullopt},
      {"\xd9\xa3", std::nullopt, std::nullopt, std::nullopt},  // Arabic-Indic digit three
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_map_id(c.text), c.id) << c.text;
    EXPECT_EQ(parse_colour_component(c.text), c.colour) << c.text;
    EXPECT_EQ(parse_coordinate(c.text), c.coordinate) << c.text;
  }
}

TEST(ChecksMapTable, Columns) {
  // The second argument is added to the starts: a sits at 2, the empty column at 4, bc at 5 to 7.
  // The closing semicolon opens a fourth, empty column, and empty text still counts as one column.
  auto cols = split_columns("a;;bc;", 2);
  ASSERT_EQ(cols.size(), 4u);
  EXPECT_EQ(cols[0].text, "a");
  EXPECT_EQ(cols[0].start, 2u);
  EXPECT_EQ(cols[1].text, "");
  EXPECT_EQ(cols[1].start, 4u);
  EXPECT_EQ(cols[2].text, "bc");
  EXPECT_EQ(cols[2].start, 5u);
  EXPECT_EQ(cols[2].end(), 7u);
  EXPECT_EQ(cols[3].text, "");
  EXPECT_EQ(split_columns("").size(), 1u);
}

struct TableCase {
  std::string name;
  std::string text;
  std::vector<Expected> expected;
};

// The pointer type picks the MapLookups overload, since these validators also accept a
// SymbolIndex. A fresh list per case is needed because the validators append to the one they are
// given.
void run_cases(const std::vector<TableCase>& cases,
               void (*validate)(const MapLookups&, std::string_view, std::vector<Diagnostic>&),
               const MapLookups& lookups) {
  for (const auto& c : cases) {
    std::vector<Diagnostic> diagnostics;
    validate(lookups, c.text, diagnostics);
    EXPECT_EQ(summarise(diagnostics), c.expected) << c.name;
  }
}

TEST(ChecksProvinceDefinitions, Lines) {
  auto unknown_terrain = [&](std::string name, std::uint32_t line, std::uint32_t s, std::uint32_t e) {
    return E{"Unknown terrain '" + name + "'. Terrains are defined in common/terrain/*.txt", kWarn, line, s, e,
             "QMK5005"};
  };
  std::vector<TableCase> cases = {
      {"good line", "1;0;0;0;land;false;plains;1\n", {}},
      {"good with extra columns and CRLF", "1;0;0;0;sea;true;ocean;0;x;y\r\n", {}},
      {"colour above 255", "1;300;0;0;land;false;plains;1", {E{"Color component must be an integer between 0 and 255", kErr, 0, 2, 5}}},
      {"everything wrong",
       "x;0;0;0;lnd;maybe;bogus;y",
       {E{"Province ID must be an integer", kErr, 0, 0, 1},
        E{"Province type must be 'land', 'sea', or 'lake'", kErr, 0, 8, 11},
        E{"Coastal status must be 'true' or 'false'", kErr, 0, 12, 17},
        E{"Continent must be an integer", kErr, 0, 24, 25}, unknown_terrain("bogus", 0, 18, 23)}},
      {"seven columns", "1;0;0;0;land;false;plains", {E{"Expected at least 8 columns, found 7", kErr, 0, 0, 25}}},
      {"blank, comment and header lines",
       "\n   \n# comment\n  #x\n1;2;3\n",
       {E{"Expected at least 8 columns, found 3", kErr, 4, 0, 5}}},
      {"terrain trimmed and lower-cased", "1;0;0;0; land ;false; Plains ;1", {}},
      {"empty terrain accepted", "1;0;0;0;land;false;;1", {}},
      {"unknown terrain lower-cased", "2;0;0;0;land;false;SNOW;1", {unknown_terrain("snow", 0, 19, 23)}},
      {"default terrains", "1;0;0;0;sea;false;water_fjords;1", {}},
      {"case of type and coastal is exact", "1;0;0;0;Land;TRUE;plains;1",
       {E{"Province type must be 'land', 'sea', or 'lake'", kErr, 0, 8, 12},
        E{"Coastal status must be 'true' or 'false'", kErr, 0, 13, 17}}},
      {"blanks around numbers are read", "1 ;0; 0;0;land;false;plains; 1 \n2;0;0;0;land;false;forest;5 ", {}},
      {"blank numbers", "  ;0;0; ;land;false;plains;1",
       {E{"Province ID must be an integer", kErr, 0, 0, 2},
        E{"Color component must be an integer between 0 and 255", kErr, 0, 7, 8}}},
      {"columns in UTF-16 units", "\xc3\xa9\xf0\x9f\x98\x80;0;0;0;land;false;plains;1",
       {E{"Province ID must be an integer", kErr, 0, 0, 3}}},
      {"line numbers count every line", "# a\n\n1;0;0;0;land;false;plains;-1",
       {E{"Continent must be an integer", kErr, 2, 26, 28}}},
  };
  run_cases(cases, validate_province_definitions, MapLookups{});
}

TEST(ChecksProvinceDefinitions, CollectedTerrainsReplaceDefaults) {
  MapLookups lookups;
  // A list that is not empty replaces the defaults and does not add to them: forest passes in the
  // test above but is reported here, while snow is accepted.
  lookups.terrain_names = [] { return std::vector<std::string>{"plains", "snow"}; };
  std::vector<Diagnostic> diagnostics;
  validate_province_definitions(lookups, "1;0;0;0;land;false;snow;1\n2;0;0;0;land;false;forest;1\n", diagnostics);
  auto got = summarise(diagnostics);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].line, 1u);
  EXPECT_EQ(got[0].message, "Unknown terrain 'forest'. Terrains are defined in common/terrain/*.txt");

  lookups.terrain_names = [] { return std::vector<std::string>{}; };
  diagnostics.clear();
  validate_province_definitions(lookups, "1;0;0;0;land;false;snow;1\n", diagnostics);
  EXPECT_EQ(diagnostics.size(), 1u) << "an empty terrain map falls back to the defaults";
}

TEST(ChecksAdjacencies, Lines) {
  const std::string hint = "Sea adjacencies usually require a Through province unless they directly border.";
  // A row with -1 at both ends is the end marker and is passed over; with -1 at one end it is read
  // as an id, which cannot be negative. For the sea type a through of -1 or 0 brings the hint,
  // while an empty or blank one is silent. Coordinates are read without trimming, so the column
  // with 3 between blanks is reported over columns 13 to 16. A rule name is trimmed for the
  // message, yet its range keeps the blanks: 10 to 19 for my_rule.
  std::vector<TableCase> cases = {
      {"header and comments skipped",
       "From;To;Type;Through;start_x;start_y;stop_x;stop_y;adjacency_rule_name;Comment\n# x\n\n", {}},
      {"good sea line", "1;2;sea;3;-1;-1;-1;-1;;Strait", {}},
      {"good rule line", "1;2;;-1;-1;-1;-1;-1;OTRANTO_STRAIT;x", {}},
      {"too few columns", "1;2;sea", {E{"Expected at least 9 columns, found 3", kErr, 0, 0, 7}}},
      {"column count spans the untrimmed line", "  1;2  ", {E{"Expected at least 9 columns, found 2", kErr, 0, 0, 7}}},
      {"bad and unknown ends",
       "x;99;;;;;;;",
       {E{"Start province ID must be an integer", kErr, 0, 0, 1}, E{"Unknown end province ID: 99", kWarn, 0, 2, 4}}},
      {"unknown start, bad end", "42;-1;;;;;;;", {E{"Unknown start province ID: 42", kWarn, 0, 0, 2},
                                                  E{"End province ID must be an integer", kErr, 0, 3, 5}}},
      {"sea without through", "1;2;sea;-1;;;;;", {E{hint, kHint, 0, 8, 10}}},
      {"sea type in any case, zero through", "1;2;SeA;0;;;;;", {E{hint, kHint, 0, 8, 9}}},
      {"empty through is silent", "1;2;sea;;;;;;", {}},
      {"blank through is silent", "1;2;sea;  ;;;;;", {}},
      {"through -1 on land is silent", "1;2;land;-1;;;;;", {}},
      {"bad through", "1;2;sea;abc;;;;;", {E{"Through province ID must be an integer", kErr, 0, 8, 11}}},
      {"unknown through", "1;2;sea;77;;;;;", {E{"Unknown through province ID: 77", kWarn, 0, 8, 10}}},
      {"coordinates", "1;2;;;x;;1.5; 3 ;", {E{"Coordinate must be an integer", kErr, 0, 6, 7},
                                            E{"Coordinate must be an integer", kErr, 0, 9, 12},
                                            E{"Coordinate must be an integer", kErr, 0, 13, 16}}},
      {"unknown rule trimmed", "1;2;;;;;;; my_rule ;Comment", {E{"Unknown adjacency rule: my_rule", kWarn, 0, 10, 19}}},
      {"comment column not read", "1;2;;;;;;;;x;y;z", {}},
      {"end marker line", "-1;-1;;-1;-1;-1;-1;-1;-1 \n", {}},
      {"only both ends -1 mark the end", "-1;2;;;;;;;", {E{"Start province ID must be an integer", kErr, 0, 0, 2}}},
      {"leading blanks keep line columns", "  x;2;;;;;;;", {E{"Start province ID must be an integer", kErr, 0, 2, 3}}},
  };
  run_cases(cases, validate_adjacencies, filled_lookups());
}

TEST(ChecksAdjacencies, EmptyMapsSilenceUnknownNames) {
  // An unset lookup turns off the unknown-name finding for that kind, so ids 42, 43 and 77 pass.
  // The sea hint and the integer checks rest on the text alone and stay.
  std::vector<TableCase> cases = {
      {"unknown ids and rule silent", "42;43;sea;77;;;;;rule;", {}},
      {"sea hint does not need the map", "42;43;sea;-1;;;;;;",
       {E{"Sea adjacencies usually require a Through province unless they directly border.", kHint, 0, 10, 12}}},
      {"format errors stay", "a;b;;;;;;;;", {E{"Start province ID must be an integer", kErr, 0, 0, 1},
                                             E{"End province ID must be an integer", kErr, 0, 2, 3}}},
  };
  run_cases(cases, validate_adjacencies, MapLookups{});
}

TEST(ChecksMapObjectTables, UnitStacks) {
  // A row is checked when it has enough columns and its first one is an id; the other values may
  // be text, as in the row for 12. The range runs to column 100 whatever the length of the line.
  std::vector<TableCase> cases = {
      {"known province", "1;0;1.0;2.0;3.0;0.0;0.0\n", {}},
      {"unknown province ends at column 100", "11;0;1.0;2.0;3.0;0.0;0.0", {E{"Unknown province ID: 11", kWarn, 0, 0, 100}}},
      {"short or non-numeric lines pass", "11;0;1\nx;0;1;2;3;4;5\n\n#;;;;;;\n", {}},
      {"line numbers", "\n\n12;a;b;c;d;e;f", {E{"Unknown province ID: 12", kWarn, 2, 0, 100}}},
  };
  run_cases(cases, validate_unit_stacks, filled_lookups());
  run_cases({{"empty map", "11;0;1.0;2.0;3.0;0.0;0.0", {}}}, validate_unit_stacks, MapLookups{});
}

TEST(ChecksMapObjectTables, Buildings) {
  const std::string empty = "Empty line in buildings.txt is counted as an error in HOI4 error logs.";
  std::vector<TableCase> cases = {
      {"known state", "1;arms_factory;1.00;2.00;3.00;0.45;0\n", {}},
      {"unknown state", "4;arms_factory;1.00;2.00;3.00;0.45;0\n", {E{"Unknown state ID: 4", kWarn, 0, 0, 1}}},
      {"final newline alone is fine", "1;a;1;2;3;4;5\n", {}},
      {"empty line before the final newline", "1;a;1;2;3;4;5\n\n", {E{empty, kWarn, 1, 0, 0}}},
      {"blank line spans its blanks", "1;a;1;2;3;4;5\n \t\r\n1;a;1;2;3;4;5", {E{empty, kWarn, 1, 0, 2}}},
      {"other lines pass", "x;a;1;2;3;4;5\n5;a\n", {}},
  };
  run_cases(cases, validate_map_buildings, filled_lookups());
  run_cases({{"empty map keeps the empty-line check", "9;a;1;2;3;4;5\n\n", {E{empty, kWarn, 1, 0, 0}}}},
            validate_map_buildings, MapLookups{});
}

TEST(ChecksMapObjectTables, WeatherPositions) {
  // Region 3 is unknown in both of the later rows, so the silent one shows that four columns are
  // too few for the check to run.
  std::vector<TableCase> cases = {
      {"known region", "1;2781.24;9.90;1571.49;small\n", {}},
      {"unknown region", "3;2781.24;9.90;1571.49;small\n", {E{"Unknown strategic region ID: 3", kWarn, 0, 0, 1}}},
      {"four columns pass", "3;2781.24;9.90;1571.49\n", {}},
  };
  run_cases(cases, validate_weather_positions, filled_lookups());
  run_cases({{"empty map", "3;1;2;3;small", {}}}, validate_weather_positions, MapLookups{});
}

TEST(ChecksMapLookups, FromTheIndex) {
  SymbolIndex index;
  {
    // With nothing indexed the id and rule lookups are left unset, which is what switches those
    // checks off. terrain_names is set even then and returns an empty list, which makes the
    // validator use its defaults.
    const MapLookups empty = map_lookups_from_index(index);
    EXPECT_FALSE(empty.province);
    EXPECT_FALSE(empty.state);
    EXPECT_FALSE(empty.strategic_region);
    EXPECT_FALSE(empty.adjacency_rule);
    EXPECT_TRUE(empty.terrain_names().empty());
  }
  index.provinces.insert(5, ProvinceRecord{});
  index.states.insert(7, StateRecord{});
  index.strategic_regions.insert(9, StrategicRegionRecord{});
  index.adjacency_rules.insert(SharedStr("SUEZ"), LayeredValue<AdjacencyRuleRecord>(AdjacencyRuleRecord{}));
  index.terrain.insert(SharedStr("snow"), LayeredValue<TerrainRecord>(TerrainRecord{}));
  const MapLookups lookups = map_lookups_from_index(index);
  EXPECT_TRUE(lookups.province(5));
  EXPECT_FALSE(lookups.province(6));
  EXPECT_TRUE(lookups.state(7));
  EXPECT_TRUE(lookups.strategic_region(9));
  EXPECT_TRUE(lookups.adjacency_rule("SUEZ"));
  EXPECT_FALSE(lookups.adjacency_rule("suez")) << "names are looked up exactly";
  EXPECT_EQ(lookups.terrain_names(), std::vector<std::string>{"snow"});

  // The index overloads read the same maps.
  std::vector<Diagnostic> diagnostics;
  // Of the five calls three report something, one finding apiece: 6 is no known province, plains
  // is missing from the indexed terrains, which hold snow alone, and state 8 is unknown. Region 9
  // and province 5 are found, so the last two calls add nothing.
  validate_adjacencies(index, "5;6;;;;;;;SUEZ;\n", diagnostics);
  validate_province_definitions(index, "5;0;0;0;land;false;plains;1\n", diagnostics);
  validate_map_buildings(index, "8;a;1;2;3;4;5\n", diagnostics);
  validate_weather_positions(index, "9;1;2;3;small\n", diagnostics);
  validate_unit_stacks(index, "5;1;2;3;4;5;6\n", diagnostics);
  std::vector<std::string> messages;
  for (const auto& d : diagnostics) messages.push_back(d.message);
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "Unknown end province ID: 6",
                          "Unknown terrain 'plains'. Terrains are defined in common/terrain/*.txt",
                          "Unknown state ID: 8",
                      }));
}

}  // namespace
}  // namespace qmk
