#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "rules/rule.h"

namespace qmk {

// Province IDs of province, on_province, is_province_id and victory_points
// must be indexed provinces (QMK002).
class ProvinceReferenceRule final : public StatelessRule {
 public:
  RuleInterest interest(const RuleContext& context) const override;
  void check_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack, bool pushed_frame,
                  std::vector<Diagnostic>& diagnostics) override;

 private:
  EmptyOnce no_provinces_;
};

// Tests one value as a province ID against the province map.
void check_province_reference(const AstValue& value, const LineColRange& range, const RuleContext& context,
                              std::vector<Diagnostic>& diagnostics);

// Victory-point provinces missing from the state's province list (QMK2001).
class VictoryPointRule final : public StatefulRule {
 public:
  RuleInterest interest(const RuleContext& context) const override;
  void enter_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
                  std::vector<Diagnostic>& diagnostics) override;
  void finish_document(const RuleContext& context, std::vector<Diagnostic>& diagnostics) override;

 private:
  std::optional<std::vector<std::pair<std::int32_t, LineColRange>>> victory_points_;
  std::optional<absl::flat_hash_set<std::int32_t>> provinces_;
};

std::unique_ptr<StatelessRule> make_province_reference_rule(const RuleSetup& setup);
std::unique_ptr<StatefulRule> make_victory_point_rule(const RuleSetup& setup);

}  // namespace qmk
