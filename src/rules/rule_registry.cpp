// The rule slots of the engine, in their fixed calling order. To add a rule,
// include its topic header and put its factory in place of nullptr.
#include "rules/rule_registry.h"

#include <array>

#include "rules/country_tags.h"
#include "rules/event_namespaces.h"
#include "rules/events.h"
#include "rules/focus_search_filters.h"
#include "rules/ideas.h"
#include "rules/ideologies.h"
#include "rules/loc_keys.h"
#include "rules/achievements.h"
#include "rules/ai_areas.h"
#include "rules/buildings.h"
#include "rules/character_assets.h"
#include "rules/characters.h"
#include "rules/decisions.h"
#include "rules/division_templates.h"
#include "rules/provinces.h"
#include "rules/scope_rule.h"
#include "rules/terrain.h"
#include "rules/sound_effects.h"
#include "rules/sprites.h"
#include "rules/traits.h"
#include "rules/variables.h"

namespace qmk {
namespace {

// Position in the table is the calling order, so moving a line changes when its rule runs. The
// size is written out: one entry too many does not compile, while one too few leaves a last slot
// with an empty name and a null factory. Change the number together with the list.
constexpr std::array<StatefulRuleSlot, 10> kStatefulSlots = {{
    {"BuildingLevelRule", make_building_level_rule},
    {"PortraitSpriteRule", make_portrait_sprite_rule},
    {"CharacterSkillRule", make_character_skill_rule},
    {"AbilityRule", make_ability_rule},
    {"AceModifierRule", make_ace_modifier_rule},
    {"AiAreasRule", make_ai_areas_rule},
    {"VictoryPointRule", make_victory_point_rule},
    {"DivisionTemplateRule", make_division_template_rule},
    {"EventRule", make_event_rule},
    {"DecisionRule", make_decision_rule},
}};

// The table stores the factories without calling them, so no rule object exists until a caller
// invokes `make` with a RuleSetup. An entry has to go into the table that fits its factory's type:
// those here return a StatelessRule.
constexpr std::array<StatelessRuleSlot, 18> kStatelessSlots = {{
    {"AchievementLocRule", make_achievement_loc_rule},
    {"AbilityReferenceRule", make_ability_reference_rule},
    {"CountryTagRule", make_country_tag_rule},
    {"CountryMetadataSpriteRule", make_country_metadata_sprite_rule},
    {"FocusSearchFilterRule", make_focus_search_filter_rule},
    {"IdeologyReferenceRule", make_ideology_reference_rule},
    {"IdeaReferenceRule", make_idea_reference_rule},
    {"LocalisationKeyRule", make_localisation_key_rule},
    {"ProvinceReferenceRule", make_province_reference_rule},
    {"SoundEffectRule", make_sound_effect_rule},
    {"IdeaSpriteRule", make_idea_sprite_rule},
    {"BuildingResourceRule", make_building_resource_rule},
    {"TerrainRule", make_terrain_rule},
    {"TraitReferenceRule", make_trait_reference_rule},
    {"DuplicateNamespaceRule", make_duplicate_namespace_rule},
    {"DecisionCategoryRule", make_decision_category_rule},
    {"ScopeRule", make_scope_rule},
    {"VariableRule", make_variable_rule},
}};

}  // namespace

// The span views an array with static storage, so it stays valid for the whole run and nothing is
// copied.
std::span<const StatefulRuleSlot> stateful_rule_slots() { return kStatefulSlots; }

// The length comes from the array's type, so a caller looping over the span picks up an added slot
// by itself.
std::span<const StatelessRuleSlot> stateless_rule_slots() { return kStatelessSlots; }

}  // namespace qmk
