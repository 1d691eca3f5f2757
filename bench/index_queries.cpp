// The two whole-index passes run after a scan: the rebuild of the reverse
// file maps and the refresh of the derived tables, on an index of 200,000
// names spread over every name-keyed kind map. Both spread their work over
// the thread pool; the CPU column of those two is the whole process's.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "data/known_keys.h"
#include "index/derived_tables.h"
#include "index/layer_fields.h"
#include "index/reverse_file_maps.h"
#include "index/symbol_index.h"

namespace qmk {
namespace {

constexpr std::size_t kNames = 200'000;
constexpr std::size_t kMaps = 45;  // every name-keyed kind map, filled below
// The division rounds down: 200,000 / 45 is 4,444 names a map, 199,980 in all. The number of maps
// is written by hand, so a `fill` call added to or taken from build_index needs the same change
// there.
constexpr std::size_t kPerMap = kNames / kMaps;
constexpr std::size_t kNamesPerFile = 50;

// Names of one map, a file per 50 names; every tenth name is overridden by a
// workspace file, as a mod does.
template <class R>
void fill(KindMap<R>& map, std::string_view prefix) {
  // Both are set on the first pass, since 0 is a multiple of 50, and are then shared by the names
  // up to the next file. The 4,444 names of a map make 89 files, the last with 44 names.
  SharedStr game_file, mod_file;
  for (std::size_t i = 0; i < kPerMap; ++i) {
    if (i % kNamesPerFile == 0) {
      const std::string stem = std::string(prefix) + "/file_" + std::to_string(i / kNamesPerFile) + ".txt";
      game_file = SharedStr("C:/Games/HOI4/" + stem);
      mod_file = SharedStr("C:/Users/me/mod/" + stem);
    }
    const std::string name = std::string(prefix) + "_name_" + std::to_string(i);
    const LineColRange range{static_cast<std::uint32_t>(i % 1000), 0, static_cast<std::uint32_t>(i % 1000 + 3), 1};
    LayeredValue<R> value(make_layer<R>(name, game_file, range));
    // The workspace layer is pushed after the game layer and under the same name. Each workspace
    // file gets at most five overrides, for example names 0, 10, 20, 30 and 40 in the first.
    if (i % 10 == 0) value.push_layer(make_layer<R>(name, mod_file, range));
    map.insert(SharedStr(name), std::move(value));
  }
}

// The overload for maps that keep a list of places for a name: each name gets two records in the
// same file, at different ranges. There is no game layer here.
template <class R>
void fill(OccurrenceMap<R>& map, std::string_view prefix) {
  SharedStr file;
  for (std::size_t i = 0; i < kPerMap; ++i) {
    if (i % kNamesPerFile == 0)
      file =
          SharedStr("C:/Users/me/mod/" + std::string(prefix) + "/file_" + std::to_string(i / kNamesPerFile) + ".txt");
    const std::string name = std::string(prefix) + "_name_" + std::to_string(i);
    map.insert(SharedStr(name), {make_layer<R>(name, file, {}), make_layer<R>(name, file, {1, 0, 1, 4})});
  }
}

// The prefix goes into both the names and the paths, so it has to differ from map to map to keep
// them apart, as in "ideas_name_7" in "ideas/file_0.txt". It need not match the member's name.
std::shared_ptr<SymbolIndex> build_index() {
  auto ix = std::make_shared<SymbolIndex>();
  fill(ix->unit_types, "unit_types");
  fill(ix->localisation_keys, "localisation");
  fill(ix->scripted_triggers, "scripted_triggers");
  fill(ix->scripted_effects, "scripted_effects");
  fill(ix->ideologies, "ideologies");
  fill(ix->sub_ideologies, "sub_ideologies");
  fill(ix->traits, "traits");
  fill(ix->sprites, "sprites");
  fill(ix->ideas, "ideas");
  fill(ix->characters, "characters");
  fill(ix->variable_occurrences, "variables");
  fill(ix->event_targets, "event_targets");
  fill(ix->custom_modifiers, "custom_modifiers");
  fill(ix->decisions, "decisions");
  fill(ix->events, "events");
  fill(ix->national_focuses, "national_focus");
  fill(ix->music_assets, "music_assets");
  fill(ix->music_stations, "music_stations");
  fill(ix->songs, "songs");
  fill(ix->sounds, "sounds");
  fill(ix->sound_effects, "sound_effects");
  fill(ix->sound_falloffs, "sound_falloffs");
  fill(ix->sound_categories, "sound_categories");
  fill(ix->buildings, "buildings");
  fill(ix->resources, "resources");
  fill(ix->state_categories, "state_categories");
  fill(ix->achievements, "achievements");
  fill(ix->leader_abilities, "leader_abilities");
  fill(ix->ace_modifiers, "ace_modifiers");
  fill(ix->ai_strategy_plans, "ai_strategy_plans");
  fill(ix->ai_areas, "ai_areas");
  fill(ix->continents, "continents");
  fill(ix->portraits, "portraits");
  fill(ix->scripted_localisation, "scripted_localisation");
  fill(ix->adjacency_rules, "adjacency_rules");
  fill(ix->terrain, "terrain");
  fill(ix->balance_of_power, "balance_of_power");
  fill(ix->text_colours, "text_colours");
  fill(ix->country_tags, "country_tags");
  fill(ix->country_tag_aliases, "country_tag_aliases");
  fill(ix->technologies, "technologies");
  fill(ix->technology_categories, "technology_categories");
  fill(ix->division_templates, "division_templates");
  fill(ix->fleets, "fleets");
  fill(ix->event_namespaces, "event_namespaces");
  return ix;
}

// Built on the first call and then shared by all the benchmarks below. Each of them asks for it
// before its timed loop, so the building is not measured.
const std::shared_ptr<SymbolIndex>& index() {
  static const std::shared_ptr<SymbolIndex> ix = build_index();
  return ix;
}

void BM_RebuildFileIndex(benchmark::State& state) {
  SymbolIndex& ix = *index();
  // Every iteration works on the same index, so from the second one on the pass meets the reverse
  // maps that the one before it left behind.
  for (auto _ : state) rebuild_file_index(ix);
  state.counters["files"] = static_cast<double>(ix.ideas_by_file.size());
}
BENCHMARK(BM_RebuildFileIndex)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_RefreshDerivedTables(benchmark::State& state) {
  const SymbolIndex& ix = *index();
  // The built-in keys are made once outside the loop, so the time covers the refresh alone.
  const KnownKeys statics = build_known_keys();
  // The cells outlive the loop: each iteration publishes into the same three, and the counters
  // below read the tables of the last one.
  SnapshotCell<KindTable> kind_table;
  SnapshotCell<SymbolCompletionList> name_index;
  SnapshotCell<KnownKeys> known_keys;
  for (auto _ : state) refresh_derived_tables(ix, statics, DerivedTableCells{kind_table, name_index, known_keys});
  state.counters["kinds"] = static_cast<double>(kind_table.load()->size());
  state.counters["items"] = static_cast<double>(name_index.load()->size());
}
BENCHMARK(BM_RefreshDerivedTables)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_BuildKindTable(benchmark::State& state) {
  const SymbolIndex& ix = *index();
  // The table is a temporary that is destroyed within the iteration, so the time includes freeing
  // it. The same holds for the completion list in the next benchmark.
  for (auto _ : state) benchmark::DoNotOptimize(build_kind_table(ix));
}
BENCHMARK(BM_BuildKindTable)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildSymbolCompletions(benchmark::State& state) {
  const SymbolIndex& ix = *index();
  for (auto _ : state) benchmark::DoNotOptimize(build_symbol_completions(ix));
}
BENCHMARK(BM_BuildSymbolCompletions)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qmk

BENCHMARK_MAIN();
