/*
 * Looks up entities, parameters, chain targets and pushed scopes by name in the game data,
 * forgiving capitals in the name asked for. Each lookup has a form that takes the data and one
 * that uses the embedded database. Pointers returned lead into that data, so they are not the
 * caller's to free, and null means not found.
 */
#include "data/game_lookups.h"

#include <string>

#include "utils/ascii_case.h"

namespace qmk {

namespace {

// The installed Abseil has a string_view type of its own.
absl::string_view as_absl(std::string_view text) { return {text.data(), text.size()}; }

// The entry under `name`, else under its lower-cased form. Lower-casing a
// name without capitals would repeat the first lookup, so it is skipped.
template <typename Map>
const typename Map::mapped_type* find_folded(const Map& map, std::string_view name) {
  if (map.empty()) return nullptr;
  // The exact spelling goes first, so a key stored with capitals can be found, though just by that
  // spelling: "FOO" reaches a key "foo", never a key "Foo".
  if (auto it = map.find(as_absl(name)); it != map.end()) return &it->second;
  if (!has_ascii_upper(name)) return nullptr;
  if (auto it = map.find(ascii_lower(name)); it != map.end()) return &it->second;
  return nullptr;
}

}  // namespace

// Triggers win over effects, and effects over modifiers, when a name is in more than one map.
const HOI4Entity* find_entity(const AllDataV2& data, std::string_view name) {
  if (const HOI4Entity* e = find_folded(data.triggers, name)) return e;
  if (const HOI4Entity* e = find_folded(data.effects, name)) return e;
  return find_folded(data.modifiers, name);
}

const HOI4Entity* find_entity(std::string_view name) { return find_entity(*GAME_DATA, name); }

const ParameterDef* find_parameter(const AllDataV2& data, std::string_view entity, std::string_view parameter) {
  const HOI4Entity* e = find_entity(data, entity);
  // Just the first entity of that name is searched; a parameter known only to an effect hidden by
  // a trigger gives null.
  return e ? find_folded(e->parameters, parameter) : nullptr;
}

const ParameterDef* find_parameter(std::string_view entity, std::string_view parameter) {
  return find_parameter(*GAME_DATA, entity, parameter);
}

const ChainTarget* find_chain_target(const AllDataV2& data, Scope scope, std::string_view key) {
  const auto info = data.scopes.find(as_absl(scope_display_name(scope)));
  if (info == data.scopes.end()) return nullptr;
  const auto& targets = info->second.chain_targets;
  // Unlike `find_folded`, a key with capitals is looked up in lower case alone.
  const auto it = has_ascii_upper(key) ? targets.find(ascii_lower(key)) : targets.find(as_absl(key));
  return it == targets.end() ? nullptr : &it->second;
}

const ChainTarget* find_chain_target(Scope scope, std::string_view key) {
  return find_chain_target(*GAME_DATA, scope, key);
}

std::optional<Scope> pushed_scope_of(const AllDataV2& data, std::string_view name) {
  const HOI4Entity* e = find_folded(data.triggers, name);
  if (e == nullptr) e = find_folded(data.effects, name);
  // A trigger that pushes no scope still hides an effect of the same name, and the answer is then
  // empty. Modifiers are not consulted.
  return e ? e->pushes_scope : std::nullopt;
}

std::optional<Scope> pushed_scope_of(std::string_view name) { return pushed_scope_of(*GAME_DATA, name); }

}  // namespace qmk
