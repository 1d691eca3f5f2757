/*
 * Builds three lookup tables from the symbol index: the kind of each name, the completion items,
 * and the set of known keys. For the first two, each map is described as a source that can produce
 * its entries shard by shard; the shards are worked on in parallel and their results joined in a
 * fixed order, so thread timing does not decide which entry wins or where an item lands. The known
 * keys are gathered in a plain loop instead. A refresh builds all three side by side, holds each
 * result or its exception, and then stores them into the caller's cells one after another.
 */
#include "index/derived_tables.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <iterator>

#include "index/layer_fields.h"
#include "index/parallel_shards.h"

namespace qmk {
namespace {

// One pass or row over one map: how many shards it has and what one shard
// gives. The parts are made on the thread pool and joined in order.
template <class Part>
struct Source {
  // Zero shards gives no jobs, so such a source adds nothing to the result.
  std::size_t shards = 0;
  // Called once for each shard, possibly on several threads at once, so it may write only to the
  // vector it returns.
  std::function<std::vector<Part>(std::size_t shard)> make;
};

// Flattens the sources into one job list, so a map with many shards shares the threads with the
// small ones. Parts come back ordered by source, then shard: with sources of 2 and 3 shards there
// are 5 parts, and part 3 is shard 1 of the second source.
template <class Part>
std::vector<std::vector<Part>> make_parts(const std::vector<Source<Part>>& sources) {
  std::vector<std::pair<std::size_t, std::size_t>> jobs;  // (source, shard)
  for (std::size_t i = 0; i < sources.size(); ++i)
    for (std::size_t s = 0; s < sources[i].shards; ++s) jobs.emplace_back(i, s);
  // Sized before the jobs start: each job assigns only its own slot, so the writes need no lock
  // and the vector never moves under them.
  std::vector<std::vector<Part>> parts(jobs.size());
  parallel_for_each_index(jobs.size(), [&](std::size_t j) { parts[j] = sources[jobs[j].first].make(jobs[j].second); });
  return parts;
}

// Walks one shard of `map`, turning each entry into parts with
// `add(out, key, value)` under the shard's read lock.
template <class Part, class M, class Add>
Source<Part> per_entry(const M& map, Add add) {
  // The map is captured by reference and `add` by value, so a source must not outlive the map but
  // may outlive the caller's lambda.
  return {map.shard_count(), [&map, add](std::size_t s) {
            std::vector<Part> out;
            map.for_each_in_shard(s, [&](const auto& key, const auto& value) { add(out, key, value); });
            return out;
          }};
}

using KindEntry = std::pair<std::string, IndexKind>;

// Kind-table pass: every key of the map with `kind`.
template <class M>
Source<KindEntry> keys_with(const M& map, IndexKind kind) {
  // The name becomes a std::string of its own here, so the entry no longer depends on the map once
  // the shard has been walked.
  return per_entry<KindEntry>(map, [kind](std::vector<KindEntry>& out, const SharedStr& key, const auto&) {
    out.emplace_back(key.view(), kind);
  });
}

// The category that the layer in force of each decision names.
Source<KindEntry> decision_categories(const KindMap<DecisionRecord>& decisions) {
  return per_entry<KindEntry>(decisions, [](std::vector<KindEntry>& out, const SharedStr&,
                                              const LayeredValue<DecisionRecord>& value) {
    // Decisions that share a category each emit it again; the repeats collapse when the kind table
    // is filled.
    out.emplace_back(value.current().category, IndexKind::DecisionCategory);
  });
}

std::string defined_in(const SharedStr& file) { return fmt::format("Defined in: {}", file.view()); }

// Completion row: one item per entry, made by `item(key, layer in force)`.
template <class R, class MakeItem>
Source<SymbolCompletion> items(const KindMap<R>& map, MakeItem item) {
  // Only the layer in force reaches `item`, so a name defined in several layers still gives one
  // completion.
  return per_entry<SymbolCompletion>(
      map, [item](std::vector<SymbolCompletion>& out, const SharedStr& key, const LayeredValue<R>& value) {
        out.push_back(item(key, value.current()));
      });
}

// Items labelled with the recorded name, documented with the defining file.
template <class R>
Source<SymbolCompletion> defined(const KindMap<R>& map, std::string_view detail, CompletionItemKind kind) {
  // `detail` is held as a view until the shards are walked, so it must stay valid that long; the
  // callers pass string literals. Each item then gets its own copy.
  return items(map, [detail, kind](const SharedStr&, const R& layer) {
    return SymbolCompletion{std::string(layer_name(layer)), kind, std::string(detail), defined_in(layer.file)};
  });
}

// Items with a fixed detail and no documentation.
template <class R>
Source<SymbolCompletion> plain(const KindMap<R>& map, std::string_view detail, CompletionItemKind kind) {
  return items(map, [detail, kind](const SharedStr&, const R& layer) {
    return SymbolCompletion{std::string(layer_name(layer)), kind, std::string(detail), std::nullopt};
  });
}

// Occurrence maps: the key is the label.
template <class M>
Source<SymbolCompletion> keys_as_items(const M& map, std::string_view detail, CompletionItemKind kind) {
  // The value is ignored, so a name with many occurrences still gives a single item.
  return per_entry<SymbolCompletion>(map, [detail, kind](std::vector<SymbolCompletion>& out, const SharedStr& key,
                                                        const auto&) {
    out.push_back(SymbolCompletion{key.str(), kind, std::string(detail), std::nullopt});
  });
}

// Completion row: the known variables (a name that is only read is none,
// and so is a tag's spelling).
Source<SymbolCompletion> known_variables(const VariableMap& map) {
  // Not built on per_entry, because the choice of names is made by the map itself, one shard at a
  // time.
  return {map.shard_count(), [&map](std::size_t s) {
            std::vector<SymbolCompletion> out;
            for (const SharedStr& name : map.known_names_in_shard(s))
              out.push_back(SymbolCompletion{name.str(), CompletionItemKind::Variable, "Variable", std::nullopt});
            return out;
          }};
}

}  // namespace

// Gives each name exactly one kind, even when several maps hold it. The order of the passes is
// therefore a priority list: a name that is both a character and an idea ends up as Idea, since
// that pass comes later. Moving a row can change the answer for such names.
KindTable build_kind_table(const SymbolIndex& ix) {
  using K = IndexKind;
  const std::vector<Source<KindEntry>> passes = {
      keys_with(ix.leader_abilities, K::LeaderAbility),
      keys_with(ix.ace_modifiers, K::AceModifier),
      keys_with(ix.achievements, K::Achievement),
      keys_with(ix.ai_areas, K::AiArea),
      keys_with(ix.ai_strategy_plans, K::AiStrategyPlan),
      keys_with(ix.buildings, K::Building),
      keys_with(ix.characters, K::Character),
      keys_with(ix.national_focuses, K::NationalFocus),
      keys_with(ix.ideas, K::Idea),
      keys_with(ix.portraits, K::Portrait),
      keys_with(ix.resources, K::Resource),
      keys_with(ix.sprites, K::Sprite),
      keys_with(ix.state_categories, K::StateCategory),
      keys_with(ix.terrain, K::Terrain),
      keys_with(ix.unit_types, K::UnitType),
      keys_with(ix.technologies, K::Technology),
      keys_with(ix.balance_of_power, K::BalanceOfPower),
      keys_with(ix.decisions, K::Decision),
      keys_with(ix.text_colours, K::TextColour),
      decision_categories(ix.decisions),
      keys_with(ix.sub_ideologies, K::SubIdeology),
      keys_with(ix.events, K::Event),
      keys_with(ix.scripted_triggers, K::ScriptedTrigger),
      keys_with(ix.scripted_effects, K::ScriptedEffect),
      keys_with(ix.scripted_localisation, K::ScriptedLocalisation),
      keys_with(ix.ideologies, K::Ideology),
      keys_with(ix.traits, K::Trait),
      keys_with(ix.custom_modifiers, K::CustomModifier),
      keys_with(ix.music_assets, K::MusicAsset),
      keys_with(ix.music_stations, K::MusicStation),
      keys_with(ix.songs, K::Song),
      keys_with(ix.sounds, K::Sound),
      keys_with(ix.sound_effects, K::SoundEffect),
      keys_with(ix.sound_falloffs, K::SoundFalloff),
      keys_with(ix.sound_categories, K::SoundCategory),
      keys_with(ix.adjacency_rules, K::AdjacencyRule),
      keys_with(ix.country_tags, K::CountryTag),
      keys_with(ix.country_tag_aliases, K::CountryTag),
      keys_with(ix.division_templates, K::DivisionTemplate),
      keys_with(ix.fleets, K::Fleet),
      keys_with(ix.event_namespaces, K::EventNamespace),
      keys_with(ix.technology_categories, K::TechnologyCategory),
  };
  auto parts = make_parts(passes);
  // Counts repeated names too, so it is an upper bound on the final size.
  std::size_t total = 0;
  for (const auto& part : parts) total += part.size();
  KindTable table;
  table.reserve(total);
  // Later passes replace the codes of earlier ones.
  for (auto& part : parts)
    for (auto& [name, kind] : part) table.insert_or_assign(std::move(name), kind);
  return table;
}

// Unlike the kind table, this list does not merge names: one found in two maps gives two items,
// each with its own detail. Items follow the order of the rows, then of the shards.
SymbolCompletionList build_symbol_completions(const SymbolIndex& ix) {
  using K = CompletionItemKind;
  const std::vector<Source<SymbolCompletion>> rows = {
      defined(ix.scripted_triggers, "Scripted Trigger", K::Event),
      defined(ix.scripted_effects, "Scripted Effect", K::Event),
      defined(ix.ideologies, "Ideology", K::Enum),
      items(ix.sub_ideologies,
            [](const SharedStr& key, const SubIdeologyRecord& layer) {
              return SymbolCompletion{key.str(), K::EnumMember,
                                      fmt::format("Sub-Ideology (Parent: {})", layer.parent.view()), std::nullopt};
            }),
      items(ix.traits,
            [](const SharedStr&, const TraitRecord& layer) {
              // The detail text comes from the record, so it can differ from one trait to the
              // next.
              return SymbolCompletion{layer.name, K::Interface, layer.label, defined_in(layer.file)};
            }),
      defined(ix.sprites, "Sprite/GFX", K::File),
      items(ix.ideas,
            [](const SharedStr&, const IdeaRecord& layer) {
              return SymbolCompletion{layer.name, K::Constant, fmt::format("Idea ({})", layer.category),
                                      defined_in(layer.file)};
            }),
      plain(ix.leader_abilities, "Leader Ability", K::Function),
      defined(ix.achievements, "Achievement", K::Event),
      defined(ix.portraits, "Portrait Definition", K::Enum),
      defined(ix.characters, "Character", K::Struct),
      defined(ix.ai_strategy_plans, "AI Strategy Plan", K::Folder),
      known_variables(ix.variable_occurrences),
      keys_as_items(ix.event_targets, "Event Target", K::Struct),
      items(ix.music_assets,
            [](const SharedStr&, const MusicAssetRecord& layer) {
              // The documentation names the audio file, not the file that holds the definition.
              return SymbolCompletion{layer.name, K::File, "Music Asset", fmt::format("File: {}", layer.audio_file)};
            }),
      plain(ix.music_stations, "Music Station", K::Folder),
      plain(ix.songs, "Song", K::File),
      items(ix.sounds,
            [](const SharedStr&, const SoundRecord& layer) {
              return SymbolCompletion{layer.name, K::File, "Sound", fmt::format("File: {}", layer.audio_file)};
            }),
      plain(ix.sound_effects, "Sound Effect", K::Event),
      plain(ix.sound_falloffs, "Sound Falloff", K::Unit),
      plain(ix.sound_categories, "Sound Category", K::Folder),
      defined(ix.technologies, "Technology", K::Method),
      items(ix.technology_categories,
            [](const SharedStr&, const TechnologyTagRecord& layer) {
              // One map holds both folders and categories; the flag picks the icon and the detail
              // text together.
              const bool folder = layer.is_folder != 0;
              return SymbolCompletion{layer.name, folder ? K::Folder : K::Enum,
                                      folder ? "Technology Folder" : "Technology Category", defined_in(layer.file)};
            }),
      items(ix.unit_types,
            [](const SharedStr&, const UnitTypeRecord& layer) {
              // A unit type without a group is shown as "Unit Type (unknown)".
              return SymbolCompletion{layer.name, K::Class,
                                      fmt::format("Unit Type ({})", layer.group.value_or("unknown")),
                                      defined_in(layer.file)};
            }),
  };
  auto parts = make_parts(rows);
  // Running sums of the part sizes: sizes 3, 0 and 2 give offsets 0, 3, 3 and 5. The last one is
  // the length of the whole list, and an empty part simply takes no room.
  std::vector<std::size_t> offsets(parts.size() + 1, 0);
  for (std::size_t j = 0; j < parts.size(); ++j) offsets[j + 1] = offsets[j] + parts[j].size();
  SymbolCompletionList list(offsets.back());
  // The target ranges do not overlap and the list already has its full length, so the parts can be
  // moved in parallel without a lock.
  parallel_for_each_index(parts.size(), [&](std::size_t j) {
    std::move(parts[j].begin(), parts[j].end(), list.begin() + static_cast<std::ptrdiff_t>(offsets[j]));
    // Swapping with an empty list frees the part's memory here, inside the parallel step, rather
    // than leaving it all to be freed when the function returns.
    SymbolCompletionList().swap(parts[j]);
  });
  return list;
}

// Adds one key for each pair of ideology and suffix, joined by an underscore, to the static keys.
KnownKeys build_known_key_set(const SymbolIndex& ix, const KnownKeys& static_known_keys) {
  std::vector<std::string> generated;
  // The shards are walked one after another, which lets every callback append to the same vector.
  for (std::size_t s = 0; s < ix.ideologies.shard_count(); ++s)
    ix.ideologies.for_each_in_shard(s, [&](const SharedStr&, const LayeredValue<IdeologyRecord>& value) {
      const std::string& name = value.current().name;
      for (std::string_view suffix : IDEOLOGY_MODIFIER_SUFFIXES)
        generated.push_back(fmt::format("{}_{}", name, suffix));
    });
  // Starts from a fresh copy, so the static set stays unchanged and keys of an ideology that has
  // left the index do not linger from an earlier build.
  KnownKeys keys = static_known_keys;
  for (auto& text : generated) keys.insert(std::move(text));
  return keys;
}

namespace {

// A table built on the pool, or the fault that stopped its build.
template <class T>
struct Built {
  // Stays null until a build succeeds; after `run`, either this or the fault is set.
  std::shared_ptr<const T> table;
  std::exception_ptr fault;

  template <class Build>
  void run(Build&& build) {
    // The exception is kept rather than allowed to leave the task, so one failed build does not
    // disturb the other two and can be reported later by `publish`.
    try {
      table = std::make_shared<const T>(build());
    } catch (...) {
      fault = std::current_exception();
    }
  }
  // Swaps the table into `cell`, or rethrows the fault of its build.
  void publish(SnapshotCell<T>& cell) {
    // Checked before the store, so a failed build never replaces the cell's table with null. Call
    // this after `run`, and only once, because the table is moved out.
    if (fault) std::rethrow_exception(fault);
    cell.store(std::move(table));
  }
};

}  // namespace

void refresh_derived_tables(const SymbolIndex& index, const KnownKeys& static_known_keys, DerivedTableCells cells) {
  // The three are built together; they are published in order, and a build
  // that failed stops the publishing there, leaving the later cells as they
  // were.
  Built<KindTable> kinds;
  Built<SymbolCompletionList> completions;
  Built<KnownKeys> keys;
  // The lambdas write to locals of this function, and the code below reads those without locking,
  // so it relies on all three builds having ended when this call returns.
  run_together([&] { kinds.run([&] { return build_kind_table(index); }); },
               [&] { completions.run([&] { return build_symbol_completions(index); }); },
               [&] { keys.run([&] { return build_known_key_set(index, static_known_keys); }); });
  // If only the completions failed, the kind table is already the new one when the exception
  // reaches the caller, while the known keys stay old although their build succeeded.
  kinds.publish(cells.kind_table);
  completions.publish(cells.name_index);
  keys.publish(cells.known_keys);
}

}  // namespace qmk
