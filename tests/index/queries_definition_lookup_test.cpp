/*
 * Checks the two lookups that turn a name or a map id into definition places. Each test fills a
 * fresh IndexFixture, asks find_definitions or find_map_id_definitions, and compares kinds, files
 * and ranges. The name lookup is tested for the order of kinds, for layered entries against listed
 * occurrences, for names read as numbers and for modifier mappings. The id lookup gets its id from
 * the caller and uses the key and its parent only to choose which kinds to search.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "index/definition_lookup.h"
#include "support/index_fixture.h"

namespace qmk {
namespace {

using test::IndexFixture;
using test::on_line;
using K = IndexKind;

// Keeps order and repeats, so comparing the result with a list of kinds checks both the sequence
// and that no kind appears twice.
std::vector<K> kinds_of(const std::vector<DefinitionLocation>& found) {
  std::vector<K> out;
  for (const auto& d : found) out.push_back(d.kind);
  return out;
}

// The name defined in every kind at once: one entry per kind, in the fixed
// lookup order, with the modifier's localisation key before the name's own.
TEST(FindDefinitionsTest, LookupOrderOverAllKinds) {
  // Serves as both the input and the expected answer: the loop below adds one record per kind from
  // it, and the result must come back in this sequence. StrategicRegion can take part because the
  // name "12" also reads as a number.
  const std::vector<K> order = {
      K::LeaderAbility,
      K::AceModifier,
      K::Achievement,
      K::AiArea,
      K::AiStrategyPlan,
      K::Building,
      K::Character,
      K::NationalFocus,
      K::Idea,
      K::Portrait,
      K::Resource,
      K::Sprite,
      K::StateCategory,
      K::Terrain,
      K::UnitType,
      K::Technology,
      K::BalanceOfPower,
      K::Decision,
      K::TextColour,
      K::ScriptedTrigger,
      K::ScriptedEffect,
      K::ScriptedLocalisation,
      K::Ideology,
      K::SubIdeology,
      K::Trait,
      K::Event,
      K::Variable,
      K::EventTarget,
      K::CustomModifier,
      K::MusicAsset,
      K::MusicStation,
      K::Song,
      K::Sound,
      K::SoundEffect,
      K::SoundFalloff,
      K::SoundCategory,
      K::AdjacencyRule,
      K::StrategicRegion,
      K::CountryTag,
      K::DivisionTemplate,
      K::Fleet,
      K::EventNamespace,
      K::TechnologyCategory,
      K::ModifierLocalisationKey,
      K::LocalisationKey,
  };
  // A kind dropped from the list would be neither added nor expected, and the comparison below
  // would still pass. The fixed count catches that.
  ASSERT_EQ(order.size(), 45u);
  IndexFixture fx;
  // Filled in reverse so that insertion order cannot pass for lookup order.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    // This kind has no record of its own under the name. It is reached through the modifier
    // mapping set up after the loop.
    if (*it == K::ModifierLocalisationKey) continue;
    // The kind's code goes into both the path and the range, so a result that pairs one kind with
    // another kind's place is caught below.
    fx.add(*it, "12", "/mod/" + std::to_string(index_kind_code(*it)) + ".txt", on_line(index_kind_code(*it), 0, 2));
  }
  // The mapped key gets its own file and range, which tells it apart from the LocalisationKey
  // record named "12" that the loop added.
  fx.add(K::LocalisationKey, "modifier_12_name", "/mod/modifiers.yml", on_line(99, 1, 17));
  fx.add_modifier_mapping("12", "modifier_12_name");
  // Never consulted by name.
  fx.add_tag_alias("12", "/mod/alias.txt").add_continent("12", "/mod/continents.txt");
  // Both are stored under the same digits as the region, yet a number given as a name leads only
  // to strategic regions. Provinces and states are reached through find_map_id_definitions.
  fx.add(K::Province, "12", "/mod/p.txt").add(K::State, "12", "/mod/s.txt");

  const auto found = find_definitions(fx.index(), "12");
  EXPECT_EQ(kinds_of(found), order);
  for (const auto& d : found) {
    // The place reported is that of modifier_12_name, the key the mapping points to, and not one
    // belonging to "12" itself.
    if (d.kind == K::ModifierLocalisationKey) {
      EXPECT_EQ(d.file, SharedStr("/mod/modifiers.yml"));
      EXPECT_EQ(d.range, on_line(99, 1, 17));
    } else {
      const auto code = std::to_string(index_kind_code(d.kind));
      EXPECT_EQ(d.file, SharedStr("/mod/" + code + ".txt"));
      EXPECT_EQ(d.range, on_line(index_kind_code(d.kind), 0, 2));
    }
  }
}

TEST(FindDefinitionsTest, IdeaAndLocalisationKey) {
  IndexFixture fx;
  // The localisation key is added first but expected last, so the order of adding cannot explain
  // the result.
  fx.add(K::LocalisationKey, "GER_idea", "/mod/loc.yml").add(K::Idea, "GER_idea", "/mod/ideas.txt");
  EXPECT_EQ(kinds_of(find_definitions(fx.index(), "GER_idea")), (std::vector<K>{K::Idea, K::LocalisationKey}));
}

TEST(FindDefinitionsTest, OnlyTheLayerInForce) {
  IndexFixture fx;
  // Two layers of one idea. The answer must be a single place with the /mod file and its own
  // range, with nothing left from the /game layer.
  fx.add(K::Idea, "x", "/game/ideas.txt", on_line(1, 0, 1)).add(K::Idea, "x", "/mod/ideas.txt", on_line(7, 2, 3));
  EXPECT_EQ(find_definitions(fx.index(), "x"),
            (std::vector<DefinitionLocation>{{SharedStr("/mod/ideas.txt"), on_line(7, 2, 3), K::Idea}}));
}

TEST(FindDefinitionsTest, EveryOccurrenceInListOrder) {
  IndexFixture fx;
  // Unlike the idea above, these kinds list occurrences instead of layering them. The ranges 3, 1,
  // 0 and the return to /a.txt show that the result is sorted by neither position nor file.
  fx.add(K::Variable, "v", "/a.txt", on_line(3, 0, 1))
      .add(K::Variable, "v", "/b.txt", on_line(1, 0, 1))
      .add(K::Variable, "v", "/a.txt", on_line(0, 0, 1))
      .add(K::EventTarget, "v", "/c.txt", on_line(5, 0, 1));
  EXPECT_EQ(find_definitions(fx.index(), "v"),
            (std::vector<DefinitionLocation>{{SharedStr("/a.txt"), on_line(3, 0, 1), K::Variable},
                                             {SharedStr("/b.txt"), on_line(1, 0, 1), K::Variable},
                                             {SharedStr("/a.txt"), on_line(0, 0, 1), K::Variable},
                                             {SharedStr("/c.txt"), on_line(5, 0, 1), K::EventTarget}}));
}

// Every occurrence of a known variable, its reads too; none of a name that
// is only read.
TEST(FindDefinitionsTest, AVariableIsKnownByAPlaceThatNamesIt) {
  // Marks the occurrence as a read. The /b.txt record below is added without this hook and counts
  // as a place that names the variable.
  const auto read = [](VariableRecord& r) { r.role = VariableRole::Read; };
  IndexFixture fx;
  fx.add(K::Variable, "v", "/a.txt", on_line(3, 0, 1), read)
      .add(K::Variable, "v", "/b.txt", on_line(1, 0, 1))
      .add(K::Variable, "r", "/a.txt", on_line(4, 0, 1), read);
  EXPECT_EQ(find_definitions(fx.index(), "v"),
            (std::vector<DefinitionLocation>{{SharedStr("/a.txt"), on_line(3, 0, 1), K::Variable},
                                             {SharedStr("/b.txt"), on_line(1, 0, 1), K::Variable}}));
  // The index does hold a record for "r", so the empty answer comes from its role and not from a
  // missing entry.
  EXPECT_EQ(find_definitions(fx.index(), "r"), std::vector<DefinitionLocation>{});
}

TEST(FindDefinitionsTest, NumericNamesTryStrategicRegions) {
  // An empty region means that the name must find nothing.
  struct Case {
    const char* name;
    std::optional<std::uint32_t> region;
  };
  // One plus sign and leading zeros are accepted, so "+12" and "0012" both give 12. The whole text
  // must be a number that fits 32 unsigned bits: 4294967295 is the largest accepted, 4294967296 is
  // refused, and "12a" or " 12" is not cut down to its digits.
  const Case cases[] = {
      {"12", 12},  {"+12", 12}, {"0012", 12}, {"4294967295", 4294967295u},
      {"-12", {}}, {"12a", {}}, {"", {}},     {"4294967296", {}},
      {"+", {}},   {"-", {}},   {"++12", {}}, {" 12", {}},
  };
  IndexFixture fx;
  // The regions are stored as "12" and "4294967295", so "0012" and "+12" can be found only by
  // value, not by comparing text.
  fx.add(K::StrategicRegion, "12", "/map/r12.txt").add(K::StrategicRegion, "4294967295", "/map/rmax.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = find_definitions(fx.index(), c.name);
    if (c.region) {
      // Must be fatal, because the next lines index found[0].
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].kind, K::StrategicRegion);
      EXPECT_EQ(found[0].file, SharedStr(*c.region == 12 ? "/map/r12.txt" : "/map/rmax.txt"));
    } else {
      EXPECT_TRUE(found.empty());
    }
  }
}

TEST(FindDefinitionsTest, NamesCompareExactly) {
  IndexFixture fx;
  // The quote marks are part of the stored name. The lookups below show that case, a trailing
  // space and quotes all count.
  fx.add(K::CountryTag, "GER", "/mod/tags.txt").add(K::ScriptedTrigger, "\"quoted\"", "/mod/t.txt");
  EXPECT_EQ(find_definitions(fx.index(), "GER").size(), 1u);
  EXPECT_TRUE(find_definitions(fx.index(), "ger").empty());
  EXPECT_TRUE(find_definitions(fx.index(), "GER ").empty());
  EXPECT_TRUE(find_definitions(fx.index(), "quoted").empty());
  EXPECT_EQ(find_definitions(fx.index(), "\"quoted\"").size(), 1u);
}

TEST(FindDefinitionsTest, ModifierMappings) {
  IndexFixture fx;
  // This mapping points to a key that has no record, so it must yield nothing rather than an entry
  // without a place.
  fx.add_modifier_mapping("unmapped_key_modifier", "missing_loc_key");
  fx.add_modifier_mapping("stability_factor", "MODIFIER_STABILITY_FACTOR");
  fx.add(K::LocalisationKey, "MODIFIER_STABILITY_FACTOR", "/game/loc/modifiers_l_english.yml", on_line(4, 1, 26));
  fx.add(K::LocalisationKey, "stability_factor", "/mod/loc/x_l_english.yml", on_line(2, 1, 17));

  EXPECT_TRUE(find_definitions(fx.index(), "unmapped_key_modifier").empty());
  // The mapped key comes before the key spelled like the modifier, although the first lies in
  // /game and the second in /mod.
  EXPECT_EQ(find_definitions(fx.index(), "stability_factor"),
            (std::vector<DefinitionLocation>{
                {SharedStr("/game/loc/modifiers_l_english.yml"), on_line(4, 1, 26), K::ModifierLocalisationKey},
                {SharedStr("/mod/loc/x_l_english.yml"), on_line(2, 1, 17), K::LocalisationKey}}));
}

TEST(FindMapIdDefinitionsTest, Rules) {
  struct Case {
    const char* key;
    std::optional<const char*> parent;
    std::vector<K> expected;
  };
  // "id" needs a parent that is exactly a kind's name, whatever its case, so "every_state" fails.
  // A numeric key also accepts a parent that merely contains "state", but "victory_points" must
  // match whole. Other keys speak for themselves, and one that names several kinds gets them as
  // State, StrategicRegion, Province, whatever their order in the key.
  const Case cases[] = {
      {"capital", {}, {K::State}},
      {"set_capital", {}, {K::State}},
      {"add_core_of", {}, {K::State}},
      {"ADD_CLAIM_BY", {}, {K::State}},
      {"add_core_of_x", {}, {}},
      {"id", "state", {K::State}},
      {"id", "State", {K::State}},
      {"id", "STATE", {K::State}},
      {"id", "strategic_region", {K::StrategicRegion}},
      {"id", "every_state", {}},
      {"id", {}, {}},
      {"123", "every_state", {K::State}},
      {"123", "victory_points", {K::Province}},
      {"123", "Victory_Points", {K::Province}},
      {"123", "victory_points_x", {}},
      {"123", "province_list", {K::Province}},
      {"123", "my_strategic_region", {K::StrategicRegion}},
      {"123", {}, {}},
      {"+123", "state", {K::State}},
      {"-123", "state", {}},
      {"victory_points", {}, {K::Province}},
      {"province", {}, {K::Province}},
      {"owner", {}, {}},
      {"state_strategic_region", {}, {K::State, K::StrategicRegion}},
      {"strategic_region_province_state", {}, {K::State, K::StrategicRegion, K::Province}},
  };
  IndexFixture fx;
  // All three kinds hold id 64, so the kinds returned depend only on the key and parent rules.
  fx.add(K::State, "64", "/h/states/64.txt").add(K::StrategicRegion, "64", "/m/r/64.txt");
  fx.add(K::Province, "64", "/m/definition.csv");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " / " + (c.parent ? *c.parent : "(none)"));
    // A missing parent has to stay an empty optional, since dereferencing it would be undefined.
    const auto parent = c.parent ? std::optional<std::string_view>(*c.parent) : std::nullopt;
    EXPECT_EQ(kinds_of(find_map_id_definitions(fx.index(), 64, c.key, parent)), c.expected);
  }
}

TEST(FindMapIdDefinitionsTest, RecordsOfTheGivenId) {
  IndexFixture fx;
  fx.add(K::State, "64", "/h/states/64.txt", on_line(0, 0, 5)).add(K::State, "65", "/h/states/65.txt");
  EXPECT_EQ(find_map_id_definitions(fx.index(), 64, "capital", std::nullopt),
            (std::vector<DefinitionLocation>{{SharedStr("/h/states/64.txt"), on_line(0, 0, 5), K::State}}));
  // The digits of a numeric key are only a test; the id looked up is the one passed.
  EXPECT_EQ(find_map_id_definitions(fx.index(), 65, "64", "state").at(0).file, SharedStr("/h/states/65.txt"));
  // The key selects states, but no state has id 66, so the answer is empty and not an error.
  EXPECT_TRUE(find_map_id_definitions(fx.index(), 66, "capital", std::nullopt).empty());
}

}  // namespace
}  // namespace qmk
