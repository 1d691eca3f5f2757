#pragma once

#include <memory>
#include <vector>

#include "rules/rule.h"

namespace qmk {

// Idea references must name an idea in its own letter case (no code, QMK4004), and an idea without a picture needs its default sprite (QMK4003).
class IdeaReferenceRule final : public StatelessRule {
 public:
  RuleInterest interest(const RuleContext& context) const override;
  void check_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack, bool pushed_frame,
                  std::vector<Diagnostic>& diagnostics) override;
};

std::unique_ptr<StatelessRule> make_idea_reference_rule(const RuleSetup& setup);

}  // namespace qmk
