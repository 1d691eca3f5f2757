/*
 * Checks that each sound_effect value names an entry of the context's sound effect index, and
 * reports QMK002 on the value when it does not.
 */
#include "rules/sound_effects.h"

#include <string>

#include "utils/ascii_case.h"
#include "rules/rule_report.h"

namespace qmk {

RuleInterest SoundEffectRule::interest(const RuleContext&) const {
  static constexpr std::string_view kSoundEffectKeys[] = {"sound_effect"};
  return RuleInterest::on_keys(kSoundEffectKeys);
}

void SoundEffectRule::check_node(const AstStatement& node, const RuleContext& context, const ScopeStack&, bool,
                                 std::vector<Diagnostic>& diagnostics) {
  // The key is tested here too, in any ASCII case, so the check does not rely on interest() having
  // filtered the nodes.
  if (!equals_ignore_ascii_case(rule_key(context, node), "sound_effect")) return;
  const auto value = value_text(node.value, context.text);
  // A value without text is skipped, and must be ruled out before it is dereferenced.
  if (!value || context.sound_effects.contains(*value)) return;
  report(diagnostics, context, node.value_range, DiagnosticCode::QMK002, "Unknown sound effect: '" + std::string(*value) + "'");
}

std::unique_ptr<StatelessRule> make_sound_effect_rule(const RuleSetup&) { return std::make_unique<SoundEffectRule>(); }

}  // namespace qmk
