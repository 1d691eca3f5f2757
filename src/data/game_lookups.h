#pragma once

#include <optional>
#include <string_view>

#include "data/hoi4_data.h"
#include "data/scope.h"

namespace qmk {

// Read-only view on one entry map of GAME_DATA; the first use loads it.
struct EntityMapRef {
  EntityMap AllDataV2::*member;

  const EntityMap& operator*() const { return (*GAME_DATA).*member; }
  const EntityMap* operator->() const { return &**this; }
};

inline constexpr EntityMapRef GAME_TRIGGERS{&AllDataV2::triggers};
inline constexpr EntityMapRef GAME_EFFECTS{&AllDataV2::effects};
inline constexpr EntityMapRef GAME_MODIFIERS{&AllDataV2::modifiers};

// Each lookup searches GAME_DATA, or the database passed in. Results are null
// (or none) when nothing matches and live as long as the database.

// Triggers, then effects, then modifiers; in each map the name as written,
// then ASCII-lower-cased.
const HOI4Entity* find_entity(const AllDataV2& data, std::string_view name);
const HOI4Entity* find_entity(std::string_view name);

// The parameter of the entity that `find_entity` finds, as written, then
// ASCII-lower-cased.
const ParameterDef* find_parameter(const AllDataV2& data, std::string_view entity, std::string_view parameter);
const ParameterDef* find_parameter(std::string_view entity, std::string_view parameter);

// The link `key` (matched lower-cased only) of the scope information stored
// under the display name of `scope`.
const ChainTarget* find_chain_target(const AllDataV2& data, Scope scope, std::string_view key);
const ChainTarget* find_chain_target(Scope scope, std::string_view key);

// Pushed scope of the first trigger or effect of that name (modifiers are not
// searched); none when there is no such entry or it opens no scope.
std::optional<Scope> pushed_scope_of(const AllDataV2& data, std::string_view name);
std::optional<Scope> pushed_scope_of(std::string_view name);

}  // namespace qmk
