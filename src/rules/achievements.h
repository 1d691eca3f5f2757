#pragma once

#include <memory>
#include <vector>

#include "rules/rule.h"

namespace qmk {

// Top-level custom_achievement and custom_ribbon entries need their _NAME and
// _DESC localisation keys (QMK3001).
class AchievementLocRule final : public StatelessRule {
 public:
  RuleInterest interest(const RuleContext& context) const override;
  void check_document(const NodeList& items, const RuleContext& context,
                      std::vector<Diagnostic>& diagnostics) override;
};

std::unique_ptr<StatelessRule> make_achievement_loc_rule(const RuleSetup& setup);

}  // namespace qmk
