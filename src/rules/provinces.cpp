/*
 * Checks province numbers in two ways. The first rule is stateless and compares each referenced ID
 * with the known provinces. The second collects the victory points and the province list of a
 * state while nodes are entered, then compares them once the document is finished, so the two
 * blocks may come in either order. Both read numbers from parsed number values or from text, and
 * ignore what can't be read as one.
 */
#include "rules/provinces.h"

#include <string>

#include <fmt/format.h>

#include "utils/ascii_case.h"
#include "rules/rule_report.h"
#include "utils/numbers.h"
#include "validation/diagnostics.h"
#include "utils/lower_key.h"

namespace qmk {
namespace {

// A number clamped to the 32-bit unsigned range; a word of an optional "+"
// and digits that fit.
std::optional<std::uint32_t> province_id(const AstValue& value, std::string_view text) {
  // Clamping means a negative number is looked up as 0 instead of wrapping round to a large ID.
  if (const AstNumber* n = value.number()) return saturating_f64_to_u32(n->value);
  if (const AstScalar* s = value.scalar()) return parse_u32(checked_slice(text, s->start, s->end));
  return std::nullopt;
}

// The integers of a block's bare values with their ranges, in order.
std::vector<std::pair<std::int32_t, LineColRange>> bare_integers(const AstBlock& block, std::string_view text) {
  std::vector<std::pair<std::int32_t, LineColRange>> out;
  for (const AstNode& item : block.children) {
    const AstBareValue* bare = item.bare_value();
    if (!bare) continue;
    if (const auto v = value_as_i32(bare->value, text)) out.emplace_back(*v, bare->range);
  }
  return out;
}

constexpr std::string_view kProvinceReferenceKeys[] = {"is_province_id", "on_province", "province",
                                                       "victory_points"};
constexpr std::string_view kVictoryPointKeys[] = {"victory_points", "provinces"};

}  // namespace

RuleInterest ProvinceReferenceRule::interest(const RuleContext&) const {
  return RuleInterest::on_keys(kProvinceReferenceKeys);
}
RuleInterest VictoryPointRule::interest(const RuleContext&) const { return RuleInterest::on_keys(kVictoryPointKeys); }

void check_province_reference(const AstValue& value, const LineColRange& range, const RuleContext& context,
                              std::vector<Diagnostic>& diagnostics) {
  const auto id = province_id(value, context.text);
  // Values that are not numbers are ignored, and an empty province set disables the check instead
  // of making every ID unknown.
  if (!id || context.provinces.empty() || context.provinces.contains(*id)) return;
  report(diagnostics, context, range, DiagnosticCode::QMK002,
         fmt::format("Unknown province ID: {}", *id));
}

void ProvinceReferenceRule::check_node(const AstStatement& node, const RuleContext& context, const ScopeStack&, bool,
                                       std::vector<Diagnostic>& diagnostics) {
  // Nothing is reported without provinces.
  if (no_provinces_(context.provinces)) return;
  // The folded key needs a named object because `key` may view its buffer.
  const LowerKey folded_key(rule_key(context, node));
  const std::string_view key = folded_key.view();
  if (key == "is_province_id" || key == "on_province" || key == "province") {
    check_province_reference(node.value, node.value_range, context, diagnostics);
    return;
  }
  if (key != "victory_points") return;
  const AstBlock* block = node.value.block();
  if (!block) return;
  for (const AstNode& item : block->children) {
    if (const AstBareValue* bare = item.bare_value()) {
      check_province_reference(bare->value, bare->range, context, diagnostics);
      // Only the first bare value is an ID: in `victory_points = { 1234 10 }`, 1234 is checked and
      // 10 is not.
      return;
    }
  }
}

void VictoryPointRule::enter_node(const AstStatement& node, const RuleContext& context, const ScopeStack&,
                                  std::vector<Diagnostic>&) {
  // A key with a plain value leaves the collected state untouched.
  const AstBlock* block = node.value.block();
  if (!block) return;
  const LowerKey folded_key(rule_key(context, node));
  const std::string_view key = folded_key.view();
  if (key == "victory_points") {
    auto values = bare_integers(*block, context.text);
    std::vector<std::pair<std::int32_t, LineColRange>> kept;
    // Values alternate between province and points, so the even positions are kept: `{ 1234 10 }`
    // keeps 1234 with its own range.
    for (std::size_t i = 0; i < values.size(); i += 2) kept.push_back(values[i]);
    // Assignment replaces earlier contents, so a later block of the same key wins; the same holds
    // for the province set below.
    victory_points_ = std::move(kept);
  } else if (key == "provinces") {
    absl::flat_hash_set<std::int32_t> set;
    for (const auto& [v, range] : bare_integers(*block, context.text)) set.insert(v);
    provinces_ = std::move(set);
  }
}

void VictoryPointRule::finish_document(const RuleContext& context, std::vector<Diagnostic>& diagnostics) {
  // Both blocks must have been seen. A `provinces` block that is present but empty still counts,
  // and then each victory point is reported.
  if (!victory_points_ || !provinces_) return;
  for (const auto& [province, range] : *victory_points_) {
    // Every kept entry is tested separately, so a province listed twice is reported twice, each at
    // its own place.
    if (provinces_->contains(province)) continue;
    report(diagnostics, context, range, DiagnosticCode::QMK2001,
           fmt::format("Victory point province {} is not in the state's province list", province),
           fix_data("Remove this victory point or add the province to the state"));
  }
}

std::unique_ptr<StatelessRule> make_province_reference_rule(const RuleSetup&) {
  return std::make_unique<ProvinceReferenceRule>();
}
std::unique_ptr<StatefulRule> make_victory_point_rule(const RuleSetup&) {
  return std::make_unique<VictoryPointRule>();
}

}  // namespace qmk
