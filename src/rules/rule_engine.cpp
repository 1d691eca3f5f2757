#include "rules/rule_engine.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include <absl/container/flat_hash_set.h>

#include "data/hoi4_data.h"
#include "data/known_keys.h"
#include "utils/lower_key.h"
#include "index/scope_resolution.h"
#include "utils/ascii_case.h"
#include "rules/duplicate_keys.h"
#include "rules/gfx_textures.h"
#include "rules/idea_keys.h"
#include "rules/rule_registry.h"
#include "utils/line_index.h"
#include "utils/uri.h"
#include "validation/diagnostics.h"
#include "validation/pipeline.h"

namespace qmk {
namespace {

template <class Maps>
RuleContext context_over(const Maps& m, RuleContextInputs in) {
  return RuleContext{
      .game_path = std::move(in.game_path),
      .document = in.document,
      .uri = in.document.uri,
      .text = in.text,
      .localisation_keys = m.localisation_keys,
      .ignored_localisation_keys = m.ignored_localisation_keys,
      .scripted_triggers = m.scripted_triggers,
      .scripted_effects = m.scripted_effects,
      .ideologies = m.ideologies,
      .sub_ideologies = m.sub_ideologies,
      .traits = m.traits,
      .sprites = m.sprites,
      .ideas = m.ideas,
      .characters = m.characters,
      .provinces = m.provinces,
      .modifier_mappings = m.modifier_mappings,
      .ignore_localization = in.ignore_localization,
      .comments = std::move(in.comments),
      .sound_effects = m.sound_effects,
      .country_tags = m.country_tags,
      .country_tag_aliases = m.country_tag_aliases,
      .buildings = m.buildings,
      .resources = m.resources,
      .state_categories = m.state_categories,
      .continents = m.continents,
      .strategic_regions = m.strategic_regions,
      .terrain = m.terrain,
      .leader_abilities = m.leader_abilities,
      .ace_modifiers = m.ace_modifiers,
      .roots = in.roots,
      .unit_types = m.unit_types,
      .event_targets = m.event_targets,
      .event_namespaces = m.event_namespaces,
      .events = m.events,
      .decisions = m.decisions,
      .division_templates = m.division_templates,
      .decision_categories = m.decision_categories,
      .line_index = in.line_index,
      .styling_enabled = in.styling_enabled,
      .scope_validation_enabled = in.scope_validation_enabled,
      .stop = std::move(in.stop),
  };
}

bool is_block(const AstValue& value) { return value.block() || value.tagged_block(); }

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

bool holds_state_target(const NodeList& items, std::string_view text) {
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

const HOI4Entity* trigger_or_effect(std::string_view key) {
  const AllDataV2& data = *GAME_DATA;
  for (const EntityMap* map : {&data.triggers, &data.effects}) {
    const auto it = map->find(absl::string_view(key.data(), key.size()));
    if (it != map->end()) return &it->second;
  }
  return nullptr;
}

// A trigger or effect that opens no scope of its own: its block holds the
// entry's arguments, not script in the scope around it.
bool holds_arguments(std::string_view key) {
  const HOI4Entity* entity = trigger_or_effect(key);
  return entity && !entity->param_container && !opens_new_country(key);
}

bool is_structural_key(std::string_view key) {
  static const absl::flat_hash_set<std::string_view> keys(STRUCTURAL_KEYS.begin(), STRUCTURAL_KEYS.end());
  const LowerKey lower(key);
  return keys.contains(lower.view());
}

// Whether a block under `key` holds script, given whether its parent does.
bool holds_script(bool parent_script, std::string_view key) {
  return parent_script || is_script_block_key(key) || trigger_or_effect(key) != nullptr;
}

// The frame a key's block opens, or none when the block stays in its parent's
// scope. `path` ends with the key itself.
// `in_script`: the block around the key holds script.
std::optional<ScopeFrame> frame_for(const ScopeStack& stack, std::string_view key, const EntryScopeContext& entry,
                                    const BlockPath& path, bool in_script) {
  if (path.kind) {
    if (const DefinitionBlock* block = definition_block_of(*path.kind, path.keys))
      return ScopeFrame{false, block->scope, block->root};
  }
  const Scope current = current_scope(stack);
  // An idea's triggers and effects run on the country that holds it.
  if (current == Scope::Idea && is_idea_script_block(key)) return ScopeFrame{false, Scope::Country};
  // A loop over an array of scopes runs its block on each of them.
  if (equals_ignore_ascii_case(key, "for_each_scope_loop")) return ScopeFrame{false, Scope::Unknown};
  // A strategic region's weather holds data, not script.
  if (current == Scope::StrategicRegion && key == "weather") return ScopeFrame{false, Scope::Unknown};
  // A weight's modifier in script tests the scope around it.
  if (in_script && equals_ignore_ascii_case(key, "modifier"))
    return ScopeFrame{true, current};
  ScopeFrame frame = resolve_entry_scope(stack, key, entry);
  // ROOT and FROM of a file run by its callers name the caller's scopes.
  if (path.caller_scoped && (equals_ignore_ascii_case(key, "ROOT") || equals_ignore_ascii_case(key, "FROM")))
    return ScopeFrame{false, Scope::Unknown};
  if (frame.scope != Scope::Unknown) return frame;
  if (frame_has_idea(stack) && (stack.size() == 2 || stack.size() == 3) && !is_idea_key(key)) {
    frame.scope = Scope::Idea;
    return frame;
  }
  if (has_target_separator(key) || holds_arguments(key)) return frame;
  // In script, a block under a key that no table knows runs on something the
  // walk cannot name (a character, a scripted block's arguments).
  if (in_script && !entry.numeric_keys_are_weights && !is_structural_key(key)) return frame;
  return std::nullopt;
}

}  // namespace

RuleContext make_rule_context(const SymbolIndex& index, RuleContextInputs inputs) {
  return context_over(index, std::move(inputs));
}

RuleContext make_rule_context(const EmptyRuleMaps& maps, RuleContextInputs inputs) {
  return context_over(maps, std::move(inputs));
}

std::vector<AstComment> collect_comments(const NodeList& items) {
  std::vector<AstComment> out;
  for (const AstNode& item : items)
    if (const AstComment* c = item.comment()) out.push_back(*c);
  return out;
}

void walk_rule_nodes(const NodeList& items, RuleDispatch& rules, const RuleContext& context,
                     std::vector<Diagnostic>& diagnostics, ScopeStack& stack, BlockPath& path, bool in_air_wings,
                     bool in_random_block, bool in_state_target) {
  const bool state_target = in_state_target || holds_state_target(items, context.text);
  for (const AstNode& item : items) {
    context.stop.poll();
    if (const AstBareValue* bare = item.bare_value()) {
      const NodeList* children = bare->value.children();
      if (!children) continue;
      check_duplicate_keys(*children, diagnostics, context.modifier_mappings, context.text, context.line_index,
                           in_air_wings, std::nullopt);
      walk_rule_nodes(*children, rules, context, diagnostics, stack, path, in_air_wings, in_random_block,
                      state_target);
      continue;
    }
    const AstStatement* node = item.statement();
    if (!node) continue;
    const std::string_view key = rule_key(context, *node);
    // Only a block opens a frame, so leaves skip the scope lookups.
    bool pushed = false;
    const bool block = is_block(node->value);
    if (block) {
      path.keys.push_back(key);
      const bool parent_script = (!path.script.empty() && path.script.back()) ||
                                 (path.kind && path.kind->script_depth >= 0 &&
                                  path.keys.size() > static_cast<std::size_t>(path.kind->script_depth));
      const EntryScopeContext entry{
          .location = context.uri,
          .event_targets = &context.event_targets,
          .characters = &context.characters,
          .achievements = nullptr,
          .numeric_keys_are_weights = in_random_block,
          .state_targeted = state_target,
      };
      if (const std::optional<ScopeFrame> frame = frame_for(stack, key, entry, path, parent_script)) {
        stack.push_back(*frame);
        pushed = true;
      }
      path.script.push_back(holds_script(parent_script, key));
    }
    const RuleDispatch::NodeRules keyed = rules.rules_for(key);
    rules.enter(keyed, *node, context, stack, diagnostics);
    rules.check(keyed, *node, context, stack, pushed, diagnostics);
    if (const NodeList* children = node->value.children()) {
      const bool child_air_wings = in_air_wings || key == "air_wings";
      const bool child_random = key == "random_events" || key == "random_list";
      check_duplicate_keys(*children, diagnostics, context.modifier_mappings, context.text, context.line_index,
                           child_air_wings, key);
      walk_rule_nodes(*children, rules, context, diagnostics, stack, path, child_air_wings, child_random,
                      state_target);
    }
    rules.exit(keyed, *node, context, stack, diagnostics);
    if (pushed) stack.pop_back();
    if (block) {
      path.keys.pop_back();
      path.script.pop_back();
    }
  }
}

void walk_rules(const NodeList& items, std::span<const std::unique_ptr<StatefulRule>> stateful,
                std::span<const std::unique_ptr<StatelessRule>> stateless, const RuleContext& context,
                std::vector<Diagnostic>& diagnostics, Scope root) {
  ScopeStack stack{ScopeFrame{false, root}};
  BlockPath path{.keys = {},
                 .kind = definition_kind_of(context.document.path),
                 .caller_scoped = runs_in_caller_scope(context.document.path)};
  RuleDispatch rules(stateful, stateless, context);
  walk_rule_nodes(items, rules, context, diagnostics, stack, path, false, false, false);
  context.stop.now();
  rules.finish(context, diagnostics);
}

void run_rules(const ValidationContext& validation, const ParsedFile& parsed, std::vector<Diagnostic>& diagnostics,
               bool styling_enabled, const DocumentIdentity& document) {
  const LineIndex line_index(parsed.text_view());
  run_rules(validation, parsed, line_index, diagnostics, styling_enabled, document);
}

void run_rules(const ValidationContext& validation, const ParsedFile& parsed, const LineIndex& line_index,
               std::vector<Diagnostic>& diagnostics, bool styling_enabled, const DocumentIdentity& document) {
  static const IgnorePatternList kNoPatterns;
  static const std::vector<std::string> kNoRoots;
  const ValidationSettings& settings = validation.settings;
  const IgnorePatterns& ignore_localization = settings.ignore_localization;
  const std::shared_ptr<const std::vector<std::string>> roots = validation.scan_roots;

  const RuleContext context = make_rule_context(
      *validation.symbol_index,
      RuleContextInputs{
          .game_path = settings.game_path,
          .document = document,
          .text = parsed.text_view(),
          .ignore_localization = ignore_localization ? *ignore_localization : kNoPatterns,
          .comments = collect_comments(parsed.items),
          .roots = roots ? std::span<const std::string>(*roots) : std::span<const std::string>(kNoRoots),
          .line_index = line_index,
          .styling_enabled = styling_enabled,
          .scope_validation_enabled = settings.scope_validation_enabled,
          .stop = validation.stop,
      });
  const Scope root = root_scope_for_path(document.path);

  const RuleSetup setup{context, validation.symbol_index->variable_occurrences};
  std::vector<std::unique_ptr<StatefulRule>> stateful;
  for (const StatefulRuleSlot& slot : stateful_rule_slots())
    if (slot.make) stateful.push_back(slot.make(setup));
  std::vector<std::unique_ptr<StatelessRule>> stateless;
  for (const StatelessRuleSlot& slot : stateless_rule_slots())
    if (slot.make) stateless.push_back(slot.make(setup));

  for (const auto& rule : stateless) {
    context.stop.now();
    rule->check_document(parsed.items, context, diagnostics);
  }
  walk_rules(parsed.items, stateful, stateless, context, diagnostics, root);

  const std::string_view uri = document.uri;
  if (uri.ends_with(".gfx") || uri.ends_with(".gui")) {
    if (document.file_key) texture_path_rule(*document.file_key, parsed.items, context, diagnostics);
  }
}

}  // namespace qmk
