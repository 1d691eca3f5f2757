/*
 * Tests the checks that look for unknown province ids in script files: adjacency rules and
 * strategic regions. Cases pair a script text with the findings expected from it, and summarise
 * reduces the diagnostics to comparable values while checking that they have neither code nor
 * source. The adjacency check takes raw text and reports parse errors itself, whereas the region
 * check takes a script that is already parsed. Known ids come from a small set wrapped in
 * MapLookups.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "parser/parser.h"
#include "validation/map_data/province_lists.h"

namespace qmk {
namespace {

struct Found {
  std::string message;
  DiagnosticSeverity severity;
  Range range;
  friend bool operator==(const Found&, const Found&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Found;
// failures then print the fields and not raw bytes.
void PrintTo(const Found& f, std::ostream* os) {
  *os << "{" << f.range.start.line << ":" << f.range.start.character << "-" << f.range.end.line << ":"
      << f.range.end.character << " sev " << static_cast<int>(f.severity) << " \"" << f.message << "\"}";
}

std::vector<Found> summarise(const std::vector<Diagnostic>& diagnostics) {
  std::vector<Found> out;
  for (const auto& d : diagnostics) {
    EXPECT_FALSE(d.code.has_value()) << d.message;
    EXPECT_FALSE(d.source.has_value()) << d.message;
    out.push_back(Found{d.message, d.severity.value(), d.range});
  }
  return out;
}

Range r(std::uint32_t line, std::uint32_t start, std::uint32_t end) { return Range{{line, start}, {line, end}}; }

MapLookups provinces(std::set<std::uint32_t> ids) {
  MapLookups l;
  // The lambda owns its set by move, so the lookups can be returned and used after the parameter
  // is gone.
  l.province = [ids = std::move(ids)](std::uint32_t id) { return ids.contains(id); };
  return l;
}

constexpr auto kWarn = DiagnosticSeverity::Warning;

struct ScriptCase {
  std::string name;
  std::string text;
  std::vector<Found> expected;
};

TEST(ChecksAdjacencyRules, RequiredProvinces) {
  const auto lookups = provinces({1, 2, 12});
  // The ids 5, 6 and 9 are unknown here, so a case that holds 5 or 6 and expects nothing proves
  // the number was not read. A negative number becomes 0 and is looked up as such, 12.7 is cut to
  // the known 12, and 9999999999 stops at 4294967295. In the last case 9 stands at column 52;
  // counted in bytes it would be 54, as both é take two.
  const std::vector<ScriptCase> cases = {
      {"known ids", "adjacency_rule = {\n\tname = X\n\trequired_provinces = { 1 2 }\n}\n", {}},
      {"unknown id",
       "adjacency_rule = {\n\trequired_provinces = { 1 77 }\n}\n",
       {Found{"Unknown province ID: 77", kWarn, r(1, 26, 28)}}},
      {"fraction truncated, negative clamped",
       "ADJACENCY_RULE = { Required_Provinces = { 12.7 -3 } }\n",
       {Found{"Unknown province ID: 0", kWarn, r(0, 47, 49)}}},
      {"huge number saturates", "adjacency_rule = { required_provinces = { 9999999999 } }",
       {Found{"Unknown province ID: 4294967295", kWarn, r(0, 42, 52)}}},
      {"names and nested blocks passed over",
       "adjacency_rule = { required_provinces = { abc { 5 } \"6\" } }", {}},
      {"only the listed nesting is read",
       "required_provinces = { 5 }\nother = { required_provinces = { 5 } }\n"
       "adjacency_rule = { x = { required_provinces = { 5 } } }\n"
       "adjacency_rule = { required_provinces = rgb { 5 } }\n",
       {}},
      {"non-ASCII before the number counts in UTF-16",
       "adjacency_rule = { name = \xc3\xa9\xc3\xa9 required_provinces = { 9 } }",
       {Found{"Unknown province ID: 9", kWarn, r(0, 52, 53)}}},
  };
  for (const auto& c : cases) {
    std::vector<Diagnostic> diagnostics;
    validate_adjacency_rules(lookups, c.text, diagnostics);
    EXPECT_EQ(summarise(diagnostics), c.expected) << c.name;
  }
}

TEST(ChecksAdjacencyRules, ParseFindingsAreErrorsWithTheirPrefix) {
  // The outer brace is left open, so parsing reports errors, yet the inner list is complete and 77
  // can still be checked.
  const std::string text = "adjacency_rule = {\n\trequired_provinces = { 1 77 }\n";
  const auto parsed = parse_script(text);
  ASSERT_FALSE(parsed.errors.empty());

  std::vector<Diagnostic> diagnostics;
  validate_adjacency_rules(provinces({1}), text, diagnostics);
  ASSERT_EQ(diagnostics.size(), parsed.errors.size() + 1);
  for (std::size_t i = 0; i < parsed.errors.size(); ++i) {
    EXPECT_EQ(diagnostics[i].message, parsed.errors[i].message);
    EXPECT_EQ(diagnostics[i].severity, DiagnosticSeverity::Error);
    EXPECT_FALSE(diagnostics[i].code.has_value());
  }
  EXPECT_TRUE(diagnostics.front().message.starts_with("QMK6000")) << diagnostics.front().message;
  EXPECT_EQ(diagnostics.back().message, "Unknown province ID: 77");

  // With an empty province map only the parse findings remain.
  diagnostics.clear();
  validate_adjacency_rules(MapLookups{}, text, diagnostics);
  EXPECT_EQ(diagnostics.size(), parsed.errors.size());
}

TEST(ChecksStrategicRegions, Provinces) {
  const auto lookups = provinces({1, 2, 3});
  // Unlike required_provinces above, the inner list may carry a tag such as list, but a tagged
  // outer block is passed over. Keys match in any case.
  const std::vector<ScriptCase> cases = {
      {"known", "strategic_region = {\n\tid = 1\n\tprovinces = {\n\t\t1 2 3\n\t}\n}\n", {}},
      {"unknown in plain and tagged blocks",
       "strategic_region = {\n\tprovinces = { 1 44 }\n}\nStrategic_Region = { PROVINCES = list { 55 } }\n",
       {Found{"Unknown province ID: 44", kWarn, r(1, 17, 19)}, Found{"Unknown province ID: 55", kWarn, r(3, 40, 42)}}},
      {"outer block must be plain", "strategic_region = rgb { provinces = { 44 } }", {}},
      {"weather and other keys ignored", "strategic_region = { weather = { 44 } naval_terrain = 45 }", {}},
  };
  for (const auto& c : cases) {
    std::vector<Diagnostic> diagnostics;
    validate_strategic_region_provinces(lookups, parse_script(c.text), diagnostics);
    EXPECT_EQ(summarise(diagnostics), c.expected) << c.name;
  }
  std::vector<Diagnostic> diagnostics;
  // Case 1 is reused because it gives two warnings with filled lookups; if the table is reordered,
  // the index has to follow it or this check proves nothing.
  validate_strategic_region_provinces(MapLookups{}, parse_script(cases[1].text), diagnostics);
  EXPECT_TRUE(diagnostics.empty()) << "an empty province map reports nothing";
}

}  // namespace
}  // namespace qmk
