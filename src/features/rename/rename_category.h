#pragma once

#include <cstdint>
#include <optional>

#include "index/index_kind.h"

namespace qmk {

// The rename family of a definition, chosen from its kind.
enum class RenameCategory : std::uint8_t {
  Events,
  ScriptedTriggers,
  ScriptedEffects,
  Ideas,
  Characters,
  Variables,
  LeaderAbilities,
  TextColors,
};

// Whether the family's names are also localisation keys, renamed with them.
bool names_localisation_keys(RenameCategory category);

// The family of `kind`; none for a kind that is not renamed.
std::optional<RenameCategory> rename_category_for(IndexKind kind);

}  // namespace qmk
