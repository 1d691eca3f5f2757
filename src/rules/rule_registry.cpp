// The rule slots of the engine, in their fixed calling order. To add a rule,
// include its topic header and put its factory in place of nullptr.
#include "rules/rule_registry.h"

#include <array>

#include "rules/scope_rule.h"
#include "rules/variables.h"

namespace qmk {
namespace {

constexpr std::array<StatefulRuleSlot, 10> kStatefulSlots = {{
    {"BuildingLevelRule", nullptr},
    {"PortraitSpriteRule", nullptr},
    {"CharacterSkillRule", nullptr},
    {"AbilityRule", nullptr},
    {"AceModifierRule", nullptr},
    {"AiAreasRule", nullptr},
    {"VictoryPointRule", nullptr},
    {"DivisionTemplateRule", nullptr},
    {"EventRule", nullptr},
    {"DecisionRule", nullptr},
}};

constexpr std::array<StatelessRuleSlot, 18> kStatelessSlots = {{
    {"AchievementLocRule", nullptr},
    {"AbilityReferenceRule", nullptr},
    {"CountryTagRule", nullptr},
    {"CountryMetadataSpriteRule", nullptr},
    {"FocusSearchFilterRule", nullptr},
    {"IdeologyReferenceRule", nullptr},
    {"IdeaReferenceRule", nullptr},
    {"LocalisationKeyRule", nullptr},
    {"ProvinceReferenceRule", nullptr},
    {"SoundEffectRule", nullptr},
    {"IdeaSpriteRule", nullptr},
    {"BuildingResourceRule", nullptr},
    {"TerrainRule", nullptr},
    {"TraitReferenceRule", nullptr},
    {"DuplicateNamespaceRule", nullptr},
    {"DecisionCategoryRule", nullptr},
    {"ScopeRule", make_scope_rule},
    {"VariableRule", make_variable_rule},
}};

}  // namespace

std::span<const StatefulRuleSlot> stateful_rule_slots() { return kStatefulSlots; }

std::span<const StatelessRuleSlot> stateless_rule_slots() { return kStatelessSlots; }

}  // namespace qmk
