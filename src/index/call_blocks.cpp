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

template <std::size_t N>
constexpr CallFile file(std::string_view folder, CallBlock top, const CallRow (&rows)[N]) {
  return CallFile{folder, top, std::span<const CallRow>(rows, N)};
}

// A country's history runs its effects from the file's top.
constexpr std::array kFiles = {
    file("/common/scripted_effects/", K::Data, kScriptedEffects),
    file("/common/scripted_triggers/", K::Data, kScriptedTriggers),
    file("/history/states/", K::Data, kStateHistory),
    file("/common/scripted_guis/", K::Unknown, kScriptedGuis),
    file("/common/national_focus/", K::Unknown, kFocusTrees),
    file("/common/ai_strategy_plans/", K::Data, kAiPlans),
    file("/common/ai_focuses/", K::Data, kAiPlans),
    CallFile{"/history/countries/", K::Effects, {}},
};

// The keys of definitions' and entries' blocks that hold triggers, and
// those that hold effects, wherever they stand outside a trigger block.
constexpr std::string_view kTriggerKeys[] = {
    "abort", "activation", "ai_chance", "ai_will_do", "allow", "allow_branch", "allowed", "allowed_civil_war",
    "allowed_to_remove", "available", "bypass", "can_lose_level", "can_take_level", "can_use", "cancel",
    "cancel_trigger", "custom_cost_trigger", "enable", "enabled", "happened", "highlight_states_trigger", "historical_ai", "is_disabled",
    "joint_trigger", "limit", "mean_time_to_happen", "on_research_complete_limit", "possible", "potential", "priority",
    "remove_trigger", "requirements", "target_root_trigger", "target_trigger", "trigger", "unit_trigger",
    "valid_relation_trigger", "visible",
};
constexpr std::string_view kEffectKeys[] = {
    "after", "bypass_effect", "cancel_effect", "complete_effect", "complete_tooltip", "completion_reward",
    "completion_reward_joint_member", "completion_reward_joint_originator", "country_effects", "do_effect",
    "effect", "facility_state_effects", "immediate", "on_activate", "on_add", "on_cancel", "on_complete",
    "on_deactivate", "on_remove", "on_research_complete", "on_start", "option", "remove_effect",
    "scientist_effects", "select_effect", "timeout_effect",
};
// Effects with arguments whose block still runs effects (loops, conditions,
// the new country of a civil war), besides those that enter a scope.
constexpr std::string_view kScriptEffectsWithArguments[] = {
    "for_each_loop", "for_each_scope_loop", "for_loop_effect", "if", "meta_effect", "random", "start_civil_war",
    "while_loop_effect",
};
// Effects the database lists without arguments whose block holds them.
constexpr std::string_view kArgumentEffects[] = {"set_portraits"};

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
  if (listed(kTriggerKeys, lower)) return K::Triggers;
  if (around == K::Effects) {
    // A weight's modifier tests, as the triggers do.
    if (lower.view() == "modifier") return K::Triggers;
    if (holds_effect_arguments(data_, lower)) return K::Data;
    if (find_in(data_.triggers, lower) && !find_in(data_.effects, lower)) return K::Triggers;
    return K::Effects;
  }
  if (file_)
    for (const CallRow& row : file_->rows)
      if (definition_pattern_matches(row.pattern, keys_)) return row.kind;
  if (listed(kEffectKeys, lower)) return K::Effects;
  if (definitions_)
    if (const DefinitionBlock* block = definition_block_of(*definitions_, keys_); block && block->scope == Scope::Unknown)
      return K::Data;
  return around;
}

}  // namespace qmk
