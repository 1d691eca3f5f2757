#include "index/definition_scopes.h"

#include <array>

#include "utils/ascii_case.h"

namespace qmk {
namespace {

using B = DefinitionBlock;

// A block of data.
constexpr B data(std::string_view pattern) {
  return B{pattern, Scope::Unknown, Scope::Unknown, Scope::Unknown, true};
}
// The scope of script that runs on something the model has no value for.
constexpr Scope kUnnamed = Scope::Unknown;

// A character's roles and its own script run on the character; the country
// that owns it is reached through country triggers (see the scope rule). An
// advisor is hired and dismissed by a country: that country is ROOT there.
constexpr B kCharacters[] = {
    {"characters/*", Scope::Character},
    data("characters/*/instance?/portraits"),
    {"characters/*/instance?/*/available", Scope::Character},
    // Whether a role may exist at all is a test on the country.
    {"characters/*/instance?/*/allowed", Scope::Country},
    {"characters/*/instance?/advisor/on_add|on_remove", Scope::Character, Scope::Country},
};

constexpr B kLeaderTraits[] = {
    {"leader_traits/*", Scope::ModifierBag},
};

// A unit leader's trait: data, modifiers, and triggers on the leader.
constexpr B kUnitLeaderTraits[] = {
    data("leader_traits/*"),
    {"leader_traits/*/unit_trigger|allowed|prerequisites|new_commander_weight", Scope::Character},
    {"leader_traits/*/new_commander_weight/modifier", Scope::Character},
    // An army leader gains experience in combat: the test runs on its units;
    // an operative's test runs on the operative.
    {"leader_traits/*/gain_xp", Scope::Unit},
    {"leader_traits/*/gain_xp/modifier", Scope::Unit},
    {"leader_traits/*/gain_xp_leader", Scope::Character},
    {"leader_traits/*/gain_xp_leader/modifier", Scope::Character},
    {"leader_traits/*/modifier|non_shared_modifier|corps_commander_modifier|field_marshal_modifier|"
     "sub_unit_modifiers",
     Scope::ModifierBag},
    {"*/*", Scope::ModifierBag},
};

constexpr B kIdeas[] = {
    {"ideas/*/*/modifier|targeted_modifier|research_bonus|equipment_bonus", Scope::ModifierBag},
    data("ideas/*/*/rule"),
};

// An organisation is data; its script runs on the organisation, which the
// model has no value for, except `allowed`, which runs on the country.
constexpr B kOrganisations[] = {
    data("*"),
    {"*/allowed", Scope::Country},
};

constexpr B kTechnologySharing[] = {
    data("technology_sharing_group"),
    {"technology_sharing_group/available", Scope::Country},
};

constexpr B kProfilePictures[] = {
    data("profile_pictures|profile_backgrounds"),
    data("profile_pictures|profile_backgrounds/*"),
};

// A tactic is data; the weights of its `base` test the combatant, which the
// model has no value for.
constexpr B kCombatTactics[] = {
    data("*"),
    {"*/base/modifier", kUnnamed},
};

// A balance of power and its ranges run on the country that holds it.
constexpr B kBalanceOfPower[] = {
    {"*", Scope::Country},
    {"*/side?/range/modifier", Scope::ModifierBag},
};

// A raid is data; its script runs on the raid, which the model has no value
// for; who may use it is a country test.
constexpr B kRaids[] = {
    data("categories/*"),
    data("types/*"),
    {"categories/*/visible|available", Scope::Country},
    {"types/*/allowed", Scope::Country},
};

// Resistance activities run on the occupied state.
constexpr B kResistanceActivities[] = {
    {"*", Scope::State},
    {"*/available|effect|weight", Scope::State},
};

// A law applies to an occupied state; who may pick it is a country test.
constexpr B kOccupationLaws[] = {
    data("*"),
    {"*/visible", Scope::Country},
    {"*/ai_will_do", Scope::State},
    {"*/ai_will_do/modifier", Scope::State},
    {"*/state_modifier|suppressed_state_modifier", Scope::ModifierBag},
};

constexpr B kAgencyUpgrades[] = {
    data("*/*"),
    {"*/*/available|visible|ai_will_do", Scope::Country},
};

constexpr B kStateCategories[] = {
    {"state_categories/*", Scope::ModifierBag},
};

constexpr B kGeneration[] = {
    data("*"),
};

// An inlay window's tests run on the country whose focus tree shows it.
constexpr B kFocusInlays[] = {
    data("*"),
    {"*/visible", Scope::Country},
    {"*/scripted_images/*/*", Scope::Country},
};

// A special project and its rewards: data around effects on the country,
// the facility's state and the scientist; the rest of its script runs on the
// project, which the model has no value for.
constexpr B kSpecialProjects[] = {
    data("*"),
    {"*/allowed", Scope::Country},
    {"*/project_output|option/iteration_output?/country_effects", Scope::Country},
    {"*/project_output|option/iteration_output?/facility_state_effects", Scope::State},
    {"*/project_output|option/iteration_output?/scientist_effects", Scope::Character},
};

constexpr B kAiResearch[] = {
    data("*/research"),
};

constexpr B kAiStrategies[] = {
    data("*/ai_strategy"),
};

constexpr B kResistanceModifiers[] = {
    data("*"),
    {"*/visible", Scope::Country},
    {"*/state_modifier", Scope::ModifierBag},
};

constexpr B kScientistTraits[] = {
    {"*/modifier", Scope::ModifierBag},
};

// A technology's own keys are modifiers; blocks under it hold data or the
// stats of a unit type, apart from the tests and effects on the country.
constexpr B kTechnologies[] = {
    {"technologies/*", Scope::ModifierBag},
    {"technologies/*/allow|allow_branch|ai_will_do|on_research_complete|on_research_complete_limit",
     Scope::Country},
    {"technologies/*/*", Scope::ModifierBag},
};

constexpr B kTerrain[] = {
    {"categories/*", Scope::ModifierBag},
};

constexpr B kWargoals[] = {
    data("wargoal_types/*"),
    {"wargoal_types/*/allowed|available", Scope::Country},
    {"wargoal_types/*/take_states", Scope::State},
};

constexpr B kWeather[] = {
    data("settings"),
};

constexpr B kContinuousFocuses[] = {
    {"continuous_focus_palette/focus/modifier", Scope::ModifierBag},
};

constexpr B kBuildings[] = {
    data("buildings/*"),
};

constexpr B kModifierDefinitions[] = {
    data("*"),
};

constexpr B kOperationPhases[] = {
    data("*"),
    {"*/requirements", Scope::Country},
};

constexpr B kOrdersOfBattle[] = {
    data("air_wings/*/ace"),
};

constexpr B kAutonomousStates[] = {
    data("autonomy_state"),
    {"autonomy_state/allowed|ai_overlord_wants_garrison|ai_overlord_wants_lower|ai_subject_wants_higher|"
     "can_lose_level|can_take_level|use_for_peace_conference_weight",
     Scope::Country},
    {"autonomy_state/modifier", Scope::ModifierBag},
    data("autonomy_state/rule"),
};

constexpr B kIntelligenceAgencies[] = {
    data("intelligence_agency"),
    {"intelligence_agency/available|default", Scope::Country},
};

// An operation is data; its script runs on the operation, which the model
// has no value for. A peace conference's costs are data.
constexpr B kOperations[] = {
    data("*"),
};

constexpr B kPeaceConference[] = {
    data("*/*"),
};

constexpr B kStaticModifiers[] = {
    {"*", Scope::ModifierBag},
    {"*/valid_relation_trigger", Scope::Country},
};

constexpr B kUnits[] = {
    data("equipments|equipment_modules|sub_units"),
    {"*/can_use", Scope::Country},
    {"upgrades/*/level_requirements/*", Scope::Country},
    data("duplicate_archetypes"),
};

// A focus's complete_tooltip lists effects to show, not to run: the game
// writes them without the scope changes of the real reward.
constexpr B kFocusTrees[] = {
    {"focus_tree/focus/complete_tooltip", kUnnamed},
    {"shared_focus|joint_focus/complete_tooltip", kUnnamed},
};

// Whether a strait or canal is closed is asked of the country passing it.
constexpr B kAdjacencyRules[] = {
    data("adjacency_rule"),
    {"adjacency_rule/is_disabled", Scope::Country},
};

// A decision's highlighted states are tested one by one.
constexpr B kDecisions[] = {
    {"*/*/highlight_states/highlight_states_trigger", Scope::State},
};

// Event definitions run on the object their kind names.
constexpr B kEvents[] = {
    {"country_event|news_event|unit_leader_event", Scope::Country},
    {"state_event", Scope::State},
    {"state_event/immediate|after", Scope::State},
    {"operative_leader_event", Scope::Character},
    {"operative_leader_event/immediate|after", Scope::Character},
};

// A scripted GUI's tests and button effects run on the country of its
// context, which is also ROOT.
constexpr B kScriptedGuis[] = {
    data("scripted_gui/*"),
    {"scripted_gui/*/visible|available|ai_enabled|ai_check", Scope::Country, Scope::Country},
    data("scripted_gui/*/effects|triggers|ai_weights"),
    {"scripted_gui/*/effects|triggers|ai_weights/*", Scope::Country, Scope::Country},
};

// A diplomatic action runs on the country it targets; ROOT is the sender.
constexpr B kScriptedDiplomaticActions[] = {
    data("scripted_diplomatic_actions/*"),
    data("scripted_diplomatic_actions/*/ai_acceptance"),
    {"scripted_diplomatic_actions/*/ai_acceptance/*", Scope::Country, Scope::Country},
    {"scripted_diplomatic_actions/*/*", Scope::Country, Scope::Country},
};

// The peace AI is enabled by a test on its country; the weights of its
// demands run on scopes the model has no value for. Taking a state is
// weighed with ROOT the taking country and FROM the state.
constexpr B kAiPeace[] = {
    data("*"),
    {"*/enable", Scope::Country},
    {"*/take_states", kUnnamed, Scope::Country, Scope::State},
    {"*/*", kUnnamed},
    {"*/*/*", kUnnamed},
};

// A dynamic modifier holds modifiers; its tests run on whatever it was added
// to (a country, a state, a character or a special project).
constexpr B kDynamicModifiers[] = {
    {"*", Scope::ModifierBag},
    {"*/enable|remove_trigger", kUnnamed},
};

template <std::size_t N>
constexpr DefinitionKind kind(std::string_view folder, const B (&blocks)[N]) {
  return DefinitionKind{folder, std::span<const B>(blocks, N)};
}

// A country's history runs its effects from the file's top; a scripted
// trigger or effect runs its block.
constexpr DefinitionKind kCountryHistory{"/history/countries/", {}, 0};
constexpr DefinitionKind kScriptedTriggers{"/common/scripted_triggers/", {}, 1};
constexpr DefinitionKind kScriptedEffects{"/common/scripted_effects/", {}, 1};

constexpr std::array kKinds = {
    kind("/common/characters/", kCharacters),
    kind("/common/country_leader/", kLeaderTraits),
    kind("/common/ideas/", kIdeas),
    kind("/common/military_industrial_organization/", kOrganisations),
    kind("/common/technology_sharing/", kTechnologySharing),
    kind("/common/profile_pictures/", kProfilePictures),
    kind("/common/profile_backgrounds/", kProfilePictures),
    kind("/common/combat_tactics.txt", kCombatTactics),
    kind("/common/autonomous_states/", kAutonomousStates),
    kind("/common/intelligence_agencies/", kIntelligenceAgencies),
    kind("/common/operations/", kOperations),
    kind("/common/peace_conference/", kPeaceConference),
    kind("/common/modifiers/", kStaticModifiers),
    kind("/common/units/", kUnits),
    kind("/common/unit_leader/", kUnitLeaderTraits),
    kind("/common/bop/", kBalanceOfPower),
    kind("/common/raids/", kRaids),
    kind("/common/resistance_activity/", kResistanceActivities),
    kind("/common/occupation_laws/", kOccupationLaws),
    kind("/common/intelligence_agency_upgrades/", kAgencyUpgrades),
    kind("/common/state_category/", kStateCategories),
    kind("/common/generation/", kGeneration),
    kind("/common/focus_inlay_windows/", kFocusInlays),
    kind("/common/special_projects/", kSpecialProjects),
    kind("/common/ai_focuses/", kAiResearch),
    kind("/common/ai_strategy_plans/", kAiResearch),
    kind("/common/ai_strategy/", kAiStrategies),
    kind("/history/units/", kOrdersOfBattle),
    kind("/common/resistance_compliance_modifiers/", kResistanceModifiers),
    kind("/common/scientist_traits/", kScientistTraits),
    kind("/common/technologies/", kTechnologies),
    kind("/common/terrain/", kTerrain),
    kind("/common/wargoals/", kWargoals),
    kind("/common/weather.txt", kWeather),
    kind("/common/continuous_focus/", kContinuousFocuses),
    kind("/common/buildings/", kBuildings),
    kind("/common/modifier_definitions/", kModifierDefinitions),
    kind("/common/operation_phases/", kOperationPhases),
    kind("/common/decisions/", kDecisions),
    kind("/common/national_focus/", kFocusTrees),
    kind("/map/adjacency_rules.txt", kAdjacencyRules),
    kind("/events/", kEvents),
    kind("/common/scripted_guis/", kScriptedGuis),
    kind("/common/scripted_diplomatic_actions/", kScriptedDiplomaticActions),
    kind("/common/ai_peace/", kAiPeace),
    kind("/common/dynamic_modifiers/", kDynamicModifiers),
    kCountryHistory,
    kScriptedTriggers,
    kScriptedEffects,
};

constexpr std::string_view kScriptBlockKeys[] = {
    "after", "ai_will_do", "allow_branch", "allowed", "allowed_civil_war", "allowed_to_remove", "available",
    "bypass", "bypass_effect", "can_use", "cancel", "cancel_effect", "cancel_trigger", "chance", "complete_effect",
    "complete_tooltip", "completion_reward", "completion_reward_joint_member", "completion_reward_joint_originator",
    "do_effect", "effect", "else", "else_if", "enable", "happened", "historical_ai", "immediate", "joint_trigger", "limit",
    "on_activate", "on_add", "on_complete", "on_deactivate", "on_remove", "on_start", "option", "possible",
    "potential", "remove_effect", "remove_trigger", "select_effect", "target_root_trigger", "target_trigger",
    "timeout_effect", "trigger", "visible",
};

// One key of a pattern against one key of a path.
bool segment_matches(std::string_view segment, std::string_view key) {
  if (segment == "*") return true;
  while (!segment.empty()) {
    const std::size_t bar = segment.find('|');
    if (equals_ignore_ascii_case(segment.substr(0, bar), key)) return true;
    if (bar == std::string_view::npos) break;
    segment.remove_prefix(bar + 1);
  }
  return false;
}

bool matches_from(std::string_view pattern, std::span<const std::string_view> path) {
  if (pattern.empty()) return path.empty();
  const std::size_t slash = pattern.find('/');
  std::string_view segment = pattern.substr(0, slash);
  const std::string_view rest = slash == std::string_view::npos ? std::string_view() : pattern.substr(slash + 1);
  const bool optional = segment.ends_with('?');
  if (optional) {
    segment.remove_suffix(1);
    if (matches_from(rest, path)) return true;
  }
  return !path.empty() && segment_matches(segment, path.front()) && matches_from(rest, path.subspan(1));
}

}  // namespace

bool definition_pattern_matches(std::string_view pattern, std::span<const std::string_view> path) {
  return !path.empty() && matches_from(pattern, path);
}

bool runs_in_caller_scope(std::string_view location) {
  static constexpr std::string_view kFolders[] = {
      "/common/scripted_triggers/",
      "/common/scripted_effects/",
      "/common/scripted_localisation/",
      "/common/dynamic_modifiers/",
  };
  for (std::string_view folder : kFolders)
    if (location.find(folder) != std::string_view::npos) return true;
  return false;
}

bool is_script_block_key(std::string_view key) {
  for (std::string_view k : kScriptBlockKeys)
    if (equals_ignore_ascii_case(k, key)) return true;
  return false;
}

const DefinitionKind* definition_kind_of(std::string_view location) {
  for (const DefinitionKind& k : kKinds)
    if (location.find(k.folder) != std::string_view::npos) return &k;
  return nullptr;
}

const DefinitionBlock* definition_block_of(const DefinitionKind& kind, std::span<const std::string_view> path) {
  for (const DefinitionBlock& block : kind.blocks)
    if (definition_pattern_matches(block.pattern, path)) return &block;
  return nullptr;
}

std::optional<Scope> definition_block_scope(const DefinitionKind& kind, std::span<const std::string_view> path) {
  if (const DefinitionBlock* block = definition_block_of(kind, path)) return block->scope;
  return std::nullopt;
}

}  // namespace qmk
