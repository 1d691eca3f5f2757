#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "data/variable_reference.h"
#include "index/index_kind.h"
#include "index/layer_fields.h"
#include "index/symbol_index.h"
#include "utils/line_col_range.h"

namespace qmk::test {

// Runs `f` on the layered kind map of `kind`; throws for the kinds that are
// not layered (variables, event targets, strategic regions, provinces,
// states) and for the decision-category code. Country tags (43) give the tag
// map, not the aliases.
template <class F>
decltype(auto) visit_layered_map(SymbolIndex& ix, IndexKind kind, F&& f) {
  using K = IndexKind;
  switch (kind) {
    case K::ScriptedTrigger:
      return f(ix.scripted_triggers);
    case K::ScriptedEffect:
      return f(ix.scripted_effects);
    case K::ScriptedLocalisation:
      return f(ix.scripted_localisation);
    case K::Ideology:
      return f(ix.ideologies);
    case K::SubIdeology:
      return f(ix.sub_ideologies);
    case K::Trait:
      return f(ix.traits);
    case K::Sprite:
      return f(ix.sprites);
    case K::Idea:
      return f(ix.ideas);
    case K::Character:
      return f(ix.characters);
    case K::Event:
      return f(ix.events);
    case K::NationalFocus:
      return f(ix.national_focuses);
    case K::LeaderAbility:
      return f(ix.leader_abilities);
    case K::AceModifier:
      return f(ix.ace_modifiers);
    case K::Achievement:
      return f(ix.achievements);
    case K::AiArea:
      return f(ix.ai_areas);
    case K::CustomModifier:
      return f(ix.custom_modifiers);
    case K::MusicAsset:
      return f(ix.music_assets);
    case K::MusicStation:
      return f(ix.music_stations);
    case K::Song:
      return f(ix.songs);
    case K::Sound:
      return f(ix.sounds);
    case K::SoundEffect:
      return f(ix.sound_effects);
    case K::SoundFalloff:
      return f(ix.sound_falloffs);
    case K::SoundCategory:
      return f(ix.sound_categories);
    case K::AdjacencyRule:
      return f(ix.adjacency_rules);
    case K::BalanceOfPower:
      return f(ix.balance_of_power);
    case K::EventNamespace:
      return f(ix.event_namespaces);
    case K::Terrain:
      return f(ix.terrain);
    case K::Portrait:
      return f(ix.portraits);
    case K::Building:
      return f(ix.buildings);
    case K::AiStrategyPlan:
      return f(ix.ai_strategy_plans);
    case K::LocalisationKey:
      return f(ix.localisation_keys);
    case K::CountryTag:
      return f(ix.country_tags);
    case K::TextColour:
      return f(ix.text_colours);
    case K::Decision:
      return f(ix.decisions);
    case K::Resource:
      return f(ix.resources);
    case K::StateCategory:
      return f(ix.state_categories);
    case K::DivisionTemplate:
      return f(ix.division_templates);
    case K::Fleet:
      return f(ix.fleets);
    case K::UnitType:
      return f(ix.unit_types);
    case K::Technology:
      return f(ix.technologies);
    case K::TechnologyCategory:
      return f(ix.technology_categories);
    default:
      break;
  }
  throw std::invalid_argument("no layered map for kind " + std::to_string(index_kind_code(kind)));
}

// Fills the kind maps of an index directly, as the extractors would. Every
// `add` puts a new layer on top of the name's existing ones, so the last one
// added is the layer in force. The record holds `name`, `file` and `range`;
// an optional `edit(record)` sets the fields of the kind (its parameter type
// must be the kind's record type).
class IndexFixture {
 public:
  IndexFixture();

  SymbolIndex& index() { return *index_; }
  const std::shared_ptr<SymbolIndex>& shared() const { return index_; }

  // A layered kind, or a variable or event-target occurrence (appended to the
  // name's list), or a strategic region, province or state (`name` is its
  // numeric id; the record is replaced).
  IndexFixture& add(IndexKind kind, std::string_view name, std::string_view file, LineColRange range = {});

  template <class Edit>
  IndexFixture& add(IndexKind kind, std::string_view name, std::string_view file, LineColRange range, Edit&& edit) {
    SymbolIndex& ix = *index_;
    switch (kind) {
      case IndexKind::Variable: {
        // Listed under its index name, as the scan lists it: the name item of
        // an operation unless `edit` gives another role.
        auto operation = [&edit](VariableRecord& r) {
          r.role = VariableRole::Operation;
          if constexpr (std::is_invocable_v<Edit&, VariableRecord&>)
            edit(r);
          else
            throw std::invalid_argument("field editor does not take this kind's record");
        };
        append(ix.variable_occurrences, variable_index_name(name), name, file, range, operation);
        return *this;
      }
      case IndexKind::EventTarget:
        append(ix.event_targets, name, name, file, range, edit);
        return *this;
      case IndexKind::StrategicRegion: {
        put(ix.strategic_regions, name, file, range, edit);
        // The region in force is also the top layer of its id, as the scan keeps them.
        const std::uint32_t id = static_cast<std::uint32_t>(std::stoul(std::string(name)));
        const auto region = ix.strategic_regions.get(id);
        auto guard = ix.strategic_region_layers.lock_key(id);
        if (auto* layers = guard.find(id))
          layers->push_layer(*region);
        else
          guard.try_emplace(id, *region);
        return *this;
      }
      case IndexKind::Province:
        put(ix.provinces, name, file, range, edit);
        return *this;
      case IndexKind::State:
        put(ix.states, name, file, range, edit);
        return *this;
      default:
        break;
    }
    visit_layered_map(ix, kind, [&](auto& map) { push(map, name, file, range, edit); });
    return *this;
  }

  // Maps without a code of their own.
  IndexFixture& add_tag_alias(std::string_view name, std::string_view file, LineColRange range = {});
  IndexFixture& add_continent(std::string_view name, std::string_view file, LineColRange range = {});
  IndexFixture& add_modifier_mapping(std::string_view modifier, std::string_view loc_key);

 private:
  template <class R, class Edit>
  static R record(std::string_view name, std::string_view file, LineColRange range, Edit& edit) {
    R r = make_layer<R>(name, SharedStr(file), range);
    if constexpr (std::is_invocable_v<Edit&, R&>)
      edit(r);
    else
      throw std::invalid_argument("field editor does not take this kind's record");
    return r;
  }

  template <class R, class Edit>
  static void push(KindMap<R>& map, std::string_view name, std::string_view file, LineColRange range, Edit& edit) {
    R r = record<R>(name, file, range, edit);
    auto guard = map.lock_key(name);
    if (auto* value = guard.find(name))
      value->push_layer(std::move(r));
    else
      guard.try_emplace(SharedStr(name), LayeredValue<R>(std::move(r)));
  }

  template <class R, class Edit>
  static void append(OccurrenceMap<R>& map, std::string_view key, std::string_view name, std::string_view file,
                     LineColRange range, Edit& edit) {
    R r = record<R>(name, file, range, edit);
    auto guard = map.lock_key(key);
    guard.try_emplace(SharedStr(key)).first->push_back(std::move(r));
  }

  template <class R, class Edit>
  static void put(ShardedMap<std::uint32_t, R>& map, std::string_view id_text, std::string_view file,
                  LineColRange range, Edit& edit) {
    const std::uint32_t id = static_cast<std::uint32_t>(std::stoul(std::string(id_text)));
    R r = record<R>(id_text, file, range, edit);
    if constexpr (requires { r.id = id; }) r.id = id;
    map.insert(id, std::move(r));
  }

  std::shared_ptr<SymbolIndex> index_;
};

// A range on one line.
constexpr LineColRange on_line(std::uint32_t line, std::uint32_t start_col, std::uint32_t end_col) {
  return LineColRange{line, start_col, line, end_col};
}

}  // namespace qmk::test
