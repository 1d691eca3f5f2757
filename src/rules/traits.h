#pragma once

#include <memory>
#include <vector>

#include "rules/rule.h"

namespace qmk {

// Traits that are added, removed or tested must exist (QMK002).
class TraitReferenceRule final : public StatelessRule {
 public:
  RuleInterest interest(const RuleContext& context) const override;
  void check_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack, bool pushed_frame,
                  std::vector<Diagnostic>& diagnostics) override;
};

std::unique_ptr<StatelessRule> make_trait_reference_rule(const RuleSetup& setup);

}  // namespace qmk
