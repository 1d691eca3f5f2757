#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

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

// Whether two spellings name one name of the family: of an event, one id as
// the duplicate check compares them (`same_event_id`); else the same text.
bool same_name(RenameCategory category, std::string_view a, std::string_view b);

// A cheap test before a parse: whether `text` can hold a site of `name`.
// It spells the name; of an event any spelling of the id, so it holds the
// namespace and its "." in some letter case (the whole id, of one without
// a number).
bool may_spell(std::string_view text, std::string_view name, RenameCategory category);

}  // namespace qmk
