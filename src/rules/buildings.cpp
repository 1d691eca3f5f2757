/*
 * Checks building levels and the names of buildings, resources and state categories against the
 * loaded definitions. The level rule carries state: enter_node and exit_node count the open
 * buildings blocks, and a value is compared with its maximum only while that count is above zero.
 * The name rule needs no such count, because check_node reads the children of a matching block
 * itself.
 */
#include "rules/buildings.h"

#include <string>

#include <fmt/format.h>

#include "utils/ascii_case.h"
#include "rules/rule_report.h"
#include "validation/diagnostics.h"
#include "utils/lower_key.h"

namespace qmk {
namespace {

// Tells province ids from building names: 1234 passes, while -1, 1.5 and an empty key do not.
bool all_digits(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key)
    if (c < '0' || c > '9') return false;
  return true;
}

// The plural is made by adding an s to `what`, so it must be a singular noun with a regular
// plural, such as building or resource.
std::string unknown_message(std::string_view what, std::string_view name, std::string_view where) {
  return fmt::format("Unknown {} '{}'. {}s are defined in {}", what, name, what, where);
}

// Each key/value child absent from the buildings map gives QMK5003 on its key.
void check_building_names(const NodeList& children, const RuleContext& context,
                          std::vector<Diagnostic>& diagnostics) {
  for (const AstNode& item : children) {
    const AstStatement* child = item.statement();
    if (!child) continue;
    const std::string_view name = rule_key(context, *child);
    if (context.buildings.contains(name)) continue;
    report(diagnostics, context, child->key_range(), DiagnosticCode::QMK5003,
           unknown_message("building", name, "common/buildings/*.txt"));
  }
}

constexpr std::string_view kBuildingsKey[] = {"buildings"};
// One entry for each branch of BuildingResourceRule::check_node, in lower case like the
// comparisons there.
constexpr std::string_view kResourceKeys[] = {"buildings", "resources", "state_category"};

}  // namespace

RuleInterest BuildingLevelRule::interest(const RuleContext&) const { return RuleInterest::on_keys(kBuildingsKey); }

void BuildingLevelRule::enter_node(const AstStatement& node, const RuleContext& context, const ScopeStack&,
                                   std::vector<Diagnostic>& diagnostics) {
  const std::string_view key = rule_key(context, node);
  if (equals_ignore_ascii_case(key, "buildings")) {
    // Only a block raises the depth, under the same condition that exit_node uses to lower it; if
    // the two tests differed, the count would drift over the rest of the walk.
    if (node.value.block()) ++buildings_depth_;
    // Level entries are keyed by building names, which the interest list does not hold, so every
    // node is followed while a buildings block is open.
    follow_every_node(buildings_depth_ > 0);
    return;
  }
  if (buildings_depth_ == 0) return;
  // Entries without an integer value have no level to compare. Those inside a nested province
  // block are still checked when the walk reaches them, as the depth stays above zero.
  const auto level = value_as_i32(node.value, context.text);
  if (!level) return;
  const auto building = context.buildings.current(key);
  // An unknown building, or one defined without a maximum, is passed over; unknown names are
  // reported by BuildingResourceRule.
  if (!building || !building->max_level) return;
  const std::int32_t max = *building->max_level;
  // The maximum itself is allowed: with a maximum of 10, level 10 passes, and 11 is reported with
  // 10 offered as the fix.
  if (*level <= max) return;
  report(diagnostics, context, node.value_range, DiagnosticCode::QMK1002,
         fmt::format("Building level {} exceeds maximum level {} for '{}'", *level, max, key),
         fix_data(fmt::format("Set to maximum level: {}", max)));
}

void BuildingLevelRule::exit_node(const AstStatement& node, const RuleContext& context, const ScopeStack&,
                                  std::vector<Diagnostic>&) {
  // The test for a positive depth keeps the unsigned counter from wrapping round to a huge value,
  // which would make every later number look like a building level.
  if (equals_ignore_ascii_case(rule_key(context, node), "buildings") && node.value.block() && buildings_depth_ > 0)
    --buildings_depth_;
  // Leaving an inner buildings block takes the depth from 2 to 1, so following goes on until the
  // outermost one closes.
  follow_every_node(buildings_depth_ > 0);
}

RuleInterest BuildingResourceRule::interest(const RuleContext&) const {
  return RuleInterest::on_keys(kResourceKeys);
}

void BuildingResourceRule::check_node(const AstStatement& node, const RuleContext& context, const ScopeStack&, bool,
                                      std::vector<Diagnostic>& diagnostics) {
  const LowerKey folded_key(rule_key(context, node));
  const std::string_view key = folded_key.view();
  if (key == "buildings") {
    const AstBlock* block = node.value.block();
    // Nothing is reported without buildings.
    if (!block || no_buildings_(context.buildings)) return;
    for (const AstNode& item : block->children) {
      const AstStatement* child = item.statement();
      if (!child) continue;
      const std::string_view name = rule_key(context, *child);
      // Names and province ids share one block. In { infrastructure = 3 1234 = { bunker = 1 } }
      // the names infrastructure and bunker are looked up, but 1234 is not.
      if (!all_digits(name)) {
        if (!context.buildings.contains(name))
          report(diagnostics, context, child->key_range(), DiagnosticCode::QMK5003,
                 unknown_message("building", name, "common/buildings/*.txt"));
        continue;
      }
      // A province id with a plain value holds no building names, so there is nothing to look up.
      const AstBlock* province = child->value.block();
      if (province) check_building_names(province->children, context, diagnostics);
    }
    return;
  }
  if (key == "resources") {
    const AstBlock* block = node.value.block();
    // As with buildings, an empty resource map ends the check, or every resource in the document
    // would be reported as unknown.
    if (!block || no_resources_(context.resources)) return;
    for (const AstNode& item : block->children) {
      const AstStatement* child = item.statement();
      if (!child) continue;
      const std::string_view name = rule_key(context, *child);
      if (context.resources.contains(name)) continue;
      report(diagnostics, context, child->key_range(), DiagnosticCode::QMK5002, DiagnosticSeverity::Warning,
             unknown_message("resource", name, "common/resources/*.txt"));
    }
    return;
  }
  if (key == "state_category") {
    const auto text = value_text(node.value, context.text);
    // The emptiness test stands before the lookup, since an empty map contains no category and
    // would condemn any text.
    if (!text || no_state_categories_(context.state_categories) || context.state_categories.contains(*text)) return;
    // The known names are copied only once a report is certain, so valid categories do not pay for
    // the list.
    std::vector<std::string> names;
    for (const SharedStr& name : context.state_categories.keys()) names.push_back(name.str());
    report(diagnostics, context, node.value_range, DiagnosticCode::QMK5001,
           fmt::format("Unknown state category '{}'{}", *text, known_names_suffix(std::move(names))));
  }
}

std::unique_ptr<StatefulRule> make_building_level_rule(const RuleSetup&) {
  return std::make_unique<BuildingLevelRule>();
}
std::unique_ptr<StatelessRule> make_building_resource_rule(const RuleSetup&) {
  return std::make_unique<BuildingResourceRule>();
}

}  // namespace qmk
