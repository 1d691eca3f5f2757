#include "index/derived_tables.h"

#include <fmt/format.h>

#include "index/layer_fields.h"

namespace qmk {
namespace {

template <class M>
void insert_keys(KindTable& table, const M& map, IndexKind kind) {
  for (std::size_t s = 0; s < map.shard_count(); ++s)
    for (const auto& key : map.keys_of_shard(s)) table.insert_or_assign(std::string(key.view()), kind);
}

void insert_decision_categories(KindTable& table, const KindMap<DecisionRecord>& decisions) {
  for (std::size_t s = 0; s < decisions.shard_count(); ++s)
    for (const auto& [name, value] : decisions.copy_shard(s))
      table.insert_or_assign(value.current().category, IndexKind::DecisionCategory);
}

std::string defined_in(const SharedStr& file) { return fmt::format("Defined in: {}", file.view()); }

// Appends one item per entry of `map`, made by `item(key, current layer)`.
template <class R, class MakeItem>
void append_items(SymbolCompletionList& list, const KindMap<R>& map, MakeItem&& item) {
  for (std::size_t s = 0; s < map.shard_count(); ++s)
    for (const auto& [key, value] : map.copy_shard(s)) list.push_back(item(key, value.current()));
}

// Items whose label is the current layer's name and whose documentation
// names the defining file.
template <class R>
void append_defined(SymbolCompletionList& list, const KindMap<R>& map, std::string_view detail,
                    CompletionItemKind kind) {
  append_items(list, map, [&](const SharedStr&, const R& layer) {
    return SymbolCompletion{std::string(layer_name(layer)), kind, std::string(detail), defined_in(layer.file)};
  });
}

// Items with a fixed detail and no documentation.
template <class R>
void append_plain(SymbolCompletionList& list, const KindMap<R>& map, std::string_view detail,
                  CompletionItemKind kind) {
  append_items(list, map, [&](const SharedStr&, const R& layer) {
    return SymbolCompletion{std::string(layer_name(layer)), kind, std::string(detail), std::nullopt};
  });
}

// Occurrence maps: the key is the label.
template <class M>
void append_keys(SymbolCompletionList& list, const M& map, std::string_view detail, CompletionItemKind kind) {
  for (std::size_t s = 0; s < map.shard_count(); ++s)
    for (const auto& key : map.keys_of_shard(s))
      list.push_back(SymbolCompletion{key.str(), kind, std::string(detail), std::nullopt});
}

}  // namespace

KindTable build_kind_table(const SymbolIndex& ix) {
  KindTable t;
  insert_keys(t, ix.leader_abilities, IndexKind::LeaderAbility);
  insert_keys(t, ix.ace_modifiers, IndexKind::AceModifier);
  insert_keys(t, ix.achievements, IndexKind::Achievement);
  insert_keys(t, ix.ai_areas, IndexKind::AiArea);
  insert_keys(t, ix.ai_strategy_plans, IndexKind::AiStrategyPlan);
  insert_keys(t, ix.buildings, IndexKind::Building);
  insert_keys(t, ix.characters, IndexKind::Character);
  insert_keys(t, ix.national_focuses, IndexKind::NationalFocus);
  insert_keys(t, ix.ideas, IndexKind::Idea);
  insert_keys(t, ix.portraits, IndexKind::Portrait);
  insert_keys(t, ix.resources, IndexKind::Resource);
  insert_keys(t, ix.sprites, IndexKind::Sprite);
  insert_keys(t, ix.state_categories, IndexKind::StateCategory);
  insert_keys(t, ix.terrain, IndexKind::Terrain);
  insert_keys(t, ix.unit_types, IndexKind::UnitType);
  insert_keys(t, ix.technologies, IndexKind::Technology);
  insert_keys(t, ix.balance_of_power, IndexKind::BalanceOfPower);
  insert_keys(t, ix.decisions, IndexKind::Decision);
  insert_keys(t, ix.text_colours, IndexKind::TextColour);
  insert_decision_categories(t, ix.decisions);
  insert_keys(t, ix.sub_ideologies, IndexKind::SubIdeology);
  insert_keys(t, ix.events, IndexKind::Event);
  insert_keys(t, ix.scripted_triggers, IndexKind::ScriptedTrigger);
  insert_keys(t, ix.scripted_effects, IndexKind::ScriptedEffect);
  insert_keys(t, ix.scripted_localisation, IndexKind::ScriptedLocalisation);
  insert_keys(t, ix.ideologies, IndexKind::Ideology);
  insert_keys(t, ix.traits, IndexKind::Trait);
  insert_keys(t, ix.custom_modifiers, IndexKind::CustomModifier);
  insert_keys(t, ix.music_assets, IndexKind::MusicAsset);
  insert_keys(t, ix.music_stations, IndexKind::MusicStation);
  insert_keys(t, ix.songs, IndexKind::Song);
  insert_keys(t, ix.sounds, IndexKind::Sound);
  insert_keys(t, ix.sound_effects, IndexKind::SoundEffect);
  insert_keys(t, ix.sound_falloffs, IndexKind::SoundFalloff);
  insert_keys(t, ix.sound_categories, IndexKind::SoundCategory);
  insert_keys(t, ix.adjacency_rules, IndexKind::AdjacencyRule);
  insert_keys(t, ix.country_tags, IndexKind::CountryTag);
  insert_keys(t, ix.country_tag_aliases, IndexKind::CountryTag);
  insert_keys(t, ix.division_templates, IndexKind::DivisionTemplate);
  insert_keys(t, ix.fleets, IndexKind::Fleet);
  insert_keys(t, ix.event_namespaces, IndexKind::EventNamespace);
  insert_keys(t, ix.technology_categories, IndexKind::TechnologyCategory);
  return t;
}

SymbolCompletionList build_symbol_completions(const SymbolIndex& ix) {
  using K = CompletionItemKind;
  SymbolCompletionList list;
  append_defined(list, ix.scripted_triggers, "Scripted Trigger", K::Event);
  append_defined(list, ix.scripted_effects, "Scripted Effect", K::Event);
  append_defined(list, ix.ideologies, "Ideology", K::Enum);
  append_items(list, ix.sub_ideologies, [](const SharedStr& key, const SubIdeologyRecord& layer) {
    return SymbolCompletion{key.str(), K::EnumMember, fmt::format("Sub-Ideology (Parent: {})", layer.parent.view()),
                            std::nullopt};
  });
  append_items(list, ix.traits, [](const SharedStr&, const TraitRecord& layer) {
    return SymbolCompletion{layer.name, K::Interface, layer.kind_label, defined_in(layer.file)};
  });
  append_defined(list, ix.sprites, "Sprite/GFX", K::File);
  append_items(list, ix.ideas, [](const SharedStr&, const IdeaRecord& layer) {
    return SymbolCompletion{layer.name, K::Constant, fmt::format("Idea ({})", layer.category), defined_in(layer.file)};
  });
  append_plain(list, ix.leader_abilities, "Leader Ability", K::Function);
  append_defined(list, ix.achievements, "Achievement", K::Event);
  append_defined(list, ix.portraits, "Portrait Definition", K::Enum);
  append_defined(list, ix.characters, "Character", K::Struct);
  append_defined(list, ix.ai_strategy_plans, "AI Strategy Plan", K::Folder);
  append_keys(list, ix.variable_occurrences, "Variable", K::Variable);
  append_keys(list, ix.event_targets, "Event Target", K::Struct);
  append_items(list, ix.music_assets, [](const SharedStr&, const MusicAssetRecord& layer) {
    return SymbolCompletion{layer.name, K::File, "Music Asset", fmt::format("File: {}", layer.music_file)};
  });
  append_plain(list, ix.music_stations, "Music Station", K::Folder);
  append_plain(list, ix.songs, "Song", K::File);
  append_items(list, ix.sounds, [](const SharedStr&, const SoundRecord& layer) {
    return SymbolCompletion{layer.name, K::File, "Sound", fmt::format("File: {}", layer.sound_file)};
  });
  append_plain(list, ix.sound_effects, "Sound Effect", K::Event);
  append_plain(list, ix.sound_falloffs, "Sound Falloff", K::Unit);
  append_plain(list, ix.sound_categories, "Sound Category", K::Folder);
  append_defined(list, ix.technologies, "Technology", K::Method);
  append_items(list, ix.technology_categories, [](const SharedStr&, const TechnologyTagRecord& layer) {
    const bool folder = layer.is_folder != 0;
    return SymbolCompletion{layer.name, folder ? K::Folder : K::Enum,
                            folder ? "Technology Folder" : "Technology Category", defined_in(layer.file)};
  });
  append_items(list, ix.unit_types, [](const SharedStr&, const UnitTypeRecord& layer) {
    return SymbolCompletion{layer.name, K::Class, fmt::format("Unit Type ({})", layer.group.value_or("unknown")),
                            defined_in(layer.file)};
  });
  return list;
}

KnownKeys build_known_key_set(const SymbolIndex& ix, const KnownKeys& static_known_keys) {
  std::vector<std::string> generated;
  for (std::size_t s = 0; s < ix.ideologies.shard_count(); ++s)
    for (const auto& [key, value] : ix.ideologies.copy_shard(s)) {
      const std::string& name = value.current().name;
      for (std::string_view suffix : IDEOLOGY_MODIFIER_SUFFIXES) generated.push_back(fmt::format("{}_{}", name, suffix));
    }
  KnownKeys keys = static_known_keys;
  for (auto& text : generated) keys.insert(std::move(text));
  return keys;
}

void refresh_derived_tables(const SymbolIndex& index, const KnownKeys& static_known_keys, DerivedTableCells cells) {
  cells.kind_table.store(std::make_shared<const KindTable>(build_kind_table(index)));
  cells.name_index.store(std::make_shared<const SymbolCompletionList>(build_symbol_completions(index)));
  cells.known_keys.store(std::make_shared<const KnownKeys>(build_known_key_set(index, static_known_keys)));
}

}  // namespace qmk
