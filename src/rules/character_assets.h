#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rules/rule.h"

namespace qmk {

// The type of an add_ace block must be a defined ace modifier (QMK3020).
class AceModifierRule final : public StatefulRule {
 public:
  RuleInterest interest(const RuleContext& context) const override;
  void enter_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
                  std::vector<Diagnostic>& diagnostics) override;
  void exit_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
                 std::vector<Diagnostic>& diagnostics) override;

 private:
  bool in_add_ace_ = false;
};

// GFX_ values inside a portraits block must be defined sprites (QMK4001).
class PortraitSpriteRule final : public StatefulRule {
 public:
  RuleInterest interest(const RuleContext& context) const override;
  void enter_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
                  std::vector<Diagnostic>& diagnostics) override;
  void exit_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
                 std::vector<Diagnostic>& diagnostics) override;

 private:
  std::uint32_t portraits_depth_ = 0;
};

std::unique_ptr<StatefulRule> make_ace_modifier_rule(const RuleSetup& setup);
std::unique_ptr<StatefulRule> make_portrait_sprite_rule(const RuleSetup& setup);

}  // namespace qmk
