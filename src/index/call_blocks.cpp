#include "index/call_blocks.h"

#include <algorithm>
#include <array>
#include <span>

#include "utils/ascii_case.h"
#include "utils/lower_key.h"

namespace qmk {

// A block of a file kind, by its key path from the file's top (the patterns
// of `definition_pattern_matches`).
struct CallRow {
  std::string_view pattern;
  CallBlock kind;
};

// A file kind's top and the blocks it names.
struct CallFile {
  std::string_view folder;
  CallBlock top;
  std::span<const CallRow> rows;
};

namespace {

using K = CallBlock;

constexpr CallRow kScriptedEffects[] = {{"*", K::Effects}};
constexpr CallRow kScriptedTriggers[] = {{"*", K::Triggers}};
constexpr CallRow kStateHistory[] = {{"state", K::Data}, {"state/history", K::Effects}};
constexpr CallRow kScriptedGuis[] = {{"scripted_gui/*/effects/*", K::Effects},
                                     {"scripted_gui/*/triggers/*", K::Triggers}};
// An AI plan's or focus list's fields are data, but its tests.
constexpr CallRow kAiPlans[] = {{"*", K::Data}};
// A focus tree's weight for each country.
constexpr CallRow kFocusTrees[] = {{"focus_tree/country", K::Triggers}};
// An operation's outcomes, and its tests of the target and of each phase.
constexpr CallRow kOperations[] = {
    {"*/outcome_execute|outcome_extra_execute|outcome_potential", K::Effects},
    {"*/selection_target_state|target_weight", K::Triggers},
    {"*/phases/*/modifier", K::Triggers},
};
// A raid's tests of its target and the effects of each level of success.
constexpr CallRow kRaids[] = {
    {"types/*/show_target|launchable", K::Triggers},
    {"types/*/target_type/state", K::Triggers},
    {"types/*/success_levels/*/actor_effects|victim_effects|division_effects", K::Effects},
};
// The effects of reaching a level of compliance.
constexpr CallRow kComplianceModifiers[] = {{"*/on_enable", K::Effects}};
// The sender is ROOT, the receiver THIS; `ai_acceptance` names its weights.
constexpr CallRow kDiplomaticActions[] = {
    {"scripted_diplomatic_actions/*/on_sent_effect|reject_effect|reset_send_effect|reset_receive_effect",
     K::Effects},
    {"scripted_diplomatic_actions/*/selectable|can_be_sent|can_be_accepted|ai_desire", K::Triggers},
    {"scripted_diplomatic_actions/*/ai_acceptance/*", K::Triggers},
};
// A reward's weight; its options are data around effects.
constexpr CallRow kSpecialProjects[] = {
    {"*/weight", K::Triggers},
    {"*/unique_prototype_rewards/*/weight", K::Triggers},
    {"*/option", K::Data},
    {"*/unique_prototype_rewards/*/option", K::Data},
};
// A unit leader trait's tests, weights and effects.
constexpr CallRow kUnitLeaderTraits[] = {
    {"leader_traits/*/prerequisites|gain_xp|gain_xp_leader|unit_trigger|new_commander_weight", K::Triggers},
    {"leader_traits/*/daily_effect", K::Effects},
};
constexpr CallRow kAutonomousStates[] = {
    {"autonomy_state/ai_overlord_wants_garrison|ai_overlord_wants_lower|ai_subject_wants_higher|"
     "use_for_peace_conference_weight",
     K::Triggers},
};
// The tests of the states and countries an AI strategy targets.
constexpr CallRow kAiStrategies[] = {{"*/ai_strategy/state_trigger|country_trigger", K::Triggers}};
// A tactic's weights test the combatant.
constexpr CallRow kCombatTactics[] = {{"*/base/modifier", K::Triggers}};
// The tests a generated advisor meets for each trait.
constexpr CallRow kGeneration[] = {{"idea_generation/*/*/*", K::Triggers}};
// A war goal's tests of the states it takes and of puppeting or liberating.
constexpr CallRow kWargoals[] = {{"wargoal_types/*/take_states|puppet|liberate", K::Triggers}};
// The test that makes an agency's logo a country's default.
constexpr CallRow kIntelligenceAgencies[] = {{"intelligence_agency/default", K::Triggers}};
// The test of each image an inlay window may show.
constexpr CallRow kFocusInlays[] = {{"*/scripted_images/*/*", K::Triggers}};
// An order of battle's units are data; its instant effects run on the country.
constexpr CallRow kOrdersOfBattle[] = {{"units", K::Data}, {"instant_effect", K::Effects}};
// Equipment and buildings: whether they may be built or lent.
constexpr CallRow kUnits[] = {{"equipments/*/can_be_produced|can_be_lend_leased", K::Triggers}};
constexpr CallRow kBuildings[] = {{"buildings/*/dlc_allowed", K::Triggers}};

template <std::size_t N>
constexpr CallFile file(std::string_view folder, CallBlock top, const CallRow (&rows)[N]) {
  return CallFile{folder, top, std::span<const CallRow>(rows, N)};
}

// A country's history and the game's general history run their effects from
// the file's top.
constexpr std::array kFiles = {
    file("/common/scripted_effects/", K::Data, kScriptedEffects),
    file("/common/scripted_triggers/", K::Data, kScriptedTriggers),
    file("/history/states/", K::Data, kStateHistory),
    file("/common/scripted_guis/", K::Unknown, kScriptedGuis),
    file("/common/national_focus/", K::Unknown, kFocusTrees),
    file("/common/ai_strategy_plans/", K::Data, kAiPlans),
    file("/common/ai_focuses/", K::Data, kAiPlans),
    file("/common/operations/", K::Unknown, kOperations),
    file("/common/raids/", K::Unknown, kRaids),
    file("/common/resistance_compliance_modifiers/", K::Unknown, kComplianceModifiers),
    file("/common/scripted_diplomatic_actions/", K::Unknown, kDiplomaticActions),
    file("/common/special_projects/", K::Unknown, kSpecialProjects),
    file("/common/unit_leader/", K::Unknown, kUnitLeaderTraits),
    file("/common/autonomous_states/", K::Unknown, kAutonomousStates),
    file("/common/units/", K::Unknown, kUnits),
    file("/common/buildings/", K::Unknown, kBuildings),
    file("/common/ai_strategy/", K::Unknown, kAiStrategies),
    file("/common/combat_tactics.txt", K::Unknown, kCombatTactics),
    file("/common/generation/", K::Unknown, kGeneration),
    file("/common/wargoals/", K::Unknown, kWargoals),
    file("/history/units/", K::Unknown, kOrdersOfBattle),
    file("/common/intelligence_agencies/", K::Unknown, kIntelligenceAgencies),
    file("/common/focus_inlay_windows/", K::Unknown, kFocusInlays),
    CallFile{"/history/countries/", K::Effects, {}},
    CallFile{"/history/general/", K::Effects, {}},
};

// The keys of definitions' and entries' blocks that hold triggers, and
// those that hold effects, wherever they stand outside a trigger block. An
// advisor's `do_effect` tests whether it may be hired.
constexpr std::string_view kTriggerKeys[] = {
    "abort", "activation", "ai_chance", "ai_will_do", "allow", "allow_branch", "allowed", "allowed_civil_war",
    "allowed_to_remove", "available", "bypass", "can_lose_level", "can_take_level", "can_use", "cancel",
    "cancel_trigger", "custom_cost_trigger", "do_effect", "enable", "enabled", "happened",
    "highlight_states_trigger", "historical_ai", "is_disabled", "joint_trigger", "limit", "mean_time_to_happen",
    "on_research_complete_limit", "possible", "potential", "priority", "remove_trigger", "requirements",
    "target_root_trigger", "target_trigger", "trigger", "unit_trigger", "valid_relation_trigger", "visible",
};
constexpr std::string_view kEffectKeys[] = {
    "after", "bypass_effect", "cancel_effect", "complete_effect", "complete_tooltip", "completion_reward",
    "completion_reward_joint_member", "completion_reward_joint_originator", "country_effects", "effect",
    "facility_state_effects", "immediate", "on_activate", "on_add", "on_cancel", "on_complete", "on_deactivate",
    "on_remove", "on_research_complete", "on_start", "option", "remove_effect", "scientist_effects",
    "select_effect", "timeout_effect",
};
// Effects with arguments whose block still runs effects (loops, conditions,
// the new country of a civil war), besides those that enter a scope.
constexpr std::string_view kScriptEffectsWithArguments[] = {
    "for_each_loop", "for_each_scope_loop", "for_loop_effect", "if", "meta_effect", "random", "start_civil_war",
    "while_loop_effect",
};
// Effects the database lists without arguments whose block holds them.
constexpr std::string_view kArgumentEffects[] = {"create_unit", "damage_units", "generate_character", "set_portraits"};

// The arguments of effects that hold triggers: which characters stay and
// which states go with a civil war or a transfer of units, and where new
// units are placed.
struct TriggerArgument {
  std::string_view effect;
  std::string_view argument;
};
constexpr TriggerArgument kTriggerArguments[] = {
    {"start_civil_war", "keep_unit_leaders_trigger"},
    {"start_civil_war", "keep_scientists_trigger"},
    {"start_civil_war", "states_filter"},
    {"transfer_units_fraction", "keep_unit_leaders_trigger"},
    {"transfer_units_fraction", "states_filter"},
    {"create_unit", "country_score"},
};

bool listed(std::span<const std::string_view> keys, std::string_view lower) {
  return std::find(keys.begin(), keys.end(), lower) != keys.end();
}

const HOI4Entity* find_in(const EntityMap& map, std::string_view key) {
  const auto it = map.find(absl::string_view(key.data(), key.size()));
  return it == map.end() ? nullptr : &it->second;
}

// An effect whose block holds its arguments, not effects.
bool holds_effect_arguments(const AllDataV2& data, std::string_view lower) {
  if (listed(kArgumentEffects, lower)) return true;
  const HOI4Entity* effect = find_in(data.effects, lower);
  return effect && effect->block_type != BlockType::EffectScope && !effect->parameters.empty() &&
         !effect->param_container && !listed(kScriptEffectsWithArguments, lower);
}

bool is_trigger_argument(std::string_view entry, std::string_view lower) {
  return std::any_of(std::begin(kTriggerArguments), std::end(kTriggerArguments), [&](const TriggerArgument& a) {
    return a.argument == lower && equals_ignore_ascii_case(a.effect, entry);
  });
}

// The file table of `path`: a key below its root, or a whole path.
const CallFile* call_file_of(std::string_view path) {
  for (const CallFile& f : kFiles) {
    const std::string_view inner = f.folder.substr(1);
    if (path.starts_with(inner) || path.find(f.folder) != std::string_view::npos) return &f;
  }
  return nullptr;
}

std::string rooted(std::string_view path) {
  return path.starts_with('/') ? std::string(path) : "/" + std::string(path);
}

}  // namespace

CallBlockWalk::CallBlockWalk(std::string_view path) : CallBlockWalk(path, *GAME_DATA) {}

CallBlockWalk::CallBlockWalk(std::string_view path, const AllDataV2& data) : data_(data) {
  if (path.empty()) return;
  if (const CallFile* f = call_file_of(path)) {
    file_ = f;
    top_ = f->top;
  }
  definitions_ = definition_kind_of(rooted(path));
}

CallBlock CallBlockWalk::enter(std::string_view key) {
  keys_.push_back(key);
  const CallBlock kind = kind_of(key);
  kinds_.push_back(kind);
  return kind;
}

void CallBlockWalk::leave() {
  if (kinds_.empty()) return;
  kinds_.pop_back();
  keys_.pop_back();
}

CallBlock CallBlockWalk::kind_of(std::string_view key) const {
  const CallBlock around = current();
  if (around == K::Triggers) return K::Triggers;
  const LowerKey lower(key);
  if (keys_.size() > 1 && is_trigger_argument(keys_[keys_.size() - 2], lower)) return K::Triggers;
  if (file_)
    for (const CallRow& row : file_->rows)
      if (definition_pattern_matches(row.pattern, keys_)) return row.kind;
  if (listed(kTriggerKeys, lower)) return K::Triggers;
  if (around == K::Effects) {
    // A weight's modifier tests, as the triggers do.
    if (lower.view() == "modifier") return K::Triggers;
    if (holds_effect_arguments(data_, lower)) return K::Data;
    if (find_in(data_.triggers, lower) && !find_in(data_.effects, lower)) return K::Triggers;
    return K::Effects;
  }
  if (listed(kEffectKeys, lower)) return K::Effects;
  // A row of the scope table: data, modifiers, or script of a kind no table
  // names.
  if (definitions_)
    if (const DefinitionBlock* block = definition_block_of(*definitions_, keys_))
      return block->data || block->scope == Scope::ModifierBag ? K::Data : K::Unknown;
  // Below data, data; below a block of unknown kind, unknown.
  return around;
}

}  // namespace qmk
