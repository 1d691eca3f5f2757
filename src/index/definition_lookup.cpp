/*
 * Turns a name or a map id into the places in the symbol index that define it. One lookup asks the
 * index's maps for a name, one after another, and gathers the answers in a single list. The other
 * takes a number and uses the key it stands under, and that key's parent, to decide whether it
 * means a state, a strategic region or a province. Small helpers do the asking, one for each way
 * the index stores its records, and append what they find. A miss appends nothing, so an empty
 * list means that nothing was found.
 */
#include "index/definition_lookup.h"

#include <string>

#include "utils/ascii_case.h"
#include "index/layer_fields.h"
#include "utils/numbers.h"

namespace qmk {
namespace {

using Locations = std::vector<DefinitionLocation>;

// Adds at most one location, that of the layer `current` gives for the name, however many files
// define it.
template <class R>
void add_current(Locations& out, const KindMap<R>& map, std::string_view name, IndexKind kind) {
  if (auto layer = map.current(name)) out.push_back({layer_file(*layer), layer_range(*layer), kind});
}

// Event targets have no single definition in force, so each recorded occurrence becomes a
// location, in the order of the map's list.
template <class R>
void add_occurrences(Locations& out, const OccurrenceMap<R>& map, std::string_view name, IndexKind kind) {
  if (auto list = map.get(name))
    for (const auto& occurrence : *list) out.push_back({occurrence.file, occurrence.range, kind});
}

// Every occurrence of a known variable, reads included; none of a name only read.
void add_variable(Locations& out, const VariableMap& map, std::string_view name) {
  for (const VariableRecord& occurrence : map.known_occurrences(name))
    out.push_back({occurrence.file, occurrence.range, IndexKind::Variable});
}

// For maps keyed by number, where an id has one record and no layers to choose from.
template <class R>
void add_record(Locations& out, const ShardedMap<std::uint32_t, R>& map, std::uint32_t id, IndexKind kind) {
  if (auto record = map.get(id)) out.push_back({record->file, record->range, kind});
}

// A template's definition in force is its last order-of-battle layer; a
// template that only effects create answers with its last created layer. An
// order of battle's own template is the one its divisions use, so in the file
// that defines it that layer answers.
void add_defined_template(Locations& out, const KindMap<DivisionTemplateRecord>& map, std::string_view name,
                          std::string_view requesting_file) {
  const auto value = map.get(name);
  if (!value) return;
  const auto layers = value->layers();
  const DivisionTemplateRecord* chosen = nullptr;
  // Walks from the last layer to the first. With layers A (defined), B (defined) and C (created by
  // an effect), the answer is B, or A when the request comes from A's file; C would answer only if
  // no defined layer stood beside it.
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    if (it->created) continue;
    // Only the first defined layer met is kept as the fallback; the walk goes on because an
    // earlier layer may belong to the requesting file.
    if (!chosen) chosen = &*it;
    // The comparison is exact, so the requesting file must be spelled as the index spells its
    // files. An empty one matches no layer and leaves the last defined layer chosen.
    if (!requesting_file.empty() && layer_file(*it).view() == requesting_file) {
      chosen = &*it;
      break;
    }
  }
  if (!chosen && !layers.empty()) chosen = &layers.back();
  if (chosen) out.push_back({layer_file(*chosen), layer_range(*chosen), IndexKind::DivisionTemplate});
}

// A modifier name leads to the localisation key that names it.
void add_mapped_localisation(Locations& out, const SymbolIndex& ix, std::string_view name) {
  auto loc_key = ix.modifier_mappings.get(name);
  if (!loc_key) return;
  // Has its own kind, so callers can tell a key reached through a modifier from one that bears the
  // searched name itself.
  add_current(out, ix.localisation_keys, *loc_key, IndexKind::ModifierLocalisationKey);
}

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

}  // namespace

// The result keeps the order of the calls below, without sorting or removing duplicates, so a name
// used by several kinds gives a location for each. Moving a call changes the order callers see.
std::vector<DefinitionLocation> find_definitions(const SymbolIndex& ix, std::string_view name,
                                                 std::string_view requesting_file) {
  using K = IndexKind;
  Locations out;
  add_current(out, ix.leader_abilities, name, K::LeaderAbility);
  add_current(out, ix.ace_modifiers, name, K::AceModifier);
  add_current(out, ix.achievements, name, K::Achievement);
  add_current(out, ix.ai_areas, name, K::AiArea);
  add_current(out, ix.ai_strategy_plans, name, K::AiStrategyPlan);
  add_current(out, ix.buildings, name, K::Building);
  add_current(out, ix.characters, name, K::Character);
  add_current(out, ix.national_focuses, name, K::NationalFocus);
  add_current(out, ix.ideas, name, K::Idea);
  add_current(out, ix.portraits, name, K::Portrait);
  add_current(out, ix.resources, name, K::Resource);
  add_current(out, ix.sprites, name, K::Sprite);
  add_current(out, ix.state_categories, name, K::StateCategory);
  add_current(out, ix.terrain, name, K::Terrain);
  add_current(out, ix.unit_types, name, K::UnitType);
  add_current(out, ix.technologies, name, K::Technology);
  add_current(out, ix.balance_of_power, name, K::BalanceOfPower);
  add_current(out, ix.decisions, name, K::Decision);
  add_current(out, ix.text_colours, name, K::TextColour);
  add_current(out, ix.scripted_triggers, name, K::ScriptedTrigger);
  add_current(out, ix.scripted_effects, name, K::ScriptedEffect);
  add_current(out, ix.scripted_localisation, name, K::ScriptedLocalisation);
  add_current(out, ix.ideologies, name, K::Ideology);
  add_current(out, ix.sub_ideologies, name, K::SubIdeology);
  add_current(out, ix.traits, name, K::Trait);
  add_current(out, ix.events, name, K::Event);
  add_variable(out, ix.variable_occurrences, name);
  add_occurrences(out, ix.event_targets, name, K::EventTarget);
  add_current(out, ix.custom_modifiers, name, K::CustomModifier);
  add_current(out, ix.music_assets, name, K::MusicAsset);
  add_current(out, ix.music_stations, name, K::MusicStation);
  add_current(out, ix.songs, name, K::Song);
  add_current(out, ix.sounds, name, K::Sound);
  add_current(out, ix.sound_effects, name, K::SoundEffect);
  add_current(out, ix.sound_falloffs, name, K::SoundFalloff);
  add_current(out, ix.sound_categories, name, K::SoundCategory);
  add_current(out, ix.adjacency_rules, name, K::AdjacencyRule);
  // Strategic regions are indexed by number, so only a name that parses as one is looked up here.
  if (auto id = parse_u32(name)) add_record(out, ix.strategic_regions, *id, K::StrategicRegion);
  add_current(out, ix.country_tags, name, K::CountryTag);
  add_defined_template(out, ix.division_templates, name, requesting_file);
  add_current(out, ix.fleets, name, K::Fleet);
  add_current(out, ix.event_namespaces, name, K::EventNamespace);
  add_current(out, ix.technology_categories, name, K::TechnologyCategory);
  add_mapped_localisation(out, ix, name);
  add_current(out, ix.localisation_keys, name, K::LocalisationKey);
  return out;
}

// The id alone is ambiguous, since states, regions and provinces are all numbered. The three tests
// are independent, so a key that fits two kinds can give two locations, and one that fits none
// gives an empty list.
std::vector<DefinitionLocation> find_map_id_definitions(const SymbolIndex& ix, std::uint32_t id,
                                                        std::string_view key_text,
                                                        std::optional<std::string_view> parent_text) {
  const std::string key = ascii_lower(key_text);
  const std::optional<std::string> parent =
      parent_text ? std::optional<std::string>(ascii_lower(*parent_text)) : std::nullopt;
  const bool numeric = parse_u32(key_text).has_value();

  // Without a parent both tests are false, so a bare number or `id` at the top level matches no
  // kind.
  auto parent_equals = [&](std::string_view word) { return parent && *parent == word; };
  auto parent_contains = [&](std::string_view word) { return parent && contains(*parent, word); };

  // `id` needs a parent that is exactly `state`, so an `id` inside `state_event` is not taken for
  // a state's. A numeric key needs only a parent containing the word: `42` under `states` is
  // looked up as a state.
  const bool is_state = contains(key, "state") || contains(key, "capital") || key == "add_core_of" ||
                        key == "add_claim_by" || (key == "id" && parent_equals("state")) ||
                        (numeric && parent_contains("state"));
  const bool is_region = contains(key, "strategic_region") || (key == "id" && parent_equals("strategic_region")) ||
                         (numeric && parent_contains("strategic_region"));
  const bool is_province = contains(key, "province") || key == "victory_points" ||
                           (numeric && (parent_contains("province") || parent_equals("victory_points")));

  Locations out;
  if (is_state) add_record(out, ix.states, id, IndexKind::State);
  if (is_region) add_record(out, ix.strategic_regions, id, IndexKind::StrategicRegion);
  if (is_province) add_record(out, ix.provinces, id, IndexKind::Province);
  return out;
}

}  // namespace qmk
