#include "index/scope_walk.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include <absl/container/flat_hash_set.h>

#include "data/known_keys.h"
#include "index/idea_keys.h"
#include "index/scope_resolution.h"
#include "utils/ascii_case.h"
#include "utils/lower_key.h"

namespace qmk {
namespace {

// `state_target = yes`, or a region a state target must lie in.
bool targets_states(const AstValue& value) {
  if (const AstBool* b = value.boolean()) return b->value;
  return value.scalar() != nullptr;
}

// One of the game's built-in arrays of states, read on a country ("core_states",
// "GER.core_states") or globally ("states").
bool names_state_array(const AstValue& value, std::string_view text) {
  const AstScalar* scalar = value.scalar();
  if (!scalar) return false;
  std::string_view name = checked_slice(text, scalar->start, scalar->end);
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
  return name == "states" || name == "owned_states" || name == "owned_controlled_states" ||
         name == "controlled_states" || name == "core_states";
}

bool holds_state_target(std::span<const AstNode> items, std::string_view text) {
  for (const AstNode& item : items) {
    const AstStatement* s = item.statement();
    if (!s) continue;
    const std::string_view key = checked_slice(text, s->key_start, s->key_end);
    if (key == "state_target" && targets_states(s->value)) return true;
    if (key == "target_array" && names_state_array(s->value, text)) return true;
  }
  return false;
}

bool frame_has_idea(const ScopeStack& stack) {
  for (const ScopeFrame& frame : stack)
    if (frame.scope == Scope::Idea) return true;
  return false;
}

// High bit of each byte of `w` equal to the byte in every lane of `lanes`.
std::uint64_t bytes_equal(std::uint64_t w, std::uint64_t lanes) {
  constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7FULL;
  const std::uint64_t y = w ^ lanes;
  return ~(((y & kLow) + kLow) | y) & ~kLow;
}

// The key holds a ':' or a '.'; eight bytes at a time, the last eight overlapping.
bool has_target_separator(std::string_view key) {
  constexpr std::uint64_t kColons = 0x3A3A3A3A3A3A3A3AULL;
  constexpr std::uint64_t kDots = 0x2E2E2E2E2E2E2E2EULL;
  const std::size_t n = key.size();
  if (std::endian::native == std::endian::little && n >= 8) {
    const auto hit = [&](std::size_t at) {
      std::uint64_t w;
      std::memcpy(&w, key.data() + at, 8);
      return (bytes_equal(w, kColons) | bytes_equal(w, kDots)) != 0;
    };
    for (std::size_t i = 0; i + 8 <= n; i += 8)
      if (hit(i)) return true;
    return n % 8 != 0 && hit(n - 8);
  }
  for (const char c : key)
    if (c == ':' || c == '.') return true;
  return false;
}

// Entries whose block holds script for the country it creates, not arguments.
bool opens_new_country(std::string_view key) { return key == "start_civil_war" || key == "create_dynamic_country"; }

const HOI4Entity* find_in(const EntityMap& map, std::string_view key) {
  const auto it = map.find(absl::string_view(key.data(), key.size()));
  return it == map.end() ? nullptr : &it->second;
}

const HOI4Entity* trigger_or_effect(const AllDataV2& data, std::string_view key) {
  if (const HOI4Entity* e = find_in(data.triggers, key)) return e;
  return find_in(data.effects, key);
}

// A trigger that loops over an array and tests its triggers on the scope
// around it (any_of, all_of): its block holds triggers beside the loop's
// arguments.
bool tests_triggers_in_place(const AllDataV2& data, std::string_view key) {
  const HOI4Entity* trigger = find_in(data.triggers, key);
  return trigger && !trigger->pushes_scope && trigger->parameters.contains("array");
}

// A trigger or effect that opens no scope of its own: its block holds the
// entry's arguments, not script in the scope around it.
bool holds_arguments(const AllDataV2& data, std::string_view key) {
  const HOI4Entity* entity = trigger_or_effect(data, key);
  return entity && !entity->param_container && !opens_new_country(key);
}

bool is_structural_key(std::string_view key) {
  static const absl::flat_hash_set<std::string_view> keys(STRUCTURAL_KEYS.begin(), STRUCTURAL_KEYS.end());
  const LowerKey lower(key);
  return keys.contains(lower.view());
}

bool is_random_block(std::string_view key) { return key == "random_events" || key == "random_list"; }

}  // namespace

ScopeWalk::ScopeWalk(const AllDataV2& data, ScopeStack& stack, const ScopeWalkInputs& inputs, std::string_view text)
    : data_(data),
      stack_(stack),
      inputs_(inputs),
      text_(text),
      kind_(definition_kind_of(inputs.location)),
      caller_scoped_(runs_in_caller_scope(inputs.location)) {}

void ScopeWalk::enter_list(std::span<const AstNode> items) {
  const List outer = lists_.empty() ? List{false, false} : lists_.back();
  bool weights = outer.weights;
  if (!blocks_.empty() && !blocks_.back().list_entered) {
    blocks_.back().list_entered = true;
    weights = blocks_.back().random;
  }
  lists_.push_back(List{outer.state_targeted || holds_state_target(items, text_), weights});
}

void ScopeWalk::leave_list() {
  if (!lists_.empty()) lists_.pop_back();
}

bool ScopeWalk::enter_block(std::string_view key) {
  const List list = lists_.empty() ? List{false, false} : lists_.back();
  keys_.push_back(key);
  const bool parent_script = (!script_.empty() && script_.back()) ||
                             (kind_ && kind_->script_depth >= 0 &&
                              keys_.size() > static_cast<std::size_t>(kind_->script_depth));
  bool pushed = false;
  if (const std::optional<ScopeFrame> frame = frame_for(key, parent_script, list)) {
    stack_.push_back(*frame);
    pushed = true;
  }
  script_.push_back(parent_script || is_script_block_key(key) || trigger_or_effect(data_, key) != nullptr);
  blocks_.push_back(Block{pushed, false, is_random_block(key)});
  return pushed;
}

void ScopeWalk::leave_block() {
  if (blocks_.empty()) return;
  if (blocks_.back().pushed && !stack_.empty()) stack_.pop_back();
  blocks_.pop_back();
  keys_.pop_back();
  script_.pop_back();
}

bool ScopeWalk::in_script() const {
  return (!script_.empty() && script_.back()) ||
         (kind_ && kind_->script_depth >= 0 && keys_.size() + 1 > static_cast<std::size_t>(kind_->script_depth));
}

// The frame a key's block opens, or none when the block stays in its parent's
// scope. `in_script`: the block around the key holds script.
std::optional<ScopeFrame> ScopeWalk::frame_for(std::string_view key, bool in_script, const List& list) const {
  if (kind_) {
    // FROM inside a block whose row names it.
    if (equals_ignore_ascii_case(key, "FROM")) {
      for (std::size_t n = keys_.size() - 1; n > 0; --n) {
        const DefinitionBlock* around = definition_block_of(*kind_, std::span(keys_.data(), n));
        if (around && around->from != Scope::Unknown) return ScopeFrame{false, around->from};
      }
    }
    if (const DefinitionBlock* block = definition_block_of(*kind_, keys_))
      return ScopeFrame{false, block->scope, block->root};
  }
  const Scope current = current_scope(stack_);
  // An idea's triggers and effects run on the country that holds it.
  if (current == Scope::Idea && is_idea_script_block(key)) return ScopeFrame{false, Scope::Country};
  // A loop over an array of scopes runs its block on each of them.
  if (equals_ignore_ascii_case(key, "for_each_scope_loop")) return ScopeFrame{false, Scope::Unknown};
  if (tests_triggers_in_place(data_, key)) return ScopeFrame{true, current};
  // A strategic region's weather holds data, not script.
  if (current == Scope::StrategicRegion && key == "weather") return ScopeFrame{false, Scope::Unknown};
  // A weight's modifier in script tests the scope around it.
  if (in_script && equals_ignore_ascii_case(key, "modifier")) return ScopeFrame{true, current};
  const EntryScopeContext entry{
      .location = inputs_.location,
      .event_targets = inputs_.event_targets,
      .characters = inputs_.characters,
      .achievements = inputs_.achievements,
      .numeric_keys_are_weights = list.weights,
      .state_targeted = list.state_targeted,
  };
  ScopeFrame frame = resolve_entry_scope(data_, stack_, key, entry);
  // ROOT and FROM of a file run by its callers name the caller's scopes.
  if (caller_scoped_ && (equals_ignore_ascii_case(key, "ROOT") || equals_ignore_ascii_case(key, "FROM")))
    return ScopeFrame{false, Scope::Unknown};
  if (frame.scope != Scope::Unknown) return frame;
  if (frame_has_idea(stack_) && (stack_.size() == 2 || stack_.size() == 3) && !is_idea_key(key)) {
    frame.scope = Scope::Idea;
    return frame;
  }
  if (has_target_separator(key) || holds_arguments(data_, key)) return frame;
  // In script, a block under a key that no table knows runs on something the
  // walk cannot name (a character, a scripted block's arguments).
  if (in_script && !list.weights && !is_structural_key(key)) return frame;
  return std::nullopt;
}

}  // namespace qmk
