/*
 * Tests the search over the symbol index, from stored records to candidates to located answers.
 * The query tests fill an index, collect the candidates for a query and compare names, kinds and
 * containers, mostly in walk order. Locating is a later step that turns a stored range into an
 * editor range through a line index of the file, so those tests write real files into a temporary
 * tree. files_to_index names the files whose line indexes go into the cache before candidates are
 * located or written as JSON.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "features/symbols/workspace_symbols.h"
#include "protocol/json.h"
#include "index/symbol_index.h"
#include "support/index_fixture.h"
#include "support/temp_tree.h"

namespace qmk::test {
namespace {

using K = IndexKind;
using Row = std::tuple<std::string, int, std::string>;  // name, kind, container

// Keeps the order of the candidates and drops file and range, so comparing rows checks the order
// of the answer but not where the symbols stand.
std::vector<Row> rows_of(const std::vector<SymbolCandidate>& found) {
  std::vector<Row> out;
  for (const auto& c : found) out.emplace_back(c.name, static_cast<int>(c.kind), c.container);
  return out;
}

// One row of the table: fill builds the index that query then searches. fill is a plain function
// pointer, so its lambdas can't capture anything.
struct SourceCase {
  const char* what;
  void (*fill)(IndexFixture&);
  const char* query;
  std::vector<Row> expected;
};

TEST(WorkspaceSymbolQuery, NamesKindsAndContainersPerSource) {
  // The expected name is the displayed one, which can differ from the record's key: state 64 with
  // the name STATE_64 is listed as State 64: STATE_64. Event type, idea category and trait label
  // come back inside quotation marks, while fixed container words don't.
  const std::vector<SourceCase> cases = {
      {"custom modifier", [](IndexFixture& f) { f.add(K::CustomModifier, "my_mod", "/m/a.txt"); }, "my_mod",
       {{"my_mod", 7, "Modifier"}}},
      {"achievement", [](IndexFixture& f) { f.add(K::Achievement, "win_all", "/m/a.txt"); }, "win",
       {{"win_all", 24, "Achievement"}}},
      {"event container is the quoted keyword",
       [](IndexFixture& f) {
         // The query GER finds ger.1, so letter case is ignored.
         f.add(K::Event, "ger.1", "/m/e.txt", {}, [](EventRecord& r) { r.event_type = "country_event"; });
       },
       "GER", {{"ger.1", 24, "\"country_event\""}}},
      {"idea category quoted",
       [](IndexFixture& f) { f.add(K::Idea, "my_idea", "/m/i.txt", {}, [](IdeaRecord& r) { r.category = "economy"; }); },
       "idea", {{"my_idea", 5, "\"economy\""}}},
      {"trait label quoted",
       [](IndexFixture& f) {
         f.add(K::Trait, "brave", "/m/t.txt", {}, [](TraitRecord& r) { r.label = "Unit Leader Trait"; });
       },
       "brave", {{"brave", 23, "\"Unit Leader Trait\""}}},
      {"scripted kinds",
       [](IndexFixture& f) {
         f.add(K::ScriptedTrigger, "is_x", "/m/s.txt");
         f.add(K::ScriptedEffect, "do_x", "/m/s.txt");
         f.add(K::ScriptedLocalisation, "get_x", "/m/s.txt");
       },
       "_x", {{"is_x", 12, "Scripted Trigger"}, {"do_x", 12, "Scripted Effect"}, {"get_x", 12, "Scripted Localisation"}}},
      {"state label", [](IndexFixture& f) { f.add(K::State, "64", "/m/s.txt", {}, [](StateRecord& r) { r.name = "STATE_64"; }); },
       "64", {{"State 64: STATE_64", 19, "State"}}},
      {"strategic region label",
       [](IndexFixture& f) {
         f.add(K::StrategicRegion, "7", "/m/r.txt", {}, [](StrategicRegionRecord& r) { r.name = "REGION_X"; });
       },
       "region_x", {{"Strategic Region 7: REGION_X", 19, "Strategic Region"}}},
      {"adjacency rule", [](IndexFixture& f) { f.add(K::AdjacencyRule, "bosporus", "/m/a.txt"); }, "bos",
       {{"bosporus", 12, "Adjacency Rule"}}},
      {"localisation", [](IndexFixture& f) { f.add(K::LocalisationKey, "KEY_A", "/m/l.yml"); }, "key_a",
       {{"KEY_A", 15, "Localisation"}}},
      {"ideology and sub-ideology",
       [](IndexFixture& f) {
         f.add(K::Ideology, "fascism", "/m/i.txt");
         f.add(K::SubIdeology, "fascism_ideology", "/m/i.txt", {},
               [](SubIdeologyRecord& r) { r.parent = SharedStr("fascism"); });
       },
       "fascism", {{"fascism", 10, "Ideology"}, {"fascism_ideology", 22, "Sub-Ideology (fascism)"}}},
      {"sprite, character, ability, portrait",
       [](IndexFixture& f) {
         f.add(K::Sprite, "GFX_q", "/m/g.gfx");
         f.add(K::Character, "GER_q", "/m/c.txt");
         f.add(K::LeaderAbility, "q_ability", "/m/a.txt");
         f.add(K::Portrait, "q_portrait", "/m/p.txt");
       },
       "q", {{"GFX_q", 14, "Sprite"}, {"GER_q", 23, "Character"}, {"q_ability", 12, "Leader Ability"}, {"q_portrait", 10, "Portrait"}}},
      {"colour code label, tested against the letter",
       [](IndexFixture& f) {
         // Colour codes are matched on their letter alone: r finds R, while rgb in the next row
         // finds nothing although the label contains RGB.
         f.add(K::TextColour, "R", "/m/c.gui", {}, [](TextColorRecord& r) { r.r = 255; });
       },
       "r", {{"\xC2\xA7R \xE2\x80\x94 RGB(255, 0, 0)", 14, "Color Code"}}},
      {"colour code not found by its label", [](IndexFixture& f) { f.add(K::TextColour, "R", "/m/c.gui"); }, "rgb", {}},
      {"variable needs an occurrence",
       [](IndexFixture& f) {
         f.add(K::Variable, "var_a", "/m/v.txt");
         // var_b has an entry in the occurrence map but nothing in it, so it stays out of the
         // answer.
         f.index().variable_occurrences.insert(SharedStr("var_b"), {});
       },
       "var", {{"var_a", 13, "Variable"}}},
      {"variable needs an occurrence that names it",
       [](IndexFixture& f) {
         // var_read has only an occurrence with the Read role and isn't listed. var_set has one of
         // those and one whose role is left at its default, which is enough for a single row.
         const auto read = [](VariableRecord& r) { r.role = VariableRole::Read; };
         f.add(K::Variable, "var_read", "/m/v.txt", {}, read);
         f.add(K::Variable, "var_set", "/m/v.txt", {}, read);
         f.add(K::Variable, "var_set", "/m/v.txt");
       },
       "var", {{"var_set", 13, "Variable"}}},
      {"sounds",
       [](IndexFixture& f) {
         f.add(K::Sound, "snd_a", "/m/s.asset");
         f.add(K::SoundEffect, "snd_b", "/m/s.asset");
         f.add(K::SoundFalloff, "snd_c", "/m/s.asset");
         f.add(K::SoundCategory, "snd_d", "/m/s.asset");
       },
       "snd", {{"snd_a", 24, "Sound"}, {"snd_b", 24, "Sound Effect"}, {"snd_c", 24, "Sound Falloff"}, {"snd_d", 24, "Sound Category"}}},
      {"technology, folder, category",
       [](IndexFixture& f) {
         f.add(K::Technology, "tech_a", "/m/t.txt");
         // is_folder picks the container: with it set the tag is a Technology Folder, without it,
         // as in the next row, a Technology Category. The kind is 3 both times.
         f.add(K::TechnologyCategory, "tech_folder", "/m/t.txt", {}, [](TechnologyTagRecord& r) { r.is_folder = 1; });
       },
       "tech", {{"tech_a", 19, "Technology"}, {"tech_folder", 3, "Technology Folder"}}},
      {"technology category", [](IndexFixture& f) { f.add(K::TechnologyCategory, "tech_cat", "/m/t.txt"); }, "tech",
       {{"tech_cat", 3, "Technology Category"}}},
      {"unit types with and without group",
       [](IndexFixture& f) {
         f.add(K::UnitType, "unit_a", "/m/u.txt", {}, [](UnitTypeRecord& r) { r.group = "infantry"; });
       },
       "unit_a", {{"unit_a", 5, "Unit Type (infantry)"}}},
      {"unit type without group", [](IndexFixture& f) { f.add(K::UnitType, "unit_b", "/m/u.txt"); }, "unit_b",
       {{"unit_b", 5, "Unit Type (unknown)"}}},
      {"an idea and a sprite of one name, in source order",
       [](IndexFixture& f) {
         // The sprite is added first but listed second: the order follows the sources, not
         // insertion.
         f.add(K::Sprite, "same", "/m/g.gfx");
         f.add(K::Idea, "same", "/m/i.txt", {}, [](IdeaRecord& r) { r.category = "c"; });
       },
       "same", {{"same", 5, "\"c\""}, {"same", 14, "Sprite"}}},
      {"unmatched", [](IndexFixture& f) { f.add(K::Idea, "abc", "/m/i.txt"); }, "xyz", {}},
  };
  for (const auto& c : cases) {
    IndexFixture f;
    c.fill(f);
    EXPECT_EQ(rows_of(collect_workspace_symbols(f.index(), c.query)), c.expected) << c.what;
  }
}

TEST(WorkspaceSymbolQuery, RowsComeInSourceOrder) {
  // The one name z matches in each source filled here, so the containers show which source a row
  // came from.
  IndexFixture f;
  // Added in reverse of the walk order.
  f.add(K::UnitType, "z", "/m/a.txt")
      .add(K::Technology, "z", "/m/a.txt")
      .add(K::Sound, "z", "/m/a.txt")
      .add(K::Variable, "z", "/m/a.txt")
      .add(K::LocalisationKey, "z", "/m/a.txt")
      .add(K::Ideology, "z", "/m/a.txt")
      .add(K::AdjacencyRule, "z", "/m/a.txt")
      .add(K::ScriptedTrigger, "z", "/m/a.txt")
      .add(K::CustomModifier, "z", "/m/a.txt");
  std::vector<std::string> containers;
  for (const auto& c : collect_workspace_symbols(f.index(), "z")) containers.push_back(c.container);
  EXPECT_EQ(containers, (std::vector<std::string>{"Modifier", "Scripted Trigger", "Adjacency Rule", "Localisation",
                                                  "Ideology", "Variable", "Sound", "Technology",
                                                  "Unit Type (unknown)"}));
}

TEST(WorkspaceSymbolQuery, RedefinedNameIsReportedOnceAtItsLatestLayer) {
  IndexFixture f;
  f.add(K::ScriptedTrigger, "is_ok", "/game/common/t.txt", on_line(3, 0, 5));
  f.add(K::ScriptedTrigger, "is_ok", "/mod/common/t.txt", on_line(9, 0, 5));
  const auto found = collect_workspace_symbols(f.index(), "is_ok");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].file.view(), "/mod/common/t.txt");
  EXPECT_EQ(found[0].range, on_line(9, 0, 5));
}

TEST(WorkspaceSymbolQuery, StatesMatchByIdDigitsInOrderOrByName) {
  IndexFixture f;
  // The digits 1 and 2 have to occur in that order but not side by side: 1002, 102 and 1201 match,
  // while 21 has them reversed. State 5 is found through its name X1Y2, and state 3 matches by
  // neither.
  const std::vector<std::pair<const char*, const char*>> states = {
      {"12", "A"}, {"112", "B"}, {"1201", "C"}, {"102", "D"}, {"1002", "E"}, {"21", "F"}, {"5", "X1Y2"}, {"3", "G"}};
  for (const auto& [id, name] : states)
    f.add(K::State, id, "/m/s.txt", {}, [name = std::string(name)](StateRecord& r) { r.name = name; });
  std::vector<std::string> names;
  for (const auto& c : collect_workspace_symbols(f.index(), "12")) names.push_back(c.name);
  // Sorting first means this test doesn't fix the order of states. The sort goes by bytes, so
  // State 1201 precedes State 12 followed by a colon, because the digit 0 is lower than the colon.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"State 1002: E", "State 102: D", "State 112: B", "State 1201: C",
                                             "State 12: A", "State 5: X1Y2"}));
}

TEST(WorkspaceSymbolQuery, MapObjectsUseLabelsFixedWordsAndIds) {
  IndexFixture f;
  SymbolIndex& ix = f.index();
  // Province 4711 of the supply node is also the first number of one railway. The query 4711 below
  // still expects the node alone, so railways aren't found by these numbers.
  publish_supply_nodes(ix, {SupplyNodeRecord{SharedStr("/m/supply.txt"), 1, 4711, 3}});
  publish_railways(ix, {RailwayRecord{{4711, 12}, SharedStr("/m/railways.txt"), 2, 0},
                        RailwayRecord{{1, 2}, SharedStr("/m/railways.txt"), 5, 1}});
  MapBuildingRecord building;
  building.building = "naval_base";
  building.file = SharedStr("/m/buildings.txt");
  building.state = 33;
  building.line = 7;
  publish_map_buildings(ix, {building});
  UnitStackRecord stack;
  stack.file = SharedStr("/m/unitstacks.txt");
  stack.province = 808;
  stack.stack_type = 9;
  stack.line = 2;
  publish_unit_stacks(ix, {stack});
  WeatherPositionRecord weather;
  weather.file = SharedStr("/m/weather.txt");
  weather.region = 61;
  weather.line = 4;
  publish_weather_positions(ix, {weather});
  AdjacencyRecord adjacency;
  adjacency.adjacency_type = "sea";
  adjacency.file = SharedStr("/m/adjacencies.csv");
  adjacency.from = 100;
  adjacency.to = 250;
  adjacency.line = 5;
  publish_adjacencies(ix, {adjacency});

  struct Case {
    const char* query;
    std::vector<Row> expected;
  };
  // Map objects match on fixed words and chosen fields, not on the whole label: Lvl and sea find
  // nothing though both stand in labels. The letters of rwy occur in that order in railway, and
  // the query finds both railways. A building is reached by its type or its state number.
  const std::vector<Case> cases = {
      {"Rail", {{"Railway (Lvl 2)", 19, "Railway"}, {"Railway (Lvl 5)", 19, "Railway"}}},
      {"rwy", {{"Railway (Lvl 2)", 19, "Railway"}, {"Railway (Lvl 5)", 19, "Railway"}}},
      {"Lvl", {}},
      {"4711", {{"Supply Node in Province 4711", 19, "Supply Node"}}},
      {"naval", {{"Building 'naval_base' in State 33", 19, "Map Building"}}},
      {"33", {{"Building 'naval_base' in State 33", 19, "Map Building"}}},
      {"unitstack", {{"Unitstack 9 in Province 808", 19, "Unitstack"}}},
      {"808", {{"Unitstack 9 in Province 808", 19, "Unitstack"}}},
      {"wea", {{"Weather Position in Strategic Region 61", 19, "Weather Position"}}},
      {"61", {{"Weather Position in Strategic Region 61", 19, "Weather Position"}}},
      {"adj", {{"Adjacency (sea) 100 <-> 250", 19, "Adjacency"}}},
      {"250", {{"Adjacency (sea) 100 <-> 250", 19, "Adjacency"}}},
      {"sea", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(rows_of(collect_workspace_symbols(ix, c.query)), c.expected) << c.query;

  // Line locations: the stored line, columns 0 to 100, no file read.
  const auto found = query_workspace_symbols("naval", ix);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].location.range, (Range{Position{7, 0}, Position{7, 100}}));
  EXPECT_EQ(found[0].location.uri, "file:///m/buildings.txt");
}

TEST(WorkspaceSymbolQuery, LocalisationStopsAfter1001RecordsAndLaterSourcesStillCount) {
  IndexFixture f;
  // 1500 keys go well past the localisation limit, and the ideologies and the unit type come after
  // them in the walk. If the limit ended the whole walk, their counts would be 0.
  for (int i = 0; i < 1500; ++i) f.add(K::LocalisationKey, "LOC_" + std::to_string(i), "/m/l.yml");
  for (int i = 0; i < 3; ++i) f.add(K::Ideology, "loc_ideology_" + std::to_string(i), "/m/i.txt");
  f.add(K::UnitType, "loc_unit", "/m/u.txt");
  for (const char* query : {"loc", ""}) {
    std::size_t loc = 0, ideologies = 0, units = 0;
    for (const auto& c : collect_workspace_symbols(f.index(), query)) {
      loc += c.container == "Localisation";
      ideologies += c.container == "Ideology";
      units += c.container == "Unit Type (unknown)";
    }
    EXPECT_EQ(loc, MAX_LOC_SYMBOL_RESULTS) << query;
    EXPECT_EQ(ideologies, 3u) << query;
    EXPECT_EQ(units, 1u) << query;
  }
}

// Pieces of the walk run in any order, or at once, give the very answer of
// the walk in one go, the localisation cut included.
TEST(WorkspaceSymbolQuery, PiecesRunInAnyOrderGiveTheSameAnswer) {
  IndexFixture f;
  // More keys than the localisation limit, so the cut falls inside the walk and the pieces have to
  // reproduce it whatever order they run in.
  for (int i = 0; i < 1500; ++i) f.add(K::LocalisationKey, "LOC_" + std::to_string(i), "/m/l.yml");
  for (int i = 0; i < 300; ++i) {
    f.add(K::Sprite, "GFX_loc_" + std::to_string(i), "/m/s.gfx", on_line(i, 0, 3));
    f.add(K::Idea, "loc_idea_" + std::to_string(i), "/m/i.txt");
  }
  // A runner receives the pieces of the walk as functions and must have run all of them by the
  // time it returns, since the answer is needed right after.
  const std::vector<std::pair<const char*, SymbolWalkRunner>> runners = {
      {"backwards",
       [](std::span<const std::function<void()>> walks) {
         for (auto it = walks.rbegin(); it != walks.rend(); ++it) (*it)();
       }},
      {"threads",
       [](std::span<const std::function<void()>> walks) {
         // The vector is destroyed at the end of the lambda and each jthread joins in its
         // destructor, so the runner returns only when the walks are done.
         std::vector<std::jthread> threads;
         for (const auto& walk : walks) threads.emplace_back(walk);
       }},
  };
  for (const char* query : {"", "loc", "LOC_1", "zzz"}) {
    const auto whole = collect_workspace_symbols(f.index(), query);
    for (const auto& [what, run] : runners) {
      const auto pieces = collect_workspace_symbols(f.index(), query, {}, run);
      // Names, kinds, containers and their order are compared here; files and ranges aren't.
      EXPECT_EQ(rows_of(pieces), rows_of(whole)) << what << " " << query;
    }
  }
}

TEST(WorkspaceSymbolQuery, QuotedContainersEscape) {
  // The string with a null byte is given its length of 8, since a plain literal would end at the
  // null. Control characters without a short escape, and the zero-width space, become lower-case
  // hexadecimal in braces without padding, so byte 1 gives 1 and not 01. The accented letter stays
  // as it is.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"country_event", "\"country_event\""},
      {"", "\"\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {std::string("t\tr\rn\nz\0", 8), "\"t\\tr\\rn\\nz\\0\""},
      {"\x01\x7F", "\"\\u{1}\\u{7f}\""},
      {"\xC3\xA9 x", "\"\xC3\xA9 x\""},
      {"a\xE2\x80\x8B" "b", "\"a\\u{200b}b\""},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(quote_container(text), quoted) << text;
}

// Holds a temporary tree per test, as googletest builds a new fixture object for each one. Index
// records have to use paths made by key, so that they lead to the files written into the tree.
class WorkspaceSymbolLocations : public ::testing::Test {
 protected:
  TempTree tree;
  std::string key(std::string_view relative) { return tree.key() + "/" + std::string(relative); }
};

TEST_F(WorkspaceSymbolLocations, LayerRangesConvertWithTheFileOnDisk) {
  tree.write("wide.txt", "\xF0\x9F\x98\x80 x = 1\nfoo = 2\n");
  tree.write("bom.txt", "\xEF\xBB\xBF" "ab = 1\n");
  tree.write("cr.txt", "a\rbc = 1\n");
  tree.write("with space.txt", "k = 1\n");
  IndexFixture f;
  // The ranges given here are byte columns of index lines. In wide.txt the four-byte emoji and a
  // space put x at byte 5, which becomes UTF-16 column 3.
  f.add(K::ScriptedTrigger, "t_wide", key("wide.txt"), on_line(0, 5, 6))
      .add(K::ScriptedTrigger, "t_wide_second", key("wide.txt"), on_line(1, 0, 3))
      .add(K::ScriptedTrigger, "t_bom", key("bom.txt"), on_line(0, 0, 2))
      .add(K::ScriptedTrigger, "t_cr", key("cr.txt"), on_line(0, 2, 4))
      .add(K::ScriptedTrigger, "t_space", key("with space.txt"), on_line(0, 0, 1))
      .add(K::ScriptedTrigger, "t_gone_first", key("gone.txt"), on_line(0, 4, 9))
      .add(K::ScriptedTrigger, "t_gone_later", key("gone.txt"), on_line(2, 4, 9));
  struct Case {
    const char* name;
    std::string uri;
    Range range;
  };
  const std::string base = "file://" + tree.key();
  const std::vector<Case> cases = {
      {"t_wide", base + "/wide.txt", {{0, 3}, {0, 4}}},
      {"t_wide_second", base + "/wide.txt", {{1, 0}, {1, 3}}},
      {"t_bom", base + "/bom.txt", {{0, 0}, {0, 2}}},
      {"t_cr", base + "/cr.txt", {{1, 0}, {1, 2}}},
      {"t_space", base + "/with%20space.txt", {{0, 0}, {0, 1}}},
      {"t_gone_first", base + "/gone.txt", {{0, 0}, {0, 0}}},
      {"t_gone_later", base + "/gone.txt", {{2, 4}, {2, 9}}},
  };
  const auto found = query_workspace_symbols("t_", f.index());
  ASSERT_EQ(found.size(), cases.size());
  for (const auto& c : cases) {
    const auto it = std::find_if(found.begin(), found.end(), [&](const auto& s) { return s.name == c.name; });
    ASSERT_NE(it, found.end()) << c.name;
    EXPECT_EQ(it->location.uri, c.uri) << c.name;
    EXPECT_EQ(it->location.range, c.range) << c.name;
  }
}

TEST_F(WorkspaceSymbolLocations, EachFileIsListedOnceAndFilelessRecordsAreLeftOut) {
  IndexFixture f;
  f.add(K::Idea, "a1", key("ideas.txt"))
      .add(K::Idea, "a2", key("ideas.txt"))
      .add(K::Sprite, "a3", key("sprites.gfx"))
      .add(K::LeaderAbility, "a4", "");
  // The railway has a file but is located by its stored line alone, so its file isn't among those
  // to index.
  publish_railways(f.index(), {RailwayRecord{{}, SharedStr(key("railways.txt")), 1, 0}});
  const auto candidates = collect_workspace_symbols(f.index(), "");
  EXPECT_EQ(files_to_index(candidates), (std::vector<std::string>{key("ideas.txt"), key("sprites.gfx")}));
  // The cache is empty, yet the records that have a file are still located; a4, whose path is
  // empty, is dropped.
  const auto located = locate_workspace_symbols(candidates, LineIndexCache{});
  std::vector<std::string> names;
  for (const auto& s : located) names.push_back(s.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Railway (Lvl 1)", "a1", "a2", "a3"}));
}

// The answer written as text is, byte for byte, the dump of the located
// records: escapes, invalid UTF-8, wide columns, line locations, missing files.
TEST_F(WorkspaceSymbolLocations, JsonTextIsTheDumpOfTheLocatedRecords) {
  tree.write("wide.txt", "\xF0\x9F\x98\x80 x = 1\nfoo = 2\n");
  tree.write("a \"b\".txt", "k = 1\n");
  IndexFixture f;
  // The names cover what a JSON writer has to escape or replace: quotes, a backslash, a tab, a
  // control character, and the bytes FF and C3, which aren't valid UTF-8 here.
  f.add(K::ScriptedTrigger, "t_wide", key("wide.txt"), on_line(0, 5, 6))
      .add(K::ScriptedTrigger, "t_quote\"back\\slash\ttab\x01", key("a \"b\".txt"), on_line(0, 0, 1))
      .add(K::ScriptedEffect, "t_bad\xFF\xC3", key("wide.txt"), on_line(1, 0, 3))
      .add(K::Idea, "t_idea", key("gone.txt"), on_line(2, 4, 9))
      .add(K::LeaderAbility, "t_built_in", "");
  publish_railways(f.index(), {RailwayRecord{{}, SharedStr(key("railways.txt")), 3, 7}});
  for (const char* query : {"", "t_", "zzz"}) {
    const auto candidates = collect_workspace_symbols(f.index(), query);
    LineIndexCache lines;
    // Filled before either answer is made and shared by both, so the two work from the same line
    // indexes.
    for (const std::string& file : files_to_index(candidates)) cached_line_index(lines, file);
    Json dumped = Json::array();
    for (auto& symbol : locate_workspace_symbols(candidates, lines)) dumped.push_back(std::move(symbol));
    EXPECT_EQ(workspace_symbols_json(candidates, lines), dump_json(dumped)) << query;
  }
}

TEST_F(WorkspaceSymbolLocations, StoreKeepsAnIndexUntilItsFileChanges) {
  const std::string path = key("f.txt");
  tree.write("f.txt", "\xC3\xA9" "ab x\n");
  LineIndexStore store;
  // Byte 5 is the x in both contents this file is given. After the two-byte accented letter it is
  // column 4, after plain ASCII column 5, so the result shows which content an index was built
  // from.
  const auto column = [](const LineIndex& lines) { return lines.to_lsp_range(LineColRange{0, 5, 0, 6}).start.character; };
  const auto first = store.get(path);
  EXPECT_EQ(column(*first), 4u);
  EXPECT_EQ(store.get(path), first);  // unchanged: the same index
  EXPECT_EQ(store.size(), 1u);

  // Rewritten with the same size and an older time: still read again.
  tree.write("f.txt", "abcd x\n");
  // Both contents are 7 bytes long, so the size can't reveal the change, and a check for a newer
  // time alone would miss it too.
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::hours(1));
  const auto second = store.get(path);
  EXPECT_NE(second, first);
  EXPECT_EQ(column(*second), 5u);

  // Gone: the empty text's index, nothing kept for it.
  std::filesystem::remove(path);
  EXPECT_EQ(column(*store.get(path)), 0u);
  EXPECT_EQ(column(*store.get(key("never.txt"))), 0u);
  // Still the one entry from before the removal, so neither missing path added any.
  EXPECT_EQ(store.size(), 1u);

  // Past its budget the store keeps nothing, and still answers.
  LineIndexStore tiny(0);
  tree.write("g.txt", "\xC3\xA9" "ab x\n");
  EXPECT_EQ(column(*tiny.get(key("g.txt"))), 4u);
  EXPECT_EQ(tiny.size(), 0u);
  EXPECT_EQ(tiny.bytes(), 0u);
}

TEST(WorkspaceSymbolUri, PathsBecomeFileUris) {
  // An unencoded # would begin the fragment of the URI and cut the file name short.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/a/b.txt", "file:///a/b.txt"},
      {"/a/b c#.txt", "file:///a/b%20c%23.txt"},
  };
  for (const auto& [path, uri] : cases) EXPECT_EQ(symbol_location_uri(path), uri) << path;
  // A relative path is completed to an absolute one whose middle depends on where the test runs,
  // so only the two ends are checked.
  const auto relative = symbol_location_uri("rel/x.txt");
  ASSERT_TRUE(relative);
  EXPECT_TRUE(relative->starts_with("file:///") && relative->ends_with("/rel/x.txt")) << *relative;
}

}  // namespace
}  // namespace qmk::test
