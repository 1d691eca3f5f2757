#include "features/rename/rename_category.h"

namespace qmk {

bool names_localisation_keys(RenameCategory category) { return category == RenameCategory::Ideas; }

std::optional<RenameCategory> rename_category_for(IndexKind kind) {
  switch (kind) {
    case IndexKind::Event: return RenameCategory::Events;
    case IndexKind::ScriptedTrigger: return RenameCategory::ScriptedTriggers;
    case IndexKind::ScriptedEffect: return RenameCategory::ScriptedEffects;
    case IndexKind::Idea: return RenameCategory::Ideas;
    case IndexKind::Character: return RenameCategory::Characters;
    case IndexKind::Variable: return RenameCategory::Variables;
    case IndexKind::LeaderAbility: return RenameCategory::LeaderAbilities;
    case IndexKind::TextColour: return RenameCategory::TextColors;
    default: return std::nullopt;
  }
}

}  // namespace qmk
