#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rules/rule.h"

namespace qmk {

// Unit types of regiments and support blocks (QMK3005, QMK3007) and the
// templates that divisions name: defined in the same document, in another
// order of battle or by an effect (QMK3006).
class DivisionTemplateRule final : public StatefulRule {
 public:
  RuleInterest interest(const RuleContext& context) const override;
  void enter_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
                  std::vector<Diagnostic>& diagnostics) override;
  void exit_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
                 std::vector<Diagnostic>& diagnostics) override;
  void finish_document(const RuleContext& context, std::vector<Diagnostic>& diagnostics) override;

 private:
  std::vector<std::string> template_names_;
  std::vector<std::pair<std::string, LineColRange>> template_references_;
  bool in_unit_block_ = false;
  bool in_division_template_ = false;
  bool in_units_ = false;
  bool in_division_ = false;
};

std::unique_ptr<StatefulRule> make_division_template_rule(const RuleSetup& setup);

}  // namespace qmk
