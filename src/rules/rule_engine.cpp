/*
 * Checks one parsed script document against the registered rules and appends what they find.
 * run_rules gathers index maps and settings in a RuleContext, builds fresh rules, shows the
 * stateless ones the whole document and then starts the walk. walk_rules sets up the scope stack
 * and the dispatch, and walk_rule_nodes recurses through the blocks, keeping scopes in step with
 * the rule callbacks and checking for duplicate keys on the way. The context borrows its maps and
 * text, so their owners must outlive it.
 */
#include "rules/rule_engine.h"

#include <utility>

#include "data/hoi4_data.h"
#include "index/scope_resolution.h"
#include "index/scope_walk.h"
#include "rules/duplicate_keys.h"
#include "rules/gfx_textures.h"
#include "rules/rule_registry.h"
#include "utils/line_index.h"
#include "utils/uri.h"
#include "validation/diagnostics.h"
#include "validation/pipeline.h"

namespace qmk {
namespace {

// Works for a type whose members carry these names, which is how SymbolIndex and EmptyRuleMaps
// share it. The maps are bound by reference, so m must outlive the returned context; in is the
// function's own, so its game path, comments and stop check can be moved out.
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
      .achievements = m.achievements,
      .line_index = in.line_index,
      .styling_enabled = in.styling_enabled,
      .scope_validation_enabled = in.scope_validation_enabled,
      .stop = std::move(in.stop),
  };
}

bool is_block(const AstValue& value) { return value.block() || value.tagged_block(); }

}  // namespace

RuleContext make_rule_context(const SymbolIndex& index, RuleContextInputs inputs) {
  return context_over(index, std::move(inputs));
}

RuleContext make_rule_context(const EmptyRuleMaps& maps, RuleContextInputs inputs) {
  return context_over(maps, std::move(inputs));
}

// Looks only at the list's own items; comments nested in blocks are left out.
std::vector<AstComment> collect_comments(const NodeList& items) {
  std::vector<AstComment> out;
  for (const AstNode& item : items)
    if (const AstComment* c = item.comment()) out.push_back(*c);
  return out;
}

void walk_rule_nodes(const NodeList& items, RuleDispatch& rules, const RuleContext& context,
                     std::vector<Diagnostic>& diagnostics, ScopeWalk& scopes, bool in_air_wings) {
  scopes.enter_list(items.vec());
  for (const AstNode& item : items) {
    context.stop.poll();
    if (const AstBareValue* bare = item.bare_value()) {
      // A bare block has no key, so no rule is called for it and enter_block is skipped, but its
      // children are still walked.
      const NodeList* children = bare->value.children();
      if (!children) continue;
      check_duplicate_keys(*children, diagnostics, context.modifier_mappings, context.text, context.line_index,
                           in_air_wings, std::nullopt);
      walk_rule_nodes(*children, rules, context, diagnostics, scopes, in_air_wings);
      continue;
    }
    const AstStatement* node = item.statement();
    if (!node) continue;
    const std::string_view key = rule_key(context, *node);
    // Only a block opens a frame, so leaves skip the scope lookups.
    const bool block = is_block(node->value);
    // Runs before the rules, so a frame opened here is already on top when they see the node;
    // pushed tells them to look one below for the scope it is written in.
    const bool pushed = block && scopes.enter_block(key);
    const RuleDispatch::NodeRules keyed = rules.rules_for(key);
    rules.enter(keyed, *node, context, scopes.stack(), diagnostics);
    rules.check(keyed, *node, context, scopes.stack(), pushed, diagnostics);
    if (const NodeList* children = node->value.children()) {
      // Stays set for everything below: in air_wings = { a = { b = { } } } the lists of a and b
      // get true as well.
      const bool child_air_wings = in_air_wings || key == "air_wings";
      check_duplicate_keys(*children, diagnostics, context.modifier_mappings, context.text, context.line_index,
                           child_air_wings, key);
      walk_rule_nodes(*children, rules, context, diagnostics, scopes, child_air_wings);
    }
    rules.exit(keyed, *node, context, scopes.stack(), diagnostics);
    // Tests block, not pushed: each enter_block call is paired with a leave_block, even when it
    // returned false. Coming after exit, it lets exit_node see the same frame as enter_node.
    if (block) scopes.leave_block();
  }
  scopes.leave_list();
}

void walk_rules(const NodeList& items, std::span<const std::unique_ptr<StatefulRule>> stateful,
                std::span<const std::unique_ptr<StatelessRule>> stateless, const RuleContext& context,
                std::vector<Diagnostic>& diagnostics, Scope root) {
  ScopeStack stack{ScopeFrame{false, root}};
  ScopeWalk scopes(*GAME_DATA, stack,
                   ScopeWalkInputs{.location = context.document.path,
                                   .event_targets = &context.event_targets,
                                   .characters = &context.characters,
                                   .achievements = &context.achievements},
                   context.text);
  // Asks each rule for its interest, which under run_rules falls after check_document, and throws
  // if either list holds more than 64 rules.
  RuleDispatch rules(stateful, stateless, context);
  walk_rule_nodes(items, rules, context, diagnostics, scopes, false);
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
  // The context keeps a reference and a span, not copies, so these empty fallbacks must outlive
  // it; being static, they do.
  static const IgnorePatternList kNoPatterns;
  static const std::vector<std::string> kNoRoots;
  const ValidationSettings& settings = validation.settings;
  const IgnorePatterns& ignore_localization = settings.ignore_localization;
  // This copy of the pointer keeps the root list alive while the context's span points into it.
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
  // Declared after context, so the rules are destroyed before the context they may refer to.
  std::vector<std::unique_ptr<StatefulRule>> stateful;
  // Slots without a factory are skipped, so a rule's position here, which RuleDispatch uses as its
  // bit, can differ from its slot: with the second of three slots empty, the third rule gets
  // position 1.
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
  // Runs after the walk, so its findings come last, and needs a file_key; the suffix test is
  // case-sensitive.
  if (uri.ends_with(".gfx") || uri.ends_with(".gui")) {
    if (document.file_key) texture_path_rule(*document.file_key, parsed.items, context, diagnostics);
  }
}

}  // namespace qmk
