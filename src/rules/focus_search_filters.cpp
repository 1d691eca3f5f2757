/*
 * Reports a `search_filters` entry that has the focus filter prefix but is neither in the known
 * filter table nor backed by a `GFX_` sprite. The interest declaration asks for nodes with that
 * key, and check_node tests the key again before it walks the block's bare scalar values. Each
 * value is judged on its own, so one block can yield several diagnostics.
 */
#include "rules/focus_search_filters.h"

#include <string>

#include "utils/ascii_case.h"
#include "data/focus_filters.h"
#include "rules/rule_report.h"

namespace qmk {

RuleInterest FocusSearchFilterRule::interest(const RuleContext&) const {
  static constexpr std::string_view kSearchFilterKeys[] = {"search_filters"};
  return RuleInterest::on_keys(kSearchFilterKeys);
}

void FocusSearchFilterRule::check_node(const AstStatement& node, const RuleContext& context, const ScopeStack&, bool,
                                       std::vector<Diagnostic>& diagnostics) {
  if (!equals_ignore_ascii_case(rule_key(context, node), "search_filters")) return;
  const AstBlock* block = node.value.block();
  if (!block) return;
  for (const AstNode& child : block->children) {
    const AstBareValue* bare = child.bare_value();
    if (!bare) continue;
    const AstScalar* scalar = bare->value.scalar();
    if (!scalar) continue;
    const std::string_view filter = checked_slice(context.text, scalar->start, scalar->end);
    // Text without the prefix is left alone rather than reported; a known filter needs no sprite
    // lookup, so both leave before any string is built.
    if (!has_focus_filter_prefix(filter) || is_focus_filter(filter)) continue;
    const std::string sprite = "GFX_" + std::string(filter);
    // The sprite alone settles a custom filter; the localization key named in the message is not
    // looked up here.
    if (context.sprites.contains(sprite)) continue;
    const std::string name(filter);
    report(diagnostics, context, bare->range, DiagnosticCode::QMK5010, "Unknown focus search filter '" + name +
                  "'. Base-game filters are FOCUS_FILTER_POLITICAL, FOCUS_FILTER_INDUSTRY, etc. A custom filter "
                  "needs a 'GFX_" +
                  name + "' sprite and a localization key with this exact name, or it will not appear in the focus "
                         "tree search.");
  }
}

std::unique_ptr<StatelessRule> make_focus_search_filter_rule(const RuleSetup&) {
  return std::make_unique<FocusSearchFilterRule>();
}

}  // namespace qmk
