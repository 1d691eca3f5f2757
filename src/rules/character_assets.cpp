/*
 * Checks ace modifier tags and portrait sprites against the loaded definitions. Both rules depend
 * on where the walk stands: enter_node notes that an add_ace or portraits block has been opened,
 * later nodes are checked while that holds, and exit_node takes it back. The ace rule uses a flag,
 * the portrait rule a depth count.
 */
#include "rules/character_assets.h"

#include <fmt/format.h>

#include "utils/ascii_case.h"
#include "rules/rule_report.h"
#include "utils/lower_key.h"

namespace qmk {
namespace {

// The key type is common in other blocks too, so enter_node also needs the add_ace flag to tell
// which ones to check.
constexpr std::string_view kAceKeys[] = {"add_ace", "type"};
constexpr std::string_view kPortraitKeys[] = {"portraits"};

}  // namespace

RuleInterest AceModifierRule::interest(const RuleContext&) const { return RuleInterest::on_keys(kAceKeys); }
RuleInterest PortraitSpriteRule::interest(const RuleContext&) const { return RuleInterest::on_keys(kPortraitKeys); }

void AceModifierRule::enter_node(const AstStatement& node, const RuleContext& context, const ScopeStack&,
                                 std::vector<Diagnostic>& diagnostics) {
  const LowerKey folded_lower(rule_key(context, node));
  const std::string_view lower = folded_lower.view();
  // Plain and tagged blocks both count; add_ace with a simple value has no entries and leaves the
  // flag alone.
  if (lower == "add_ace" && (node.value.block() || node.value.tagged_block())) {
    in_add_ace_ = true;
    return;
  }
  if (lower != "type" || !in_add_ace_) return;
  const auto text = value_text(node.value, context.text);
  if (!text || context.ace_modifiers.contains(*text)) return;
  report(diagnostics, context, node.key_range(), DiagnosticCode::QMK3020,
         fmt::format("'{}' is not a known ace modifier tag. Must match a tag defined in common/aces/*.txt", *text));
}

void AceModifierRule::exit_node(const AstStatement& node, const RuleContext& context, const ScopeStack&,
                                std::vector<Diagnostic>&) {
  if (equals_ignore_ascii_case(rule_key(context, node), "add_ace")) in_add_ace_ = false;
}

void PortraitSpriteRule::enter_node(const AstStatement& node, const RuleContext& context, const ScopeStack&,
                                    std::vector<Diagnostic>& diagnostics) {
  if (equals_ignore_ascii_case(rule_key(context, node), "portraits")) {
    // Counted under the same block test as in exit_node, so that each increase is matched by one
    // decrease.
    if (node.value.block()) ++portraits_depth_;
    // Portrait entries have keys outside the interest list, so every node is followed until the
    // outermost portraits block closes.
    follow_every_node(portraits_depth_ > 0);
    return;
  }
  if (portraits_depth_ == 0) return;
  const auto text = value_text(node.value, context.text);
  // Only text beginning with GFX_ is taken as a sprite name. A texture path such as
  // gfx/leaders/a.dds, or a value without text, passes unreported.
  if (!text || !text->starts_with("GFX_") || context.sprites.contains(*text)) return;
  report(diagnostics, context, node.value_range, DiagnosticCode::QMK4001,
         fmt::format("Unknown portrait sprite '{}' \xE2\x80\x94 not found in any .gfx sprite definition", *text));
}

void PortraitSpriteRule::exit_node(const AstStatement& node, const RuleContext& context, const ScopeStack&,
                                   std::vector<Diagnostic>&) {
  // The depth is unsigned, so it is lowered only when positive.
  if (equals_ignore_ascii_case(rule_key(context, node), "portraits") && node.value.block() && portraits_depth_ > 0)
    --portraits_depth_;
  follow_every_node(portraits_depth_ > 0);
}

std::unique_ptr<StatefulRule> make_ace_modifier_rule(const RuleSetup&) {
  return std::make_unique<AceModifierRule>();
}
std::unique_ptr<StatefulRule> make_portrait_sprite_rule(const RuleSetup&) {
  return std::make_unique<PortraitSpriteRule>();
}

}  // namespace qmk
