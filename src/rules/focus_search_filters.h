#pragma once

#include <memory>
#include <vector>

#include "rules/rule.h"

namespace qmk {

// Custom focus search filters need a GFX_ sprite (QMK5010).
class FocusSearchFilterRule final : public StatelessRule {
 public:
  RuleInterest interest(const RuleContext& context) const override;
  void check_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack, bool pushed_frame,
                  std::vector<Diagnostic>& diagnostics) override;
};

std::unique_ptr<StatelessRule> make_focus_search_filter_rule(const RuleSetup& setup);

}  // namespace qmk
