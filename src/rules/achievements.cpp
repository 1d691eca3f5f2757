/*
 * Walks the top-level items of a document once and looks up two localisation keys for each
 * achievement or ribbon entry. An entry lacking both gives two diagnostics on the same key.
 */
#include "rules/achievements.h"

#include <string>

#include <fmt/format.h>

#include "utils/ascii_case.h"
#include "rules/rule_report.h"
#include "utils/lower_key.h"

namespace qmk {

// No single nodes are asked for, since check_document does all the work.
RuleInterest AchievementLocRule::interest(const RuleContext&) const { return RuleInterest::none(); }

void AchievementLocRule::check_document(const NodeList& items, const RuleContext& context,
                                        std::vector<Diagnostic>& diagnostics) {
  for (const AstNode& item : items) {
    const AstStatement* node = item.statement();
    if (!node) continue;
    const std::string_view key = rule_key(context, *node);
    const LowerKey folded_lower(key);
  const std::string_view lower = folded_lower.view();
    if (lower != "custom_achievement" && lower != "custom_ribbon") continue;
    // With no localisation keys loaded every entry would be reported, so the check ends here.
    if (context.localisation_keys.empty()) return;
    for (std::string_view suffix : {"_NAME", "_DESC"}) {
      // Entries are matched in lower case, but the key keeps its written case: Custom_Ribbon looks
      // for Custom_Ribbon_NAME.
      const std::string loc_key = std::string(key) + std::string(suffix);
      if (context.localisation_keys.contains(loc_key)) continue;
      report(diagnostics, context, node->key_range(), DiagnosticCode::QMK3001,
             fmt::format("Achievement '{}' is missing localization key: '{}'", key, loc_key));
    }
  }
}

std::unique_ptr<StatelessRule> make_achievement_loc_rule(const RuleSetup&) {
  return std::make_unique<AchievementLocRule>();
}

}  // namespace qmk
