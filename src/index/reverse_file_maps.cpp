#include "index/reverse_file_maps.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "index/layer_fields.h"
#include "index/parallel_shards.h"
#include "utils/paths.h"

namespace qmk {
namespace {

// What one shard of a kind map gives: the distinct recorded file texts (one
// handle per buffer) and, for every (file, name) pair, the file's position
// in that list.
template <class Name>
struct ShardHits {
  std::vector<SharedStr> files;
  std::vector<std::pair<std::uint32_t, Name>> hits;
};

// Collects the hits of one shard. Files are told apart by buffer: records of
// one file share one path string, so a buffer stands for one text.
template <class Name>
class HitCollector {
 public:
  // Records `name` under each file of `files` (each buffer once).
  template <class Layers>
  void add(const Name& name, const Layers& layers) {
    first_of_entry_ = out_.hits.size();
    for (const auto& layer : layers) add_one(name, layer_file(layer));
  }
  void add(const Name& name, const SharedStr& file) {
    first_of_entry_ = out_.hits.size();
    add_one(name, file);
  }

  ShardHits<Name> take() { return std::move(out_); }

 private:
  void add_one(const Name& name, const SharedStr& file) {
    auto [it, fresh] = slots_.try_emplace(file.data(), static_cast<std::uint32_t>(out_.files.size()));
    if (fresh) out_.files.push_back(file);
    const std::uint32_t slot = it->second;
    for (std::size_t i = first_of_entry_; i < out_.hits.size(); ++i)
      if (out_.hits[i].first == slot) return;
    out_.hits.emplace_back(slot, name);
  }

  absl::flat_hash_map<const char*, std::uint32_t> slots_;
  ShardHits<Name> out_;
  std::size_t first_of_entry_ = 0;
};

// Turns the hits of every shard of one kind into lists per file key and
// stores them. Two buffers with texts that meet in one key may list a name
// twice; such lists are cleaned.
template <class Name>
void store_lists(SymbolIndex& index, std::span<ShardHits<Name>> shards,
                 ShardedMap<SharedStr, std::vector<Name>>& reverse) {
  struct List {
    SharedStr key;
    std::vector<Name> names;
    std::size_t last_shard = SIZE_MAX;
    const char* last_buffer = nullptr;
    bool mixed = false;  // fed by two buffers of one shard
  };
  std::vector<List> lists;
  absl::flat_hash_map<const char*, std::uint32_t> list_of_buffer;
  absl::flat_hash_map<std::string_view, std::uint32_t> list_of_key;
  std::vector<std::uint32_t> slot_to_list;
  for (std::size_t s = 0; s < shards.size(); ++s) {
    ShardHits<Name>& shard = shards[s];
    slot_to_list.clear();
    for (const SharedStr& file : shard.files) {
      auto [it, fresh] = list_of_buffer.try_emplace(file.data(), 0);
      if (fresh) {
        SharedStr key = index.intern_str(to_forward_slashes(file.view()));
        auto [kit, new_key] = list_of_key.try_emplace(key.view(), static_cast<std::uint32_t>(lists.size()));
        if (new_key) lists.emplace_back().key = std::move(key);
        it->second = kit->second;
      }
      List& list = lists[it->second];
      if (list.last_shard == s && list.last_buffer != file.data()) list.mixed = true;
      list.last_shard = s;
      list.last_buffer = file.data();
      slot_to_list.push_back(it->second);
    }
    for (auto& [slot, name] : shard.hits) lists[slot_to_list[slot]].names.push_back(std::move(name));
  }
  for (List& list : lists) {
    if (list.mixed) {
      absl::flat_hash_set<Name> seen;
      std::erase_if(list.names, [&](const Name& n) { return !seen.insert(n).second; });
    }
    // A writer may have stored a list for the file meanwhile: append to it.
    auto guard = reverse.lock_key(list.key);
    auto [stored, created] = guard.try_emplace(std::move(list.key));
    if (created)
      *stored = std::move(list.names);
    else
      stored->insert(stored->end(), std::make_move_iterator(list.names.begin()),
                     std::make_move_iterator(list.names.end()));
  }
}

// One kind's rebuild: empty the reverse map, collect the hits of every shard
// of the kind map, then store the lists.
struct Step {
  std::function<void()> clear;
  std::size_t shards = 0;
  std::function<void(std::size_t shard)> collect;
  std::function<void()> store;
};

// `visit(collector, key, value)` records the names of one entry; it runs under
// the shard's read lock and only reads the entry.
template <class Map, class Name, class Visit>
Step step(SymbolIndex& index, const Map& map, ShardedMap<SharedStr, std::vector<Name>>& reverse, Visit visit) {
  auto hits = std::make_shared<std::vector<ShardHits<Name>>>(map.shard_count());
  return {[&reverse] { reverse.clear(); }, map.shard_count(),
          [&map, hits, visit](std::size_t s) {
            HitCollector<Name> collector;
            map.for_each_in_shard(s, [&](const auto& key, const auto& value) { visit(collector, key, value); });
            (*hits)[s] = collector.take();
          },
          [&index, &reverse, hits] {
            store_lists<Name>(index, *hits, reverse);
            hits->clear();
          }};
}

// A layered kind: a name goes under the file of each of its layers, so a
// later update of any defining file finds its layers through its list.
template <class R>
Step layered(SymbolIndex& index, const KindMap<R>& map, ReverseFileMap& reverse) {
  return step(index, map, reverse,
              [](HitCollector<SharedStr>& out, const SharedStr& name, const LayeredValue<R>& value) {
                if (value.len() == 0) fail_empty_layered_value();
                out.add(name, value.layers());
              });
}

// Variables and event targets: every file with at least one occurrence lists
// the name once.
template <class R>
Step occurrences(SymbolIndex& index, const OccurrenceMap<R>& map, ReverseFileMap& reverse) {
  return step(index, map, reverse,
              [](HitCollector<SharedStr>& out, const SharedStr& name, const std::vector<R>& found) {
                out.add(name, found);
              });
}

// Strategic regions: the file of each of a region's layers lists its id.
Step strategic_regions(SymbolIndex& index) {
  return step(index, index.strategic_region_layers, index.strategic_regions_by_file,
              [](HitCollector<std::uint32_t>& out, std::uint32_t id, const LayeredValue<StrategicRegionRecord>& value) {
                out.add(id, value.layers());
              });
}

}  // namespace

void rebuild_file_index(SymbolIndex& ix) {
  const Step steps[] = {
      layered(ix, ix.leader_abilities, ix.leader_abilities_by_file),
      layered(ix, ix.ace_modifiers, ix.ace_modifiers_by_file),
      layered(ix, ix.achievements, ix.achievements_by_file),
      layered(ix, ix.ai_areas, ix.ai_areas_by_file),
      layered(ix, ix.ai_strategy_plans, ix.ai_strategy_plans_by_file),
      layered(ix, ix.buildings, ix.buildings_by_file),
      layered(ix, ix.characters, ix.characters_by_file),
      layered(ix, ix.national_focuses, ix.national_focuses_by_file),
      layered(ix, ix.ideas, ix.ideas_by_file),
      layered(ix, ix.portraits, ix.portraits_by_file),
      layered(ix, ix.resources, ix.resources_by_file),
      layered(ix, ix.sprites, ix.sprites_by_file),
      layered(ix, ix.state_categories, ix.state_categories_by_file),
      layered(ix, ix.terrain, ix.terrain_by_file),
      layered(ix, ix.unit_types, ix.unit_types_by_file),
      layered(ix, ix.technologies, ix.technologies_by_file),
      layered(ix, ix.balance_of_power, ix.balance_of_power_by_file),
      layered(ix, ix.decisions, ix.decisions_by_file),
      layered(ix, ix.text_colours, ix.text_colours_by_file),
      layered(ix, ix.localisation_keys, ix.localisation_keys_by_file),
      layered(ix, ix.scripted_triggers, ix.scripted_triggers_by_file),
      layered(ix, ix.scripted_effects, ix.scripted_effects_by_file),
      layered(ix, ix.ideologies, ix.ideologies_by_file),
      layered(ix, ix.sub_ideologies, ix.sub_ideologies_by_file),
      layered(ix, ix.traits, ix.traits_by_file),
      layered(ix, ix.scripted_localisation, ix.scripted_localisation_by_file),
      layered(ix, ix.custom_modifiers, ix.custom_modifiers_by_file),
      layered(ix, ix.events, ix.events_by_file),
      layered(ix, ix.music_assets, ix.music_assets_by_file),
      layered(ix, ix.music_stations, ix.music_stations_by_file),
      layered(ix, ix.songs, ix.songs_by_file),
      layered(ix, ix.sounds, ix.sounds_by_file),
      layered(ix, ix.sound_effects, ix.sound_effects_by_file),
      layered(ix, ix.sound_falloffs, ix.sound_falloffs_by_file),
      layered(ix, ix.sound_categories, ix.sound_categories_by_file),
      layered(ix, ix.country_tags, ix.country_tags_by_file),
      strategic_regions(ix),
      layered(ix, ix.division_templates, ix.division_templates_by_file),
      layered(ix, ix.fleets, ix.fleets_by_file),
      layered(ix, ix.event_namespaces, ix.event_namespaces_by_file),
      layered(ix, ix.country_tag_aliases, ix.country_tag_aliases_by_file),
      layered(ix, ix.ignored_localisation_keys, ix.ignored_localisation_keys_by_file),
      layered(ix, ix.technology_categories, ix.technology_categories_by_file),
      layered(ix, ix.continents, ix.continents_by_file),
      layered(ix, ix.adjacency_rules, ix.adjacency_rules_by_file),
      occurrences(ix, ix.variable_occurrences, ix.variables_by_file),
      occurrences(ix, ix.event_targets, ix.event_targets_by_file),
  };
  constexpr std::size_t kSteps = std::size(steps);
  // Every map is emptied before its kind is read; the kinds' shards are then
  // read on the thread pool together, and each kind's lists stored at once.
  ix.occurrence_files_listed.store(false, std::memory_order_release);
  parallel_for_each_index(kSteps, [&](std::size_t i) { steps[i].clear(); });
  std::vector<std::pair<const Step*, std::size_t>> jobs;
  for (const Step& s : steps)
    for (std::size_t shard = 0; shard < s.shards; ++shard) jobs.emplace_back(&s, shard);
  parallel_for_each_index(jobs.size(), [&](std::size_t j) { jobs[j].first->collect(jobs[j].second); });
  parallel_for_each_index(kSteps, [&](std::size_t i) { steps[i].store(); });
  ix.occurrence_files_listed.store(true, std::memory_order_release);
}

}  // namespace qmk
