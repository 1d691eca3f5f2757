/*
 * Tests the symbol index as a whole: its empty state, published snapshots, string interning, names
 * that are either tags or variables, the numeric codes of kinds, and the graphs of event calls and
 * technology links. Definitions live in maps as layered values, one layer per defining file, and
 * the graphs are derived from the current layer of each name. Graph edges do not follow the maps
 * by themselves: after a change to the layers, a rebuild or a sync with the affected names has to
 * run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "index/index_kind.h"
#include "index/reference_graph.h"
#include "index/scan_roots.h"
#include "index/symbol_index.h"

namespace qmk {
namespace {

TEST(SymbolIndexTest, FreshIndexIsEmpty) {
  SymbolIndex index;
  // An unknown name gives an empty answer or a zero count and is not an error.
  EXPECT_FALSE(index.events.current("x").has_value());
  EXPECT_EQ(index.events.layer_count("x"), 0u);
  EXPECT_EQ(index.localisation_keys.size(), 0u);
  EXPECT_FALSE(index.provinces.get(1u).has_value());
  EXPECT_TRUE(index.event_calls.incoming("x").empty());
  // Snapshots can be dereferenced before anything has been published.
  EXPECT_TRUE(index.defines_snapshot.load()->empty());
  EXPECT_TRUE(index.map_object_snapshots.supply_nodes.load()->empty());
  EXPECT_TRUE(index.map_object_snapshots.adjacencies.load()->empty());
  EXPECT_EQ(index.known_files.size(), 0u);
  EXPECT_EQ(index.events.shard_count(), map_shard_count());
}

TEST(SymbolIndexTest, PublishKeepsOldSnapshotForItsReaders) {
  SymbolIndex index;
  publish_defines(index, DefinesTable{{"NGame.A", 1.0}});
  auto held = index.defines_snapshot.load();
  // Publishing swaps in a whole new table, so held goes on reading the old one.
  publish_defines(index, DefinesTable{{"NGame.A", 2.0}});
  EXPECT_EQ(held->at("NGame.A"), 1.0);
  EXPECT_EQ(index.defines_snapshot.load()->at("NGame.A"), 2.0);
  publish_railways(index, {RailwayRecord{{1, 2}, SharedStr("/m/map/railways.txt"), 1, 0}});
  EXPECT_EQ(index.map_object_snapshots.railways.load()->size(), 1u);
}

TEST(SymbolIndexTest, InternerPurgeKeepsStringsInUse) {
  SymbolIndex index;
  SharedStr key = index.intern_str("/m/events/a.txt");
  // The map now holds the interned string as well, so it counts as in use.
  index.events_by_file.insert(key, {SharedStr("a.1")});
  // The result is discarded, which leaves the interner as the sole holder; this is the one string
  // the purge drops.
  index.intern_str("/m/events/gone.txt");
  EXPECT_EQ(index.purge_interner(), 1u);
  EXPECT_TRUE(index.intern_str("/m/events/a.txt").same_buffer(key));
}

// A name spelled as a tag is a variable where no country tag or tag alias
// of that name exists, decided when the map is read: a tag added or removed
// later turns the recorded name into a scope or back.
TEST(VariableMapTest, ASpellingOfATagIsAVariableOnlyWhereNoSuchTagExists) {
  SymbolIndex index;
  const SharedStr file("/mod/common/a.txt");
  // Each name gets one recorded occurrence, so a name reported as unknown below is being hidden by
  // a tag and is not absent.
  for (const char* name : {"GDP", "GER", "VIC", "global.GDP", "global.GER", "Ger"})
    index.variable_occurrences.insert(SharedStr(name), {VariableRecord{file, {}, VariableRole::Operation}});
  index.country_tags.insert(SharedStr("GER"), LayeredValue<CountryTagRecord>(CountryTagRecord{"GER", "", file, {}}));
  index.country_tag_aliases.insert(SharedStr("VIC"), LayeredValue<DefinitionRecord>(DefinitionRecord{"VIC", file, {}}));
  struct Row {
    const char* name;
    bool known;
  };
  // The part after "global." is checked too, so global.GER counts as the tag GER. An alias such as
  // VIC hides a name just as a tag does, and case matters: Ger stays a variable.
  for (const Row row : {Row{"GDP", true}, Row{"GER", false}, Row{"VIC", false}, Row{"global.GDP", true},
                        Row{"global.GER", false}, Row{"Ger", true}}) {
    const VariableMap& map = index.variable_occurrences;
    EXPECT_EQ(map.knows(row.name), row.known) << row.name;
    EXPECT_EQ(map.has_role(row.name, VariableRole::Operation), row.known) << row.name;
    EXPECT_EQ(map.known_occurrences(row.name).size(), row.known ? 1u : 0u) << row.name;
    EXPECT_EQ(map.names_tag(row.name), !row.known) << row.name;
  }
  // Only the tag map changes here; the recorded occurrence comes back into view without being
  // inserted again.
  index.country_tags.remove(SharedStr("GER"));
  EXPECT_TRUE(index.variable_occurrences.knows("GER"));
}

// Pins the number of each listed kind, so that reordering or inserting enumerators can't shift
// them unnoticed. Codes 35 to 40 are a gap that must map to no kind, and 54 lies past the last.
TEST(IndexKindTest, Codes) {
  EXPECT_EQ(index_kind_code(IndexKind::ScriptedTrigger), 0);
  EXPECT_EQ(index_kind_code(IndexKind::State), 34);
  EXPECT_EQ(index_kind_code(IndexKind::LocalisationKey), 41);
  EXPECT_EQ(index_kind_code(IndexKind::CountryTag), 43);
  EXPECT_EQ(index_kind_code(IndexKind::DecisionCategory), 46);
  EXPECT_EQ(index_kind_code(IndexKind::TechnologyCategory), 53);
  // The cast makes a failure print a number, since a std::uint8_t would be streamed as a
  // character.
  for (std::uint8_t code = 35; code <= 40; ++code) EXPECT_FALSE(index_kind_from_code(code)) << int(code);
  EXPECT_FALSE(index_kind_from_code(54));
  EXPECT_EQ(index_kind_from_code(52), IndexKind::Technology);
}

EventRecord event(std::string name, std::vector<std::string> fires, std::string_view file) {
  return EventRecord{std::move(name), "country_event", std::move(fires), SharedStr(file), {}};
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}
using Names = std::vector<std::string>;

// Removes `file`'s layers from `name`, dropping the entry when none is left.
void remove_file_layers(KindMap<EventRecord>& map, std::string_view name, std::string_view file) {
  // One guard covers the search, the removal and the erase, so no other thread can meet the entry
  // while it has no layers.
  auto guard = map.lock_key(name);
  if (auto* value = guard.find(name))
    if (!value->remove_layers([&](const EventRecord& r) { return is_same_file(r.file, file); })) guard.erase(name);
}

void add_file_layer(KindMap<EventRecord>& map, EventRecord rec) {
  // File and name are copied first, because rec is moved from in the calls below.
  const std::string file(rec.file.view());
  const SharedStr name(rec.name);
  auto guard = map.lock_key(name);
  if (auto* value = guard.find(name))
    insert_layer_in_root_order(*value, std::move(rec), file);
  else
    guard.try_emplace(name, LayeredValue<EventRecord>(std::move(rec)));
}

TEST(EventGraph, RebuildUsesCurrentLayersOnly) {
  SymbolIndex index;
  // The duplicate call and the call to itself are there to be filtered out: of three names only
  // a.2 becomes an edge.
  index.events.insert(SharedStr("a.1"), LayeredValue(event("a.1", {"a.2", "a.1", "a.2"}, "/g/events/a.txt")));
  LayeredValue<EventRecord> overridden(event("b.1", {"old.1"}, "/g/events/b.txt"));
  // Pushed on top, so new.1 counts and old.1 must not show up in the graph.
  overridden.push_layer(event("b.1", {"new.1"}, "/w/events/b.txt"));
  index.events.insert(SharedStr("b.1"), std::move(overridden));
  index.event_calls.add_edge("stale", "a.1");

  rebuild_event_call_graph(index.event_calls, index.events);
  EXPECT_EQ(index.event_calls.outgoing("a.1"), Names{"a.2"}) << "self edge dropped, duplicates once";
  EXPECT_EQ(index.event_calls.outgoing("b.1"), Names{"new.1"});
  EXPECT_TRUE(index.event_calls.incoming("old.1").empty());
  EXPECT_TRUE(index.event_calls.outgoing("stale").empty()) << "rebuild starts over";
}

TEST(TechnologyGraph, RebuildFollowsLeadsTo) {
  SymbolIndex index;
  TechnologyRecord t;
  t.name = "infantry_weapons";
  // The path also contains the technology's own name, which must not become an edge to itself.
  t.path = {"infantry_weapons1", "infantry_weapons"};
  t.file = SharedStr("/g/common/technologies/infantry.txt");
  index.technologies.insert(SharedStr(t.name), LayeredValue(t));
  rebuild_technology_graph(index.technology_links, index.technologies);
  EXPECT_EQ(index.technology_links.incoming("infantry_weapons1"), Names{"infantry_weapons"});
  EXPECT_TRUE(index.technology_links.incoming("infantry_weapons").empty());
}

// Scan roots are set for the whole process, so the destructor clears them even when a failed
// ASSERT leaves the test early.
class RootsScope {
 public:
  RootsScope() { set_scan_roots({"/g", "/w"}); }
  ~RootsScope() { set_scan_roots({}); }
};

TEST(EventGraph, PerFileUpdateChangesOnlyNamesCurrentInThatFile) {
  // Must come before the first layer is added, since the roots decide the order of layers: /g
  // below /w.
  RootsScope roots;
  SymbolIndex index;
  // x.1 is defined by the game and overridden by the workspace; y.1 by the game alone.
  add_file_layer(index.events, event("x.1", {"g.target"}, "/g/events/x.txt"));
  add_file_layer(index.events, event("x.1", {"w.target"}, "/w/events/x.txt"));
  add_file_layer(index.events, event("y.1", {"x.1"}, "/g/events/x.txt"));
  rebuild_event_call_graph(index.event_calls, index.events);
  ASSERT_EQ(index.event_calls.outgoing("x.1"), Names{"w.target"});

  // The game file is re-indexed with new calls: its layer of x.1 stays below
  // the workspace's, so only y.1's edges change.
  const std::string game = "/g/events/x.txt";
  const Names names = {"x.1", "y.1"};
  // The file's old layers go first; otherwise adding the new ones would leave two layers from the
  // same file.
  for (const auto& n : names) remove_file_layers(index.events, n, game);
  // The workspace layer is already in place, so a plain append would wrongly make g.other current.
  add_file_layer(index.events, event("x.1", {"g.other"}, game));
  add_file_layer(index.events, event("y.1", {"z.1"}, game));
  // Runs after the layers are final, because the edges are taken from whatever layer is current
  // now.
  sync_event_call_edges(index.event_calls, index.events, names);
  EXPECT_EQ(index.event_calls.outgoing("x.1"), Names{"w.target"});
  EXPECT_TRUE(index.event_calls.incoming("g.other").empty());
  EXPECT_EQ(index.event_calls.outgoing("y.1"), Names{"z.1"});
  // The old call from y.1 to x.1 went away when y.1 switched to z.1.
  EXPECT_TRUE(index.event_calls.incoming("x.1").empty());

  // The workspace file is purged: x.1 falls back to the game's definition.
  const std::string ws = "/w/events/x.txt";
  remove_file_layers(index.events, "x.1", ws);
  // Naming x.1 alone is enough, as no other name had a layer in this file.
  sync_event_call_edges(index.event_calls, index.events, Names{"x.1"});
  EXPECT_EQ(index.event_calls.outgoing("x.1"), Names{"g.other"});
  EXPECT_TRUE(index.event_calls.incoming("w.target").empty());

  // The game file is purged too: x.1 and y.1 are gone, a caller elsewhere keeps its edge.
  index.event_calls.add_edge("caller.1", "y.1");
  for (const auto& n : names) remove_file_layers(index.events, n, game);
  // Neither name has an entry any more; the sync must take that as having no calls and clear their
  // outgoing edges.
  sync_event_call_edges(index.event_calls, index.events, names);
  EXPECT_TRUE(index.event_calls.outgoing("x.1").empty());
  EXPECT_TRUE(index.event_calls.outgoing("y.1").empty());
  EXPECT_EQ(index.event_calls.incoming("y.1"), Names{"caller.1"});
}

}  // namespace
}  // namespace qmk
