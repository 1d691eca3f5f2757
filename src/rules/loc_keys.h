#pragma once

#include <memory>
#include <vector>

#include "rules/rule.h"

namespace qmk {

// Title, name, desc and text values that look like localisation keys must be defined (QMK005).
class LocalisationKeyRule final : public StatelessRule {
 public:
  RuleInterest interest(const RuleContext& context) const override;
  void check_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack, bool pushed_frame,
                  std::vector<Diagnostic>& diagnostics) override;

 private:
  EmptyOnce no_keys_;
};

std::unique_ptr<StatelessRule> make_localisation_key_rule(const RuleSetup& setup);

}  // namespace qmk
