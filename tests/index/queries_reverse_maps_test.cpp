/*
 * Checks the maps from a file to the names it defines, as rebuild_file_index fills them from the
 * kind maps, and names_of_file, which reads them back for one file. Tests record names through
 * IndexFixture, or insert lists by hand, then rebuild where needed and compare what each map
 * holds. A table of layered kinds drives the checks that no kind leaks into another kind's map.
 * Later tests cover path spelling, repeated names, variables, numeric region ids, stale content
 * and a broken invariant.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "index/indexed_files.h"
#include "index/reverse_file_maps.h"
#include "support/index_fixture.h"

namespace qmk {
namespace {

using test::IndexFixture;
using K = IndexKind;

// Gives the names listed under a key as sorted copies, so tests don't depend on list order.
// Duplicates are kept, so a name listed twice fails a comparison. A key with no list gives an
// empty vector, the same as an empty list would; tests that must tell these apart ask the map for
// its size or its list.
std::vector<std::string> names_under(const ReverseFileMap& map, std::string_view key) {
  std::vector<std::string> out;
  if (auto list = map.get(key))
    for (const auto& n : *list) out.push_back(n.str());
  std::sort(out.begin(), out.end());
  return out;
}

using Names = std::vector<std::string>;

// Every layered kind with its reverse map: a name added to the kind shows up
// under its file after the rebuild, and in no other kind's map.
struct LayeredCase {
  const char* label;
  // A callable rather than a plain kind, because tag aliases and continents are recorded through
  // fixture calls of their own.
  std::function<void(IndexFixture&, std::string_view name, std::string_view file)> add;
  // A pointer to member names the map without an index at hand: it is applied to each test's fresh
  // fixture, and two rows can be compared to see whether they mean the same map.
  ReverseFileMap SymbolIndex::*reverse;
};

// One row for each layered kind. A new layered kind needs a row here and a higher count in
// EveryLayeredKindFillsItsOwnMap; StrategicRegionsByIdProvincesAndStatesNowhere also walks this
// table.
std::vector<LayeredCase> layered_cases() {
  // The inner lambda captures kind by value, since it is stored in the returned table and runs
  // after by_kind has returned.
  auto by_kind = [](K kind) {
    return [kind](IndexFixture& fx, std::string_view name, std::string_view file) { fx.add(kind, name, file); };
  };
  return {
      {"leader abilities", by_kind(K::LeaderAbility), &SymbolIndex::leader_abilities_by_file},
      {"ace modifiers", by_kind(K::AceModifier), &SymbolIndex::ace_modifiers_by_file},
      {"achievements", by_kind(K::Achievement), &SymbolIndex::achievements_by_file},
      {"ai areas", by_kind(K::AiArea), &SymbolIndex::ai_areas_by_file},
      {"ai strategy plans", by_kind(K::AiStrategyPlan), &SymbolIndex::ai_strategy_plans_by_file},
      {"buildings", by_kind(K::Building), &SymbolIndex::buildings_by_file},
      {"characters", by_kind(K::Character), &SymbolIndex::characters_by_file},
      {"national focuses", by_kind(K::NationalFocus), &SymbolIndex::national_focuses_by_file},
      {"ideas", by_kind(K::Idea), &SymbolIndex::ideas_by_file},
      {"portraits", by_kind(K::Portrait), &SymbolIndex::portraits_by_file},
      {"resources", by_kind(K::Resource), &SymbolIndex::resources_by_file},
      {"sprites", by_kind(K::Sprite), &SymbolIndex::sprites_by_file},
      {"state categories", by_kind(K::StateCategory), &SymbolIndex::state_categories_by_file},
      {"terrain", by_kind(K::Terrain), &SymbolIndex::terrain_by_file},
      {"unit types", by_kind(K::UnitType), &SymbolIndex::unit_types_by_file},
      {"technologies", by_kind(K::Technology), &SymbolIndex::technologies_by_file},
      {"balance of power", by_kind(K::BalanceOfPower), &SymbolIndex::balance_of_power_by_file},
      {"decisions", by_kind(K::Decision), &SymbolIndex::decisions_by_file},
      {"text colours", by_kind(K::TextColour), &SymbolIndex::text_colours_by_file},
      {"localisation keys", by_kind(K::LocalisationKey), &SymbolIndex::localisation_keys_by_file},
      {"scripted triggers", by_kind(K::ScriptedTrigger), &SymbolIndex::scripted_triggers_by_file},
      {"scripted effects", by_kind(K::ScriptedEffect), &SymbolIndex::scripted_effects_by_file},
      {"ideologies", by_kind(K::Ideology), &SymbolIndex::ideologies_by_file},
      {"sub-ideologies", by_kind(K::SubIdeology), &SymbolIndex::sub_ideologies_by_file},
      {"traits", by_kind(K::Trait), &SymbolIndex::traits_by_file},
      {"scripted localisation", by_kind(K::ScriptedLocalisation), &SymbolIndex::scripted_localisation_by_file},
      {"custom modifiers", by_kind(K::CustomModifier), &SymbolIndex::custom_modifiers_by_file},
      {"events", by_kind(K::Event), &SymbolIndex::events_by_file},
      {"music assets", by_kind(K::MusicAsset), &SymbolIndex::music_assets_by_file},
      {"music stations", by_kind(K::MusicStation), &SymbolIndex::music_stations_by_file},
      {"songs", by_kind(K::Song), &SymbolIndex::songs_by_file},
      {"sounds", by_kind(K::Sound), &SymbolIndex::sounds_by_file},
      {"sound effects", by_kind(K::SoundEffect), &SymbolIndex::sound_effects_by_file},
      {"sound falloffs", by_kind(K::SoundFalloff), &SymbolIndex::sound_falloffs_by_file},
      {"sound categories", by_kind(K::SoundCategory), &SymbolIndex::sound_categories_by_file},
      {"country tags", by_kind(K::CountryTag), &SymbolIndex::country_tags_by_file},
      {"division templates", by_kind(K::DivisionTemplate), &SymbolIndex::division_templates_by_file},
      {"fleets", by_kind(K::Fleet), &SymbolIndex::fleets_by_file},
      {"event namespaces", by_kind(K::EventNamespace), &SymbolIndex::event_namespaces_by_file},
      {"country tag aliases",
       [](IndexFixture& fx, std::string_view name, std::string_view file) { fx.add_tag_alias(name, file); },
       &SymbolIndex::country_tag_aliases_by_file},
      {"technology categories", by_kind(K::TechnologyCategory), &SymbolIndex::technology_categories_by_file},
      {"continents",
       [](IndexFixture& fx, std::string_view name, std::string_view file) { fx.add_continent(name, file); },
       &SymbolIndex::continents_by_file},
      {"adjacency rules", by_kind(K::AdjacencyRule), &SymbolIndex::adjacency_rules_by_file},
  };
}

TEST(ReverseFileMapsTest, EveryLayeredKindFillsItsOwnMap) {
  const auto cases = layered_cases();
  // A row dropped from the table fails here instead of quietly narrowing the check.
  ASSERT_EQ(cases.size(), 43u);  // with variables and strategic regions: 45 maps
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh index for each kind, so a name left by an earlier row can't hide a map that was not
    // filled.
    IndexFixture fx;
    c.add(fx, "thing", "/mod/common/a.txt");
    rebuild_file_index(fx.index());
    for (const auto& other : cases) {
      // With the ideas row outside and the events row inside, the pointers differ and the events
      // map must give nothing; with ideas in both, it must give "thing". Every pair of rows is
      // tried, so two maps swapped by mistake show up.
      const Names expected = other.reverse == c.reverse ? Names{"thing"} : Names{};
      EXPECT_EQ(names_under(fx.index().*other.reverse, "/mod/common/a.txt"), expected) << other.label;
    }
    EXPECT_EQ(fx.index().variables_by_file.size(), 0u);
    EXPECT_EQ(fx.index().strategic_regions_by_file.size(), 0u);
  }
}

// Every file with a layer of a name lists it, not only the file in force, so
// that a later update of the overridden file finds its own layers.
TEST(ReverseFileMapsTest, NameListedUnderEveryDefiningFile) {
  IndexFixture fx;
  // The same trigger name gets one layer from each of two files, and the key below gets three, so
  // a list built from the winning layer alone would leave the other files without an entry.
  fx.add(K::ScriptedTrigger, "can_do", "/game/common/scripted_triggers/a.txt");
  fx.add(K::ScriptedTrigger, "can_do", "/mod/common/scripted_triggers/w.txt");
  fx.add(K::LocalisationKey, "KEY", "/game/localisation/english/a_l_english.yml");
  fx.add(K::LocalisationKey, "KEY", "/dep/localisation/english/b_l_english.yml");
  fx.add(K::LocalisationKey, "KEY", "/mod/localisation/english/c_l_english.yml");
  rebuild_file_index(fx.index());
  const auto& ix = fx.index();
  EXPECT_EQ(names_under(ix.scripted_triggers_by_file, "/game/common/scripted_triggers/a.txt"), Names{"can_do"});
  EXPECT_EQ(names_under(ix.scripted_triggers_by_file, "/mod/common/scripted_triggers/w.txt"), Names{"can_do"});
  for (const char* file : {"/game/localisation/english/a_l_english.yml", "/dep/localisation/english/b_l_english.yml",
                           "/mod/localisation/english/c_l_english.yml"})
    EXPECT_EQ(names_under(ix.localisation_keys_by_file, file), Names{"KEY"}) << file;
}

// The recorded path has its backslashes turned into slashes when the key is made, while the lookup
// text is compared as given. Letter case and "." or ".." parts are left alone, so
// "/mod/./common/../common/ideas/a.txt" is found by that same text and not by its shorter form. An
// empty path is a valid key too.
TEST(ReverseFileMapsTest, FileKeys) {
  struct Case {
    const char* recorded;
    const char* lookup;
    bool found;
  };
  const Case cases[] = {
      {"common\\ideas\\a.txt", "common/ideas/a.txt", true},
      {"common/ideas/a.txt", "common/ideas/a.txt", true},
      {"C:\\Games\\HOI4\\common\\ideas\\a.txt", "C:/Games/HOI4/common/ideas/a.txt", true},
      {"common/ideas/a.txt", "Common/ideas/a.txt", false},
      {"common/ideas/a.txt", "common\\ideas\\a.txt", false},  // keys compare as stored text
      {"/mod/./common/../common/ideas/a.txt", "/mod/./common/../common/ideas/a.txt", true},
      {"/mod/./common/../common/ideas/a.txt", "/mod/common/ideas/a.txt", false},
      {"", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recorded);
    IndexFixture fx;
    fx.add(K::Idea, "idea", c.recorded);
    rebuild_file_index(fx.index());
    // A key that isn't found reads as an empty list, so the rows marked false expect no names at
    // all.
    EXPECT_EQ(names_under(fx.index().ideas_by_file, c.lookup), c.found ? Names{"idea"} : Names{});
  }
}

TEST(ReverseFileMapsTest, LayersOfOneFileInTwoSpellingsListTheNameOnce) {
  IndexFixture fx;
  fx.add(K::Idea, "idea", "mod\\common\\ideas\\a.txt");
  // The second layer has the same name and, once the slashes agree, the same file. The two layers
  // stay separate records, so it is the list that must drop the repeat.
  fx.add(K::Idea, "idea", "mod/common/ideas/a.txt");
  rebuild_file_index(fx.index());
  auto list = fx.index().ideas_by_file.get("mod/common/ideas/a.txt");
  // The assertion leaves the test before the list is dereferenced if the key is absent.
  ASSERT_TRUE(list);
  EXPECT_EQ(list->size(), 1u);
}

TEST(ReverseFileMapsTest, VariablesListedOncePerFile) {
  IndexFixture fx;
  for (std::uint32_t line : {1u, 5u, 9u}) fx.add(K::Variable, "my_var", "/mod/events/a.txt", test::on_line(line, 0, 6));
  fx.add(K::Variable, "other_var", "/mod/events/a.txt");
  fx.add(K::Variable, "other_var", "/mod/events/b.txt");
  rebuild_file_index(fx.index());
  const auto& ix = fx.index();
  EXPECT_EQ(ix.variables_by_file.get("/mod/events/a.txt")->size(), 2u);
  // The extra parentheses keep the comma inside the braces from being read as a separator between
  // macro arguments.
  EXPECT_EQ(names_under(ix.variables_by_file, "/mod/events/a.txt"), (Names{"my_var", "other_var"}));
  EXPECT_EQ(names_under(ix.variables_by_file, "/mod/events/b.txt"), Names{"other_var"});
}

TEST(ReverseFileMapsTest, VariableWithoutOccurrencesRecordsNothing) {
  IndexFixture fx;
  // Puts a name with an empty occurrence list straight into the map. With no occurrence there is
  // no file to list it under, and the rebuild must accept that without making a key. This differs
  // from a layered name without layers, which is a fault.
  fx.index().variable_occurrences.insert(SharedStr("empty_var"), {});
  rebuild_file_index(fx.index());
  EXPECT_EQ(fx.index().variables_by_file.size(), 0u);
}

TEST(ReverseFileMapsTest, StrategicRegionsByIdProvincesAndStatesNowhere) {
  IndexFixture fx;
  // The name is given as text, but this map holds numbers: "42" comes back as the id 42.
  fx.add(K::StrategicRegion, "42", "/game/map/strategicregions/42-Region.txt");
  // The province and the state share the region's file, so if either were listed, a map checked
  // below would gain an entry or the region's list a second id.
  fx.add(K::Province, "7", "/game/map/strategicregions/42-Region.txt");
  fx.add(K::State, "3", "/game/map/strategicregions/42-Region.txt");
  rebuild_file_index(fx.index());
  auto ids = fx.index().strategic_regions_by_file.get("/game/map/strategicregions/42-Region.txt");
  ASSERT_TRUE(ids);
  EXPECT_EQ(*ids, std::vector<std::uint32_t>{42});
  for (const auto& c : layered_cases()) EXPECT_EQ((fx.index().*c.reverse).size(), 0u) << c.label;
  EXPECT_EQ(fx.index().variables_by_file.size(), 0u);
}

TEST(ReverseFileMapsTest, OneFileHasAListInEachKindAndSharesOneKey) {
  IndexFixture fx;
  const char* file = "/mod/common/mixed.txt";
  // The file gets names of three kinds; add returns the fixture, so the calls chain. Two ideas
  // under one file must share a list, while the event and the variable go to their own maps.
  fx.add(K::Idea, "idea_a", file).add(K::Idea, "idea_b", file).add(K::Event, "ev.1", file).add(K::Variable, "v", file);
  rebuild_file_index(fx.index());
  const auto& ix = fx.index();
  EXPECT_EQ(names_under(ix.ideas_by_file, file), (Names{"idea_a", "idea_b"}));
  EXPECT_EQ(names_under(ix.events_by_file, file), Names{"ev.1"});
  EXPECT_EQ(names_under(ix.variables_by_file, file), Names{"v"});

  // The keys of all maps are the interned string; the names are the kind
  // map's own key strings.
  const SharedStr interned = fx.index().intern_str(file);
  // The string was interned again after the rebuild, so a matching buffer shows that the rebuild
  // took its keys from the same pool and made no copies of its own.
  const auto idea_keys = ix.ideas_by_file.keys();
  const auto event_keys = ix.events_by_file.keys();
  ASSERT_EQ(idea_keys.size(), 1u);
  ASSERT_EQ(event_keys.size(), 1u);
  EXPECT_TRUE(idea_keys[0].same_buffer(interned));
  EXPECT_TRUE(event_keys[0].same_buffer(interned));
  const auto event_names = ix.events.keys();
  // The index holds a single event, so the front of both lists is "ev.1" and the buffers can be
  // compared without a search.
  EXPECT_TRUE(ix.events_by_file.get(file)->front().same_buffer(event_names.front()));
}

TEST(ReverseFileMapsTest, RebuildEmptiesMapsOfEmptyKinds) {
  IndexFixture fx;
  // Lists are inserted with no records behind them. No name of these kinds exists to overwrite the
  // old entries, so they go away only if the rebuild clears a map even when its kind is empty.
  fx.index().ideas_by_file.insert(SharedStr("/old.txt"), {SharedStr("stale")});
  fx.index().strategic_regions_by_file.insert(SharedStr("/old.txt"), {1u});
  fx.index().variables_by_file.insert(SharedStr("/old.txt"), {SharedStr("stale")});
  rebuild_file_index(fx.index());
  EXPECT_EQ(fx.index().ideas_by_file.size(), 0u);
  EXPECT_EQ(fx.index().strategic_regions_by_file.size(), 0u);
  EXPECT_EQ(fx.index().variables_by_file.size(), 0u);
}

TEST(ReverseFileMapsTest, RebuildTwiceEqualsOnce) {
  IndexFixture fx;
  // Name "a" has layers in two files and "/mod/a.txt" holds two names, so lists that grew on the
  // second run would show either as repeated names or as extra keys.
  fx.add(K::Idea, "a", "/game/a.txt").add(K::Idea, "a", "/mod/a.txt").add(K::Idea, "b", "/mod/a.txt");
  fx.add(K::Variable, "v", "/mod/a.txt").add(K::Variable, "v", "/mod/a.txt");
  fx.add(K::StrategicRegion, "5", "/game/r.txt");
  rebuild_file_index(fx.index());
  // Reads the index afresh at each call and returns copies, so the first result stays as it was
  // while the second rebuild replaces the lists.
  auto snapshot = [&] {
    const auto& ix = fx.index();
    return std::vector<Names>{names_under(ix.ideas_by_file, "/game/a.txt"), names_under(ix.ideas_by_file, "/mod/a.txt"),
                              names_under(ix.variables_by_file, "/mod/a.txt")};
  };
  const auto once = snapshot();
  rebuild_file_index(fx.index());
  EXPECT_EQ(snapshot(), once);
  // The two keys are "/game/a.txt" and "/mod/a.txt". The snapshot looks up known keys, so an extra
  // key would be noticed here alone.
  EXPECT_EQ(fx.index().ideas_by_file.size(), 2u);
  EXPECT_EQ(*fx.index().strategic_regions_by_file.get("/game/r.txt"), std::vector<std::uint32_t>{5});
}

// A scan and a later update of one unchanged file may list its names in
// other orders; the names it gives are the same, so no re-check follows.
TEST(ReverseFileMapsTest, NamesOfAFileDoNotHangOnTheOrderTheyWereListed) {
  IndexFixture fx;
  auto& ix = fx.index();
  const SharedStr file("/mod/events/a.txt");
  // The lists are inserted by hand because the test needs a chosen order, which a rebuild would
  // not promise. Inserting again under the same key replaces the earlier list.
  ix.events_by_file.insert(file, {SharedStr("qmk.1"), SharedStr("qmk.2")});
  ix.strategic_regions_by_file.insert(file, {1u, 2u});
  const FileNames scanned = names_of_file(ix, file.view());
  ix.events_by_file.insert(file, {SharedStr("qmk.2"), SharedStr("qmk.1")});
  ix.strategic_regions_by_file.insert(file, {2u, 1u});
  EXPECT_TRUE(names_of_file(ix, file.view()) == scanned);
  // Now "qmk.1" is gone while the regions are unchanged. The result must differ, which shows that
  // the comparison above ignores order but not content.
  ix.events_by_file.insert(file, {SharedStr("qmk.2")});
  EXPECT_FALSE(names_of_file(ix, file.view()) == scanned);
}

// Of the variables, the names a file gives are those its operations name, as
// the variables check counts them: a read or a text coming or going asks no
// re-check of the other files.
TEST(ReverseFileMapsTest, NamesOfAFileAreTheVariablesItsOperationsName) {
  const std::string file = "/mod/events/a.txt";
  // Builds the callback that sets the role of a record as the fixture adds it; it captures the
  // role by value because it runs after this lambda has returned.
  const auto role = [](VariableRole r) { return [r](VariableRecord& record) { record.role = r; }; };
  IndexFixture fx;
  // Here set_v keeps the fixture's default role, which counts as an operation. In this file
  // typed_v has just a Name role; its operation is in b.txt and must not count for a.txt. So of
  // set_v, read_v and typed_v, which a.txt holds, set_v alone remains.
  fx.add(K::Variable, "set_v", file)
      .add(K::Variable, "read_v", file, {}, role(VariableRole::Read))
      .add(K::Variable, "typed_v", file, {}, role(VariableRole::Name))
      .add(K::Variable, "typed_v", "/mod/events/b.txt")
      .add(K::Variable, "other_v", "/mod/events/b.txt");
  rebuild_file_index(fx.index());
  const FileNames names = names_of_file(fx.index(), file);
  // Each entry pairs a kind with its names, and kinds without names add no entry: one entry here
  // means that variables are the one kind this file gives.
  ASSERT_EQ(names.names.size(), 1u);
  EXPECT_EQ(names.names[0].second, std::vector<SharedStr>{SharedStr("set_v")});
}

TEST(ReverseFileMapsTest, StaleEntryWithoutLayersIsAnInvariantFault) {
  IndexFixture fx;
  fx.add(K::Idea, "gone", "/mod/a.txt");
  {
    // The inner block ends the guard's life before the rebuild, which has to read the same map;
    // holding the key's lock across that call could block it.
    auto guard = fx.index().ideas.lock_key("gone");
    // Removes the layers but leaves the key "gone" in the map, which is the state the rebuild must
    // refuse: a layered name must have at least one layer.
    guard.find("gone")->remove_layers([](const IdeaRecord&) { return true; });
  }
  try {
    rebuild_file_index(fx.index());
    // Reached if the rebuild returns normally, so a silent skip of the empty value fails the test
    // too.
    FAIL() << "no fault raised";
  } catch (const std::logic_error& e) {
    // The text is compared because std::logic_error is also the base of library errors such as
    // std::out_of_range, which would otherwise pass for this fault.
    EXPECT_EQ(std::string(e.what()), kEmptyLayeredValueMessage);
  }
}

}  // namespace
}  // namespace qmk
