/*
 * A rule without fields: interest() picks the key, and check_node() takes the text and the known
 * sound effects from the context passed to it.
 */
#pragma once

#include <memory>
#include <vector>

#include "rules/rule.h"

namespace qmk {

// Sound effects must be defined (QMK002).
class SoundEffectRule final : public StatelessRule {
 public:
  RuleInterest interest(const RuleContext& context) const override;
  void check_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack, bool pushed_frame,
                  std::vector<Diagnostic>& diagnostics) override;
};

std::unique_ptr<StatelessRule> make_sound_effect_rule(const RuleSetup& setup);

}  // namespace qmk
