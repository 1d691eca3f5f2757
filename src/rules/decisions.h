#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/rule.h"

namespace qmk {

// A decision file of its scan root: inside common/decisions (any ASCII case),
// not inside common/decisions/categories.
bool is_decision_file(const RuleContext& context);

// idea, focus and the event calls: their blocks are neither categories nor decisions.
bool is_event_call_key(std::string_view key);

// True when some key/value child has a key that is not a category-only key.
bool skip_decision_display_keys(const NodeList& children, std::string_view text);

struct DecisionFrame {
  std::optional<std::string> name;
  std::uint8_t kind = 0;  // 0 root, 1 category, 2 decision, 3 nested block
};

// Category-only keys inside a decision (QMK5007), decisions without effect
// (QMK5008) and cost next to custom_cost_trigger (QMK5009).
class DecisionRule final : public StatefulRule {
 public:
  // Silent unless `decision_file` (fixed once per document).
  explicit DecisionRule(bool decision_file) : decision_file_(decision_file) {}

  RuleInterest interest(const RuleContext& context) const override;

  void enter_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
                  std::vector<Diagnostic>& diagnostics) override;
  void exit_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
                 std::vector<Diagnostic>& diagnostics) override;

 private:
  void clear_decision();

  bool decision_file_ = false;
  std::optional<double> cost_;
  std::vector<DecisionFrame> frames_{DecisionFrame{}};
  bool has_complete_effect_ = false;
  bool has_custom_cost_trigger_ = false;
  bool has_timeout_effect_ = false;
  bool has_remove_effect_ = false;
  bool has_modifier_ = false;
};

// Categories filled by a decision file must be declared (QMK5006).
class DecisionCategoryRule final : public StatelessRule {
 public:
  RuleInterest interest(const RuleContext& context) const override;
  void check_document(const NodeList& items, const RuleContext& context,
                      std::vector<Diagnostic>& diagnostics) override;
};

std::unique_ptr<StatefulRule> make_decision_rule(const RuleSetup& setup);
std::unique_ptr<StatelessRule> make_decision_category_rule(const RuleSetup& setup);

}  // namespace qmk
