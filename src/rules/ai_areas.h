#pragma once

#include <memory>
#include <vector>

#include "rules/rule.h"

namespace qmk {

// In an AI-area file, the continents and strategic_regions lists must name
// defined continents (QMK6001) and strategic regions (QMK6002).
class AiAreasRule final : public StatefulRule {
 public:
  explicit AiAreasRule(bool is_ai_area_file) : is_ai_area_file_(is_ai_area_file) {}

  RuleInterest interest(const RuleContext& context) const override;

  void enter_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
                  std::vector<Diagnostic>& diagnostics) override;

 private:
  bool is_ai_area_file_ = false;
};

// The document lies in common/ai_areas of its scan root.
bool is_ai_area_file(const RuleContext& context);

std::unique_ptr<StatefulRule> make_ai_areas_rule(const RuleSetup& setup);

}  // namespace qmk
