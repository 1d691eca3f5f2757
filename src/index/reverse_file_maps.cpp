#include "index/reverse_file_maps.h"

#include <absl/container/flat_hash_map.h>

#include <string>
#include <utility>
#include <vector>

#include "index/layer_fields.h"
#include "index/parallel_shards.h"
#include "index/scan_roots.h"

namespace qmk {
namespace {

// File keys of one step, interned once per distinct recorded path: records
// of one file usually share one path string.
class KeyMaker {
 public:
  explicit KeyMaker(SymbolIndex& index) : index_(index) {}

  const SharedStr& key_of(const SharedStr& file) {
    if (has_last_ && file.same_buffer(last_file_)) return last_key_;
    last_file_ = file;
    last_key_ = index_.intern_str(to_forward_slashes(file.view()));
    has_last_ = true;
    return last_key_;
  }

 private:
  SymbolIndex& index_;
  bool has_last_ = false;
  SharedStr last_file_;
  SharedStr last_key_;
};

// Names collected for each file key during one step, handed to the reverse
// map one file at a time.
template <class Name>
class FileLists {
 public:
  void add(const SharedStr& key, const Name& name) { lists_[key].push_back(name); }

  // Appends each file's names to what the map holds for it (a writer may have
  // stored a list meanwhile).
  void flush(ShardedMap<SharedStr, std::vector<Name>>& map) {
    for (auto& [key, names] : lists_) {
      auto guard = map.lock_key(key);
      auto [list, created] = guard.try_emplace(key);
      if (created)
        *list = std::move(names);
      else
        list->insert(list->end(), names.begin(), names.end());
    }
    lists_.clear();
  }

 private:
  absl::flat_hash_map<SharedStr, std::vector<Name>> lists_;
};

// Lists `name` once under the key of every file among `files`.
template <class Name, class Files>
void add_under_each_file(KeyMaker& keys, FileLists<Name>& lists, const Name& name, const Files& files) {
  if (files.size() == 1) {
    lists.add(keys.key_of(layer_file(files.front())), name);
    return;
  }
  std::vector<SharedStr> seen;
  for (const auto& layer : files) {
    const SharedStr& key = keys.key_of(layer_file(layer));
    bool listed = false;
    for (const auto& k : seen)
      if (k == key) listed = true;
    if (listed) continue;
    seen.push_back(key);
    lists.add(key, name);
  }
}

// Walks every shard of `map` on the thread pool; `visit(keys, lists, key,
// value)` records the entry's names, which each shard then appends to
// `reverse`. The reverse map is emptied first.
template <class Map, class Name, class Visit>
void rebuild_step(SymbolIndex& index, const Map& map, ShardedMap<SharedStr, std::vector<Name>>& reverse,
                  Visit&& visit) {
  reverse.clear();
  parallel_for_each_index(map.shard_count(), [&](std::size_t s) {
    KeyMaker keys(index);
    FileLists<Name> lists;
    for (const auto& [key, value] : map.copy_shard(s)) visit(keys, lists, key, value);
    lists.flush(reverse);
  });
}

// A layered kind: a name goes under the file of each of its layers, so a
// later update of any defining file finds its layers through its list.
template <class R>
void rebuild_layered(SymbolIndex& index, const KindMap<R>& map, ReverseFileMap& reverse) {
  rebuild_step(index, map, reverse,
               [](KeyMaker& keys, FileLists<SharedStr>& lists, const SharedStr& name, const LayeredValue<R>& value) {
                 if (value.len() == 0) fail_empty_layered_value();
                 add_under_each_file(keys, lists, name, value.layers());
               });
}

// Variables: every file with at least one occurrence lists the name once.
void rebuild_variables(SymbolIndex& index) {
  rebuild_step(index, index.variable_occurrences, index.variables_by_file,
               [](KeyMaker& keys, FileLists<SharedStr>& lists, const SharedStr& name,
                  const std::vector<DefinitionRecord>& occurrences) {
                 if (!occurrences.empty()) add_under_each_file(keys, lists, name, occurrences);
               });
}

// Strategic regions: the file of each region's record lists its id.
void rebuild_strategic_regions(SymbolIndex& index) {
  rebuild_step(index, index.strategic_regions, index.strategic_regions_by_file,
               [](KeyMaker& keys, FileLists<std::uint32_t>& lists, std::uint32_t id,
                  const StrategicRegionRecord& record) { lists.add(keys.key_of(record.file), id); });
}

}  // namespace

void rebuild_file_index(SymbolIndex& ix) {
  rebuild_layered(ix, ix.leader_abilities, ix.leader_abilities_by_file);
  rebuild_layered(ix, ix.ace_modifiers, ix.ace_modifiers_by_file);
  rebuild_layered(ix, ix.achievements, ix.achievements_by_file);
  rebuild_layered(ix, ix.ai_areas, ix.ai_areas_by_file);
  rebuild_layered(ix, ix.ai_strategy_plans, ix.ai_strategy_plans_by_file);
  rebuild_layered(ix, ix.buildings, ix.buildings_by_file);
  rebuild_layered(ix, ix.characters, ix.characters_by_file);
  rebuild_layered(ix, ix.national_focuses, ix.national_focuses_by_file);
  rebuild_layered(ix, ix.ideas, ix.ideas_by_file);
  rebuild_layered(ix, ix.portraits, ix.portraits_by_file);
  rebuild_layered(ix, ix.resources, ix.resources_by_file);
  rebuild_layered(ix, ix.sprites, ix.sprites_by_file);
  rebuild_layered(ix, ix.state_categories, ix.state_categories_by_file);
  rebuild_layered(ix, ix.terrain, ix.terrain_by_file);
  rebuild_layered(ix, ix.unit_types, ix.unit_types_by_file);
  rebuild_layered(ix, ix.technologies, ix.technologies_by_file);
  rebuild_layered(ix, ix.balance_of_power, ix.balance_of_power_by_file);
  rebuild_layered(ix, ix.decisions, ix.decisions_by_file);
  rebuild_layered(ix, ix.text_colours, ix.text_colours_by_file);
  rebuild_layered(ix, ix.localisation_keys, ix.localisation_keys_by_file);
  rebuild_layered(ix, ix.scripted_triggers, ix.scripted_triggers_by_file);
  rebuild_layered(ix, ix.scripted_effects, ix.scripted_effects_by_file);
  rebuild_layered(ix, ix.ideologies, ix.ideologies_by_file);
  rebuild_layered(ix, ix.sub_ideologies, ix.sub_ideologies_by_file);
  rebuild_layered(ix, ix.traits, ix.traits_by_file);
  rebuild_layered(ix, ix.scripted_localisation, ix.scripted_localisation_by_file);
  rebuild_layered(ix, ix.custom_modifiers, ix.custom_modifiers_by_file);
  rebuild_layered(ix, ix.events, ix.events_by_file);
  rebuild_layered(ix, ix.music_assets, ix.music_assets_by_file);
  rebuild_layered(ix, ix.music_stations, ix.music_stations_by_file);
  rebuild_layered(ix, ix.songs, ix.songs_by_file);
  rebuild_layered(ix, ix.sounds, ix.sounds_by_file);
  rebuild_layered(ix, ix.sound_effects, ix.sound_effects_by_file);
  rebuild_layered(ix, ix.sound_falloffs, ix.sound_falloffs_by_file);
  rebuild_layered(ix, ix.sound_categories, ix.sound_categories_by_file);
  rebuild_layered(ix, ix.country_tags, ix.country_tags_by_file);
  rebuild_strategic_regions(ix);
  rebuild_layered(ix, ix.division_templates, ix.division_templates_by_file);
  rebuild_layered(ix, ix.fleets, ix.fleets_by_file);
  rebuild_layered(ix, ix.event_namespaces, ix.event_namespaces_by_file);
  rebuild_layered(ix, ix.country_tag_aliases, ix.country_tag_aliases_by_file);
  rebuild_layered(ix, ix.technology_categories, ix.technology_categories_by_file);
  rebuild_layered(ix, ix.continents, ix.continents_by_file);
  rebuild_layered(ix, ix.adjacency_rules, ix.adjacency_rules_by_file);
  rebuild_variables(ix);
}

}  // namespace qmk
