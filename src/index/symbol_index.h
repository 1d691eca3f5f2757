#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "index/kind_map.h"
#include "index/path_interner.h"
#include "index/records.h"
#include "index/reference_graph.h"
#include "index/script_words.h"
#include "utils/shared_str.h"
#include "index/sharded_map.h"
#include "index/snapshot_cell.h"
#include "index/variable_map.h"
#include "parser/defines_parser.h"
#include "parser/loc_parser.h"

namespace qmk {

// File key -> the names a file defines in one kind.
using ReverseFileMap = ShardedMap<SharedStr, std::vector<SharedStr>>;
// File key -> the strategic-region ids a file defines.
using RegionFileMap = ShardedMap<SharedStr, std::vector<std::uint32_t>>;
// (language, localisation key) pairs.
using LocKeyPairSet = ShardedSet<std::pair<SharedStr, SharedStr>>;
// (language, localisation key) pairs as one immutable table; looked up with
// owned, shared or borrowed texts.
using LocKeyPairTable = absl::flat_hash_set<std::pair<SharedStr, SharedStr>, SeededHash, KeyFormEq>;

// The language of one localisation file and the keys it defines.
struct LocFileKeys {
  SharedStr language;
  std::vector<SharedStr> keys;
};

// How many files define each (language, key) pair, and the pairs that more
// than one does: taken from the recorded files at the first localisation
// update after a scan, then moved by each update, so an update costs the
// size of its file. Only the localisation updates touch it, under its lock.
struct LocKeyCounts {
  std::mutex mutex;
  bool counted = false;
  absl::flat_hash_map<std::pair<SharedStr, SharedStr>, std::uint32_t, SeededHash, KeyFormEq> files;
  LocKeyPairTable duplicates;
};

// The six map-object lists, each replaced whole by the full scan.
struct MapObjectSnapshots {
  SnapshotCell<std::vector<SupplyNodeRecord>> supply_nodes;
  SnapshotCell<std::vector<RailwayRecord>> railways;
  SnapshotCell<std::vector<MapBuildingRecord>> map_buildings;
  SnapshotCell<std::vector<UnitStackRecord>> unit_stacks;
  SnapshotCell<std::vector<WeatherPositionRecord>> weather_positions;
  SnapshotCell<std::vector<AdjacencyRecord>> adjacencies;
};

// Everything the scanned files define. One instance lives for the whole
// process behind a shared handle; maps lock one shard per operation, and
// whole tables are swapped in snapshot cells.
struct SymbolIndex {
  SymbolIndex() = default;
  SymbolIndex(const SymbolIndex&) = delete;
  SymbolIndex& operator=(const SymbolIndex&) = delete;

  // The shared string of a path text, shared by every reverse file map.
  SharedStr intern_str(std::string_view text) { return path_interner.intern(text); }
  // Drops interned paths that nothing else holds any more.
  std::size_t purge_interner() { return path_interner.purge(); }

  PathInterner path_interner;
  KindMap<UnitTypeRecord> unit_types;
  KindMap<LocEntry> localisation_keys;
  KindMap<ScriptedDefinitionRecord> scripted_triggers;
  KindMap<ScriptedDefinitionRecord> scripted_effects;
  KindMap<IdeologyRecord> ideologies;
  KindMap<SubIdeologyRecord> sub_ideologies;
  KindMap<TraitRecord> traits;
  KindMap<SpriteRecord> sprites;
  KindMap<IdeaRecord> ideas;
  KindMap<CharacterRecord> characters;
  // Reads the two tag maps below through references, only when asked: never
  // while it is built or destroyed.
  VariableMap variable_occurrences{country_tags, country_tag_aliases};
  ReverseFileMap variables_by_file;
  OccurrenceMap<EventTargetRecord> event_targets;
  ReverseFileMap event_targets_by_file;
  // Set once the two reverse maps above list every file with occurrences
  // (they are rebuilt after a full scan and kept by every update since); a
  // file without an entry then has none. Cleared while a scan stores the
  // occurrence maps anew: updates then sweep the whole map for a file.
  std::atomic<bool> occurrence_files_listed{false};
  // The words of each file the variables and event targets come from.
  ScriptWordMap script_words;
  // The key words (loc_key_words) of each localisation file of another
  // language than English at its place, which the index keeps no entry of.
  ScriptWordMap loc_text_key_words;
  ShardedMap<std::uint32_t, ProvinceRecord> provinces;
  KindMap<DefinitionRecord> custom_modifiers;
  KindMap<DecisionRecord> decisions;
  ShardedSet<SharedStr> decision_categories;
  ReverseFileMap decision_categories_by_file;
  ShardedMap<SharedStr, std::string> modifier_mappings;
  ShardedMap<SharedStr, std::string> modifier_formats;
  KindMap<EventRecord> events;
  ReferenceGraph event_calls;
  ReferenceGraph technology_links;
  KindMap<FocusRecord> national_focuses;
  KindMap<MusicAssetRecord> music_assets;
  KindMap<DefinitionRecord> music_stations;
  KindMap<DefinitionRecord> songs;
  KindMap<SoundRecord> sounds;
  KindMap<SoundEffectRecord> sound_effects;
  KindMap<DefinitionRecord> sound_falloffs;
  KindMap<SoundCategoryRecord> sound_categories;
  KindMap<BuildingRecord> buildings;
  KindMap<ResourceRecord> resources;
  KindMap<StateCategoryRecord> state_categories;
  KindMap<AchievementRecord> achievements;
  KindMap<LeaderAbilityRecord> leader_abilities;
  KindMap<DefinitionRecord> ace_modifiers;
  KindMap<AiStrategyPlanRecord> ai_strategy_plans;
  KindMap<AiAreaRecord> ai_areas;
  KindMap<DefinitionRecord> continents;
  KindMap<PortraitRecord> portraits;
  KindMap<DefinitionRecord> scripted_localisation;
  KindMap<AdjacencyRuleRecord> adjacency_rules;
  // The region in force of each id, and every file's region of it (in
  // scan-root order, the one in force last), so removing one file's region
  // brings back the one a fresh scan would keep.
  ShardedMap<std::uint32_t, StrategicRegionRecord> strategic_regions;
  ShardedMap<std::uint32_t, LayeredValue<StrategicRegionRecord>> strategic_region_layers;
  KindMap<TerrainRecord> terrain;
  KindMap<BopRecord> balance_of_power;
  KindMap<TextColorRecord> text_colours;
  KindMap<CountryTagRecord> country_tags;
  KindMap<DefinitionRecord> country_tag_aliases;
  KindMap<DefinitionRecord> ignored_localisation_keys;  // localisation/ignored_loc_keys.txt
  KindMap<TechnologyRecord> technologies;
  KindMap<TechnologyTagRecord> technology_categories;
  ShardedMap<std::uint32_t, StateRecord> states;
  KindMap<DivisionTemplateRecord> division_templates;
  KindMap<FleetRecord> fleets;
  KindMap<DefinitionRecord> event_namespaces;

  ReverseFileMap event_namespaces_by_file;
  ReverseFileMap localisation_keys_by_file;
  ReverseFileMap unit_types_by_file;
  ReverseFileMap scripted_triggers_by_file;
  ReverseFileMap scripted_effects_by_file;
  ReverseFileMap ideologies_by_file;
  ReverseFileMap sub_ideologies_by_file;
  ReverseFileMap traits_by_file;
  ReverseFileMap sprites_by_file;
  ReverseFileMap ideas_by_file;
  ReverseFileMap characters_by_file;
  ReverseFileMap custom_modifiers_by_file;
  ReverseFileMap decisions_by_file;
  ReverseFileMap events_by_file;
  ReverseFileMap national_focuses_by_file;
  ReverseFileMap music_assets_by_file;
  ReverseFileMap music_stations_by_file;
  ReverseFileMap songs_by_file;
  ReverseFileMap sounds_by_file;
  ReverseFileMap sound_effects_by_file;
  ReverseFileMap sound_falloffs_by_file;
  ReverseFileMap sound_categories_by_file;
  ReverseFileMap buildings_by_file;
  ReverseFileMap resources_by_file;
  ReverseFileMap state_categories_by_file;
  ReverseFileMap achievements_by_file;
  ReverseFileMap leader_abilities_by_file;
  ReverseFileMap ace_modifiers_by_file;
  ReverseFileMap ai_strategy_plans_by_file;
  ReverseFileMap ai_areas_by_file;
  ReverseFileMap portraits_by_file;
  ReverseFileMap scripted_localisation_by_file;
  ReverseFileMap country_tags_by_file;
  RegionFileMap strategic_regions_by_file;
  ReverseFileMap terrain_by_file;
  ReverseFileMap balance_of_power_by_file;
  ReverseFileMap division_templates_by_file;
  ReverseFileMap fleets_by_file;
  ReverseFileMap text_colours_by_file;
  ReverseFileMap country_tag_aliases_by_file;
  ReverseFileMap ignored_localisation_keys_by_file;
  ReverseFileMap technologies_by_file;
  ReverseFileMap technology_categories_by_file;
  ReverseFileMap continents_by_file;
  ReverseFileMap adjacency_rules_by_file;

  // Pairs that more than one file defines: replaced whole, never edited in
  // place, so a validation never sees it half refilled.
  SnapshotCell<LocKeyPairTable> duplicate_loc_keys;
  // File key -> its language and keys; the duplicate counts start from it.
  ShardedMap<SharedStr, LocFileKeys> loc_file_keys;
  LocKeyCounts loc_key_counts;
  LocKeyPairSet duplicate_loc_key_exemptions;
  ShardedSet<SharedStr> known_files;
  ShardedSet<SharedStr> bad_bom_files;
  // Files purged because a later root's file at the same place hides them:
  // each is purged once, not again at every update of the file that hides it.
  // Indexing a file takes it out; a full scan empties the set.
  ShardedSet<SharedStr> hidden_files;

  SnapshotCell<DefinesTable> defines_snapshot;
  MapObjectSnapshots map_object_snapshots;
};

// Each swaps one new table into its snapshot cell; readers of the old one
// keep it until they let go.
void publish_defines(SymbolIndex& index, DefinesTable table);
void publish_supply_nodes(SymbolIndex& index, std::vector<SupplyNodeRecord> nodes);
void publish_railways(SymbolIndex& index, std::vector<RailwayRecord> railways);
void publish_map_buildings(SymbolIndex& index, std::vector<MapBuildingRecord> buildings);
void publish_unit_stacks(SymbolIndex& index, std::vector<UnitStackRecord> stacks);
void publish_weather_positions(SymbolIndex& index, std::vector<WeatherPositionRecord> positions);
void publish_adjacencies(SymbolIndex& index, std::vector<AdjacencyRecord> adjacencies);

}  // namespace qmk
