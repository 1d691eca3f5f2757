#pragma once

#include <memory>
#include <vector>

#include "rules/rule.h"

namespace qmk {

// "ideology" and "has_ideology" values must name an ideology or a sub-ideology (QMK002).
class IdeologyReferenceRule final : public StatelessRule {
 public:
  RuleInterest interest(const RuleContext& context) const override;
  void check_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack, bool pushed_frame,
                  std::vector<Diagnostic>& diagnostics) override;
};

std::unique_ptr<StatelessRule> make_ideology_reference_rule(const RuleSetup& setup);

}  // namespace qmk
