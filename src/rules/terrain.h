#pragma once

#include <memory>
#include <vector>

#include "rules/rule.h"

namespace qmk {

// naval_terrain must name a naval terrain (QMK5004); in a terrain file every
// indexed province must use a defined terrain (QMK5005).
class TerrainRule final : public StatelessRule {
 public:
  RuleInterest interest(const RuleContext& context) const override;
  void check_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack, bool pushed_frame,
                  std::vector<Diagnostic>& diagnostics) override;
  void check_document(const NodeList& items, const RuleContext& context,
                      std::vector<Diagnostic>& diagnostics) override;
};

std::unique_ptr<StatelessRule> make_terrain_rule(const RuleSetup& setup);

}  // namespace qmk
