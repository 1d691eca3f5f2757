/*
 * Checks two extractors for AI data: areas with their continent and region lists, and strategy
 * plans reduced to flags saying which sections are present. `areas_of` and `plans_of` each parse a
 * source, run one extractor and copy the result into an ordered map of plain values. The table
 * tests compare those maps whole, so an extra or missing name fails just like a wrong value. Name
 * and file checks on the records happen inside the helpers while the maps are built.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "extract/ai_definitions.h"
#include "parser/parser.h"

namespace qmk {
namespace {

constexpr std::string_view kPath = "/game/common/ai_areas/default.txt";

// Holds just the two lists of an area record, so expected values can be written as nested braces.
// The stream operator lets GoogleTest print a readable difference on failure.
struct Area {
  std::vector<std::string> continents;
  std::vector<std::uint32_t> regions;
  friend bool operator==(const Area&, const Area&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Area& a) {
    os << "continents:";
    for (const auto& c : a.continents) os << ' ' << c;
    os << " regions:";
    for (auto r : a.regions) os << ' ' << r;
    return os;
  }
};

std::map<std::string, Area> areas_of(std::string_view source) {
  const ParsedFile file = parse_script(source);
  ExtractorOutput<AiAreaRecord> out;
  extract_ai_areas(items_of(file.items), file.text_view(), kPath, out);
  std::map<std::string, Area> summary;
  for (const auto& [name, record] : out) {
    EXPECT_EQ(record.name, name);
    EXPECT_EQ(record.file, kPath);
    summary[name] = {record.continents, record.strategic_regions};
  }
  return summary;
}

TEST(ExtractAiAreas, ListsAndWhichBlocksAreAreas) {
  struct Row {
    std::string_view name;
    std::string_view source;
    std::map<std::string, Area> expected;
  };
  // Areas are read from the top level or from inside an `areas` block, but in both places only
  // untagged blocks count. Both list keys must be in lower case, so the capitalised pair leaves
  // the area empty. Region numbers are truncated and clamped: 12.7 gives 12, -5 gives 0 and
  // 5000000000 gives 4294967295, while the quoted "3", the word, the block and the assignment add
  // nothing.
  const Row rows[] = {
      {"top-level areas", "europe_area = { continents = { europe \"asia\" } strategic_regions = { 1 2 } }",
       {{"europe_area", {{"europe", "asia"}, {1, 2}}}}},
      {"areas wrapped in an areas block",
       "areas = {\n suez = { strategic_regions = { 128 28 } }\n med = { continents = { africa } } }",
       {{"suez", {{}, {128, 28}}}, {"med", {{"africa"}, {}}}}},
      {"an empty areas block gives nothing", "areas = {}", {}},
      {"assignments inside an areas block are no areas", "areas = { x = 1 y = rgb { 1 } z = {} }", {{"z", {}}}},
      {"continents key is exact", "a = { Continents = { europe } STRATEGIC_REGIONS = { 1 } }", {{"a", {}}}},
      {"region numbers are truncated and saturated",
       "a = { strategic_regions = { 12.7 -5 5000000000 \"3\" x { 4 } y = 5 } }",
       {{"a", {{}, {12, 0, 4294967295u}}}}},
      {"continent entries need a text", "a = { continents = { 1 yes { x } k = v europe } }", {{"a", {{"europe"}, {}}}}},
      {"several blocks append", "a = { continents = { x } strategic_regions = { 1 } continents = { y } strategic_regions = { 2 } }",
       {{"a", {{"x", "y"}, {1, 2}}}}},
      {"lists given as scalars are passed over", "a = { continents = europe strategic_regions = 5 }", {{"a", {}}}},
      {"tagged blocks and scalars at the top give no area", "a = tag { continents = { x } }\nb = 1\nc = yes\n{ d = {} }", {}},
      {"the later area of one name wins", "a = { continents = { x } }\na = { continents = { y } }", {{"a", {{"y"}, {}}}}},
  };
  for (const Row& row : rows) EXPECT_EQ(areas_of(row.source), row.expected) << row.name;
}

// Flags in record order: ai_national_focuses, research, ideas, traits,
// ai_strategy, focus_factors, weight.
using Flags = std::vector<bool>;

std::map<std::string, Flags> plans_of(std::string_view source) {
  const ParsedFile file = parse_script(source);
  ExtractorOutput<AiStrategyPlanRecord> out;
  extract_ai_strategy_plans(items_of(file.items), file.text_view(), "plans.txt", out);
  std::map<std::string, Flags> summary;
  for (const auto& [name, r] : out) {
    EXPECT_EQ(r.name, name);
    // The order here must match the list above Flags, because the expected rows identify a section
    // by its index alone.
    summary[name] = {r.has_ai_national_focuses, r.has_research, r.has_ideas, r.has_traits,
                     r.has_ai_strategy,         r.has_focus_factors, r.has_weight};
  }
  return summary;
}

TEST(ExtractAiStrategyPlans, SectionFlags) {
  // Parentheses select the constructor taking a count and a value, giving seven false entries, the
  // same length that `plans_of` builds. Vectors of another length would never compare equal.
  const Flags none(7, false);
  struct Row {
    std::string_view name;
    std::string_view source;
    std::map<std::string, Flags> expected;
  };
  // A section counts when its key is assigned directly in the plan, whatever the value, so `Weight
  // = 5` sets its flag. The `research` inside `allowed` does not count, and neither does a bare
  // word. A second plan of the same name starts from clear flags instead of adding to the first.
  const Row rows[] = {
      {"every section", "p = { ai_national_focuses = { a } research = {} ideas = {} traits = {} ai_strategy = {} "
                        "focus_factors = {} weight = { factor = 1 } }",
       {{"p", Flags(7, true)}}},
      {"empty plan", "p = {}", {{"p", none}}},
      {"unrelated keys only", "p = { name = \"Plan\" allowed = { research = {} } }", {{"p", none}}},
      {"case is ignored and scalar values count", "p = { RESEARCH = {} Weight = 5 }",
       {{"p", {false, true, false, false, false, false, true}}}},
      {"bare values set nothing", "p = { research ideas }", {{"p", none}}},
      {"top-level non-blocks give no plan", "p = 1\nq = tag { research = {} }\n{ r = {} }", {}},
      {"the later plan of one name wins", "p = { research = {} }\np = { ideas = {} }",
       {{"p", {false, false, true, false, false, false, false}}}},
  };
  for (const Row& row : rows) EXPECT_EQ(plans_of(row.source), row.expected) << row.name;
}

TEST(ExtractAiStrategyPlans, RangeIsThePlanKey) {
  const ParsedFile file = parse_script("\nARG_plan >= {\n}");
  ExtractorOutput<AiStrategyPlanRecord> out;
  extract_ai_strategy_plans(items_of(file.items), file.text_view(), "plans.txt", out);
  ASSERT_EQ(out.size(), 1u);
  // The key has eight characters, hence columns 0 to 8. The source uses `>=` to show that a plan
  // block need not be assigned with `=`.
  EXPECT_EQ(out.at("ARG_plan").range, (LineColRange{1, 0, 1, 8}));
  EXPECT_EQ(out.at("ARG_plan").file, "plans.txt");
}

}  // namespace
}  // namespace qmk
