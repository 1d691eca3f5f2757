#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "index/definition_scopes.h"
#include "rules/rule.h"

namespace qmk {

// Reports a trigger, effect or modifier of the game database written in a
// scope where the game does not accept it (QMK004). Silent unless scope
// validation is on.
class ScopeRule final : public StatelessRule {
 public:
  RuleInterest interest(const RuleContext& context) const override;
  void check_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack, bool pushed_frame,
                  std::vector<Diagnostic>& diagnostics) override;

 private:
  // Learnt from the first node: whether the document runs in its caller's
  // scope, and the table of its definitions when its top level holds them.
  std::optional<bool> caller_scoped_;
  const DefinitionKind* definitions_ = nullptr;
};

// The scope a check is judged in: focus trees, focuses and technologies run
// on the country, on-actions anywhere.
Scope effective_scope(Scope scope);

std::unique_ptr<StatelessRule> make_scope_rule(const RuleSetup& setup);

}  // namespace qmk
