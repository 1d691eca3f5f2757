/*
 * Checks idea references and idea definitions through one node callback. For the reference keys,
 * check_reference tries the exact name, then another letter case, then character tokens, and
 * reports only what is left. Other nodes go to check_picture, which uses the scope stack and the
 * child blocks to decide whether the node is an idea at all before it looks for a picture or a
 * default sprite.
 */
#include "rules/ideas.h"

#include <optional>
#include <string>

#include "utils/ascii_case.h"
#include "index/scope_resolution.h"
#include "index/idea_keys.h"
#include "rules/idea_name_lookup.h"
#include "rules/rule_report.h"
#include "rules/sprites.h"
#include "validation/diagnostics.h"

namespace qmk {
namespace {

bool is_block(const AstValue& value) { return value.block() || value.tagged_block(); }

// The key's own frame sits right on the frame of a top-level `ideas` block:
// the key names a category (country, theorist, ...), never an idea.
bool opens_idea_category(const ScopeStack& stack) {
  // Index 1 is the `ideas` block and index 2 the key's own frame, so a size of exactly 3 means
  // directly inside it. An idea in a category sits one level deeper, at size 4.
  return stack.size() == 3 && !stack[1].transparent && stack[1].scope == Scope::Idea;
}

void check_reference(const AstStatement& node, const RuleContext& context, std::vector<Diagnostic>& diagnostics) {
  const auto value = value_text(node.value, context.text);
  // `all` is accepted as a value without being an idea name.
  if (!value || *value == "all") return;
  if (context.ideas.contains(*value)) return;
  // Reached only after the exact lookup failed, so a hit here must differ in letter case.
  if (auto defined = idea_in_other_case(context.ideas, *value)) {
    report(diagnostics, context, node.value_range, DiagnosticCode::QMK4004, "Idea reference '" + std::string(*value) + "' differs in case from its definition '" + *defined +
                  "'. This still works (HOI4 is case-insensitive here), but keeping the same casing is recommended.", name_data(*defined));
    return;
  }
  // Ideas that come from a character's role are absent from the idea map, so they are tested
  // before the name is called unknown.
  if (is_character_idea_token(context.characters, *value)) return;
  report_uncoded(diagnostics, context, node.value_range, DiagnosticSeverity::Warning, "Unknown idea: '" + std::string(*value) + "'");
}

void check_picture(const AstStatement& node, std::string_view key, const RuleContext& context,
                   const ScopeStack& stack, bool pushed_frame, std::vector<Diagnostic>& diagnostics) {
  // Without a pushed frame the top of the stack belongs to an enclosing block and says nothing
  // about this key.
  if (!pushed_frame || stack.empty()) return;
  if (stack.back().transparent || stack.back().scope != Scope::Idea) return;
  if (is_idea_key(key) || opens_idea_category(stack)) return;
  const NodeList* children = node.value.children();
  if (!children) return;
  for (const AstNode& child : *children) {
    const AstStatement* s = child.statement();
    if (!s || !is_block(s->value)) continue;
    const std::string_view child_key = rule_key(context, *s);
    // A child block with an unrecognised key suggests that this node groups ideas instead of being
    // one, so a single such child ends the check without a report.
    if (block_scope_for_key(child_key) == Scope::Unknown && !is_idea_key(child_key)) return;
  }
  // A hidden category anywhere up the stack exempts the idea, however deep it sits.
  for (const ScopeFrame& frame : stack)
    if (frame.scope == Scope::HiddenIdeaCategory) return;
  for (const AstNode& child : *children) {
    const AstStatement* s = child.statement();
    if (s && equals_ignore_ascii_case(rule_key(context, *s), "picture")) return;
  }
  const std::string sprite = "GFX_idea_" + std::string(key);
  // A sprite that merely starts with the default name is enough: for idea `foo`, `GFX_idea_foo_2`
  // also prevents the report.
  if (context.sprites.contains(sprite) || any_key_with_prefix(context.sprites, sprite)) return;
  report(diagnostics, context, node.key_range(), DiagnosticCode::QMK4003, "Idea '" + std::string(key) + "' is missing a 'picture' field and the default GFX '" + sprite +
                "' was not found.");
}

}  // namespace

RuleInterest IdeaReferenceRule::interest(const RuleContext&) const {
  // Idea references; a missing picture is looked for on nodes that open an idea.
  static constexpr std::string_view kKeys[] = {"has_idea", "add_ideas", "remove_ideas"};
  // The extra flag is what brings in nodes outside the key list; check_picture depends on them.
  return RuleInterest::on_keys(kKeys, true);
}

void IdeaReferenceRule::check_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
                                   bool pushed_frame, std::vector<Diagnostic>& diagnostics) {
  const std::string_view key = rule_key(context, node);
  if (equals_ignore_ascii_case(key, "has_idea") || equals_ignore_ascii_case(key, "add_ideas") ||
      equals_ignore_ascii_case(key, "remove_ideas")) {
    check_reference(node, context, diagnostics);
    return;
  }
  check_picture(node, key, context, stack, pushed_frame, diagnostics);
}

std::unique_ptr<StatelessRule> make_idea_reference_rule(const RuleSetup&) {
  return std::make_unique<IdeaReferenceRule>();
}

}  // namespace qmk
