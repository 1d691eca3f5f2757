/*
 * Reports `ideology` and `has_ideology` values that match no known ideology or sub-ideology. The
 * name sets are consulted first; a value that misses both is then tested for forms that are
 * resolved in play, such as scope keywords, variables and country tags, and those are let through.
 * What remains gets a diagnostic on the value's range.
 */
#include "rules/ideologies.h"

#include <array>
#include <string>

#include "utils/ascii_case.h"
#include "rules/country_tags.h"
#include "rules/rule_report.h"

namespace qmk {
namespace {

constexpr std::array<std::string_view, 12> kScopeKeywords = {
    "ROOT",    "FROM",     "PREV",      "THIS",       "OWNER",          "CAPITAL",
    "PREVPREV", "FROM.FROM", "CONTROLLER", "PREVPREVPREV", "FROM.FROM.FROM", "PREVPREVPREVPREV",
};

bool is_scope_keyword(std::string_view text) {
  // The whole value must equal an entry, so chains count only as listed: `from.from` matches,
  // `ROOT.FROM` does not.
  for (std::string_view k : kScopeKeywords)
    if (equals_ignore_ascii_case(text, k)) return true;
  return false;
}

}  // namespace

RuleInterest IdeologyReferenceRule::interest(const RuleContext&) const {
  static constexpr std::string_view kIdeologyKeys[] = {"ideology", "has_ideology"};
  return RuleInterest::on_keys(kIdeologyKeys);
}

void IdeologyReferenceRule::check_node(const AstStatement& node, const RuleContext& context, const ScopeStack&, bool,
                                       std::vector<Diagnostic>& diagnostics) {
  const std::string_view key = rule_key(context, node);
  if (!equals_ignore_ascii_case(key, "ideology") && !equals_ignore_ascii_case(key, "has_ideology")) return;
  const auto value = value_text(node.value, context.text);
  // A value with no text, such as a block, is not judged.
  if (!value) return;
  if (context.ideologies.contains(*value) || context.sub_ideologies.contains(*value)) return;
  // These forms can't be resolved from the file alone, so they pass unchecked, even a tag-shaped
  // word that names no country.
  if (is_scope_keyword(*value) || (value->size() > 3 && value->starts_with("var:")) || has_tag_shape(*value)) return;
  // "party@ROOT" reads a variable with a target: no ideology name.
  if (value->find('@') != std::string_view::npos) return;
  report(diagnostics, context, node.value_range, DiagnosticCode::QMK002, "Unknown ideology: '" + std::string(*value) + "'");
}

std::unique_ptr<StatelessRule> make_ideology_reference_rule(const RuleSetup&) {
  return std::make_unique<IdeologyReferenceRule>();
}

}  // namespace qmk
