#include "rules/scope_rule.h"

#include <algorithm>
#include <array>
#include <string>

#include "utils/ascii_case.h"
#include "data/hoi4_data.h"
#include "index/definition_scopes.h"
#include "index/scope_resolution.h"
#include "index/idea_keys.h"
#include "utils/lower_key.h"
#include "utils/line_index.h"
#include "validation/diagnostics.h"

namespace qmk {
namespace {

// Keys the game takes on a country although the database lists them for states.
constexpr std::array<std::string_view, 5> kCountryOwnershipKeys = {
    "is_core_of", "is_owned_by", "is_controlled_by", "is_fully_controlled_by", "is_owned_and_controlled_by",
};

const HOI4Entity* find_exact(const AllDataV2& data, std::string_view key) {
  for (const EntityMap* map : {&data.triggers, &data.effects, &data.modifiers}) {
    if (auto it = map->find(absl::string_view(key.data(), key.size())); it != map->end()) return &it->second;
  }
  return nullptr;
}

bool is_trigger(const AllDataV2& data, const HOI4Entity* entity) {
  const auto it = data.triggers.find(absl::string_view(entity->name));
  return it != data.triggers.end() && &it->second == entity;
}

// Only transparent frames lie above the file's root frame, among the first
// `depth` frames.
bool only_root_scope(const ScopeStack& stack, std::size_t depth) {
  for (std::size_t i = 1; i < depth; ++i)
    if (!stack[i].transparent) return false;
  return true;
}

std::string join_display_names(const std::vector<Scope>& scopes) {
  std::string out;
  for (std::string_view name : scope_display_names(scopes)) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

}  // namespace

Scope effective_scope(Scope scope) {
  switch (scope) {
    case Scope::FocusTree:
    case Scope::NationalFocus:
    case Scope::Technologies:
      return Scope::Country;
    case Scope::OnActions:
      return Scope::Global;
    default:
      return scope;
  }
}

RuleInterest ScopeRule::interest(const RuleContext& context) const {
  return context.scope_validation_enabled ? RuleInterest::every_node() : RuleInterest::none();
}

void ScopeRule::check_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
                           bool pushed_frame, std::vector<Diagnostic>& diagnostics) {
  // Every check below only skips, so the switch can go first.
  if (!context.scope_validation_enabled) return;
  const std::string_view key = rule_key(context, node);
  // A key is written in the scope below the frame its own block opened.
  const Scope scope = written_scope(stack, pushed_frame);
  const Scope effective = effective_scope(scope);
  if (key.empty() || scope == Scope::Unknown || key.front() == '#') return;
  if (!caller_scoped_) {
    caller_scoped_ = runs_in_caller_scope(context.document.path);
    const DefinitionKind* kind = definition_kind_of(context.document.path);
    definitions_ = kind && kind->script_depth != 0 ? kind : nullptr;
  }
  const std::size_t depth = pushed_frame ? stack.size() - 1 : stack.size();
  // The root scope of such a file is the caller's, which nothing here knows.
  if (*caller_scoped_ && only_root_scope(stack, depth)) return;
  // A key at the top of a definition file that the file's table names is a
  // definition (an event), not a trigger or effect.
  if (definitions_ && depth == 1 && pushed_frame) {
    const std::string_view path[] = {key};
    if (definition_block_scope(*definitions_, path)) return;
  }
  if (effective == Scope::Idea && is_idea_key(key)) return;
  // The database lookup takes no lock, so it goes before the event targets.
  const HOI4Entity* entity = find_exact(*GAME_DATA, key);
  if (!entity || entity->pushes_scope) return;
  const LowerKey lower(key);
  if (context.event_targets.contains(lower.view()) || (lower.view() != key && context.event_targets.contains(key)))
    return;
  if (block_scope_for_key(key) != Scope::Unknown) return;
  if (effective == Scope::Country &&
      std::find(kCountryOwnershipKeys.begin(), kCountryOwnershipKeys.end(), key) != kCountryOwnershipKeys.end())
    return;
  const auto& usage = entity->scopes.usage;
  const auto allows = [&](Scope s) { return std::find(usage.begin(), usage.end(), s) != usage.end(); };
  if (allows(effective) || allows(Scope::Global)) return;
  // The game reads a country trigger in a character's block on the
  // character's country (a role's `visible` mixes both kinds).
  if (effective == Scope::Character && allows(Scope::Country) && is_trigger(*GAME_DATA, entity)) return;
  if (effective == Scope::ModifierBag) return;
  std::string message = "'" + std::string(key) + "' is not valid in " + std::string(scope_display_name(effective)) +
                        " scope. Expected scopes: " + join_display_names(usage);
  push_diagnostic(diagnostics, make_diagnostic(context.line_index.to_lsp_range(node.key_range()),
                                               DiagnosticCode::QMK004, std::move(message)));
}

std::unique_ptr<StatelessRule> make_scope_rule(const RuleSetup&) { return std::make_unique<ScopeRule>(); }

}  // namespace qmk
