/*
 * Tests the values of trait statements against the traits known to the rule context and reports
 * each name not found there.
 */
#include "rules/traits.h"

#include <string>

#include "utils/ascii_case.h"
#include "rules/rule_report.h"

namespace qmk {

RuleInterest TraitReferenceRule::interest(const RuleContext&) const {
  static constexpr std::string_view kTraitKeys[] = {"add_trait", "has_trait", "remove_trait"};
  return RuleInterest::on_keys(kTraitKeys);
}

void TraitReferenceRule::check_node(const AstStatement& node, const RuleContext& context, const ScopeStack&, bool,
                                    std::vector<Diagnostic>& diagnostics) {
  // The key is tested again, in any letter case, so a node with some other key is passed over
  // whatever led to the call.
  const std::string_view key = rule_key(context, node);
  if (!equals_ignore_ascii_case(key, "add_trait") && !equals_ignore_ascii_case(key, "has_trait") &&
      !equals_ignore_ascii_case(key, "remove_trait"))
    return;
  const auto value = value_text(node.value, context.text);
  // A value that yields no text is left alone; no diagnostic is made for it.
  if (!value || context.traits.contains(*value)) return;
  report(diagnostics, context, node.value_range, DiagnosticCode::QMK002, "Unknown trait: '" + std::string(*value) + "'");
}

std::unique_ptr<StatelessRule> make_trait_reference_rule(const RuleSetup&) {
  return std::make_unique<TraitReferenceRule>();
}

}  // namespace qmk
