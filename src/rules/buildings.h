/*
 * Declares two rules on building data that differ in what they must remember. The level rule is
 * stateful, because a number is a building level only inside an enclosing buildings block, so its
 * enter_node and exit_node calls have to come in matching pairs. The name rule judges each node on
 * its own and holds no position in the tree.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rules/rule.h"

namespace qmk {

// A level inside a "buildings" block above the building's maximum (QMK1002).
class BuildingLevelRule final : public StatefulRule {
 public:
  RuleInterest interest(const RuleContext& context) const override;
  void enter_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
                  std::vector<Diagnostic>& diagnostics) override;
  void exit_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
                 std::vector<Diagnostic>& diagnostics) override;

 private:
  // Number of buildings blocks now open; zero means outside, where levels are not checked.
  std::uint32_t buildings_depth_ = 0;
};

// Unknown buildings, resources and state categories (QMK5003, QMK5002, QMK5001).
class BuildingResourceRule final : public StatelessRule {
 public:
  RuleInterest interest(const RuleContext& context) const override;
  void check_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack, bool pushed_frame,
                  std::vector<Diagnostic>& diagnostics) override;

 private:
  // Each of these three is used with one definition map only.
  EmptyOnce no_buildings_;
  EmptyOnce no_resources_;
  EmptyOnce no_state_categories_;
};

std::unique_ptr<StatefulRule> make_building_level_rule(const RuleSetup& setup);
std::unique_ptr<StatelessRule> make_building_resource_rule(const RuleSetup& setup);

}  // namespace qmk
