#pragma once

#include <memory>
#include <vector>

#include "rules/rule.h"

namespace qmk {

// An "add_namespace" whose namespace the index attributes to another file (QMK3012).
class DuplicateNamespaceRule final : public StatelessRule {
 public:
  RuleInterest interest(const RuleContext& context) const override;
  void check_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack, bool pushed_frame,
                  std::vector<Diagnostic>& diagnostics) override;
};

std::unique_ptr<StatelessRule> make_duplicate_namespace_rule(const RuleSetup& setup);

}  // namespace qmk
