/*
 * Checks the building blocks that script hovers are put together from, each called directly
 * without a full hover request. They cover joining sections, choosing the kind of hover from a
 * file's URI, describing the scope stack or a parameter, and reading a numeric id from a value or
 * a word. The tests are tables of inputs with exact expected results and share no state.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "features/hover/definition_chain.h"
#include "features/hover/hover_request.h"
#include "features/hover/hover_sections.h"
#include "features/hover/scope_section.h"
#include "features/hover/script_hover.h"
#include "parser/parser.h"
#include "support/index_fixture.h"

namespace qmk {
namespace {

using test::IndexFixture;
using test::on_line;

TEST(HoverSections, AppendJoinsWithOneRule) {
  // The rule between sections is added unless the text is empty or already ends in three dashes
  // and a blank line. Only that ending counts, so "a---" followed by a blank line gets no second
  // rule. An empty section still adds the rule after existing text, which leaves it ready for the
  // next section.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"", "a", "a"},
      {"a", "b", "a\n\n---\n\nb"},
      {"a\n\n---\n\n", "b", "a\n\n---\n\nb"},
      {"a---\n\n", "b", "a---\n\nb"},
      {"a", "", "a\n\n---\n\n"},
      {"", "", ""},
  };
  for (const auto& [text, section, expected] : cases) {
    std::string out = text;
    append_hover_section(out, section);
    EXPECT_EQ(out, expected) << text << "|" << section;
  }
}

TEST(HoverCase, DecidedOnTheUriEnding) {
  const MapConfig defaults;
  // The first name is the province definition table and the second the adjacency table. One is a
  // bare file name and the other has a folder, so both forms are tried, and each replaces its
  // default: definition.csv then counts as an ordinary table.
  const MapConfig custom{"provinces.csv", "map/adj.csv"};
  // The text tables must lie directly in a map folder, with either kind of slash, while
  // adjacencies.csv is recognised in other folders too. Case is ignored for the .yml ending but
  // not for the others, so DEFINITION.CSV is treated as script and not even as another table.
  const std::tuple<const char*, const MapConfig*, HoverCase> cases[] = {
      {"file:///m/localisation/a_l_english.yml", &defaults, HoverCase::Localisation},
      {"file:///m/localisation/A.YML", &defaults, HoverCase::Localisation},
      {"file:///m/map/buildings.txt", &defaults, HoverCase::MapBuildings},
      {"file:///m/common/buildings.txt", &defaults, HoverCase::Script},
      {"file:///m/buildings.txt", &defaults, HoverCase::Script},
      {"file:///m\\map\\unitstacks.txt", &defaults, HoverCase::UnitStacks},
      {"file:///m/map/weatherpositions.txt", &defaults, HoverCase::WeatherPositions},
      {"file:///m/map/supply_nodes.txt", &defaults, HoverCase::SupplyNodes},
      {"file:///m/map/railways.txt", &defaults, HoverCase::Railways},
      {"file:///m/map/Railways.txt", &defaults, HoverCase::Script},
      {"file:///m/map/adjacencies.csv", &defaults, HoverCase::Adjacencies},
      {"file:///m/other/adjacencies.csv", &defaults, HoverCase::Adjacencies},
      {"file:///m/map/definition.csv", &defaults, HoverCase::ProvinceDefinitions},
      {"file:///m/map/DEFINITION.CSV", &defaults, HoverCase::Script},
      {"file:///m/map/other.csv", &defaults, HoverCase::OtherTable},
      {"file:///m/map/provinces.csv", &custom, HoverCase::ProvinceDefinitions},
      {"file:///m/map/definition.csv", &custom, HoverCase::OtherTable},
      {"file:///m/map/adj.csv", &custom, HoverCase::Adjacencies},
      {"file:///m\\map\\adj.csv", &custom, HoverCase::Adjacencies},
      {"file:///m/events/a.txt", &defaults, HoverCase::Script},
      // Adjacency rules are script; a table name counts as a whole file name.
      {"file:///m/map/adjacency_rules.txt", &defaults, HoverCase::Script},
      {"file:///m/map/old_adjacencies.csv", &defaults, HoverCase::OtherTable},
      {"file:///m/map/old_definition.csv", &defaults, HoverCase::OtherTable},
  };
  for (const auto& [uri, config, expected] : cases)
    EXPECT_EQ(hover_case_for_uri(uri, *config), expected) << uri;
}

// Every string ends with an empty one, so a plain comparison of endings would take this event file
// for a map table. An empty name in the configuration must switch the match off.
TEST(HoverCase, EmptyTableNameMatchesNothing) {
  const MapConfig empty{"", ""};
  EXPECT_EQ(hover_case_for_uri("file:///m/events/a.txt", empty), HoverCase::Script);
}

TEST(ScopeSection, HeadingAndNames) {
  // Scopes are listed from the outermost to the innermost, and repeated ones are kept. The heading
  // depends on the scopes present: with both an achievement and a music track on the stack, the
  // music heading is used.
  const std::pair<std::vector<Scope>, const char*> cases[] = {
      {{Scope::Country}, "### \xF0\x9F\x94\x8D Scope Stack\nCountry"},
      {{Scope::Country, Scope::State, Scope::Country}, "### \xF0\x9F\x94\x8D Scope Stack\nCountry > State > Country"},
      {{Scope::Global, Scope::Ribbon}, "### \xF0\x9F\x8F\x86 Achievement Context Stack\nGlobal > Ribbon"},
      {{Scope::Achievement, Scope::MusicTrack}, "### \xF0\x9F\x8E\xB5 Music Definition Stack\nAchievement > Music Track"},
      {{Scope::MusicStation}, "### \xF0\x9F\x8E\xB5 Music Definition Stack\nMusic Station"},
  };
  for (const auto& [scopes, expected] : cases) EXPECT_EQ(scope_stack_section(scopes), expected);
}

TEST(ScopeSection, ParameterOfTheEnclosingEntity) {
  const std::string head = "### \xF0\x9F\xA7\xA9 Parameter: ";
  // Parameters are found regardless of case but printed as hovered, so ID keeps its capitals. The
  // marks for optional and repeatable are independent of each other: category may repeat without
  // being optional, while technology has both. A missing owner, an unknown owner or an unknown
  // parameter gives no section at all.
  const std::tuple<std::optional<std::string>, const char*, std::optional<std::string>> cases[] = {
      {"add_ai_strategy", "type", head + "`type` of `add_ai_strategy`\n\nThe strategy.\n\n**Type:** `string`"},
      {"add_ai_strategy", "id",
       head + "`id` of `add_ai_strategy`\n\nThe target.\n\n**Type:** `country` \xC2\xB7 optional"},
      {"add_ai_strategy", "ID",
       head + "`ID` of `add_ai_strategy`\n\nThe target.\n\n**Type:** `country` \xC2\xB7 optional"},
      {"add_tech_bonus", "category",
       head + "`category` of `add_tech_bonus`\n\nTechnology category.\n\n**Type:** `string` \xC2\xB7 may repeat"},
      {"add_tech_bonus", "technology",
       head + "`technology` of `add_tech_bonus`\n\nA single technology.\n\n**Type:** `string` \xC2\xB7 optional "
              "\xC2\xB7 may repeat"},
      {"add_ai_strategy", "nothing", std::nullopt},
      {"no_such_entity", "type", std::nullopt},
      {std::nullopt, "type", std::nullopt},
  };
  for (const auto& [owner, hovered, expected] : cases)
    EXPECT_EQ(parameter_section(owner, hovered), expected) << hovered;
}

TEST(NumericId, ValueThenWord) {
  const auto number = [](double v) { return std::optional<AstValue>(AstValue{AstNumber{v}}); };
  // A numeric value is truncated and clamped to the unsigned 32-bit range: 12.9 gives 12, -5 gives
  // 0 and 1e12 gives 4294967295. The word is used when there is no number, as with the boolean in
  // the last case, and it is stricter: it must be digits with an optional plus, and 4294967296 is
  // rejected instead of clamped.
  const std::tuple<std::optional<AstValue>, const char*, std::optional<std::uint32_t>> cases[] = {
      {number(12.9), "capital", 12u},
      {number(-5), "capital", 0u},
      {number(1e12), "capital", 4294967295u},
      {std::nullopt, "+42", 42u},
      {std::nullopt, "42", 42u},
      {std::nullopt, "-42", std::nullopt},
      {std::nullopt, "4a", std::nullopt},
      {std::nullopt, "+", std::nullopt},
      {std::nullopt, "4294967296", std::nullopt},
      {AstValue{AstBool{true}}, "7", 7u},
  };
  for (const auto& [value, word, expected] : cases) EXPECT_EQ(hover_numeric_id(value, word), expected) << word;
}

// The check is case-sensitive, so Province with a capital does not count, and a missing key is
// simply not a province key.
TEST(NumericId, ProvinceKey) {
  EXPECT_TRUE(is_province_key(std::string("owned_provinces")));
  EXPECT_TRUE(is_province_key(std::string("victory_points")));
  EXPECT_FALSE(is_province_key(std::string("Province")));
  EXPECT_FALSE(is_province_key(std::nullopt));
}

}  // namespace
}  // namespace qmk
