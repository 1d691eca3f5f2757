/*
 * Checks the values listed in two kinds of block against the defined strategic regions and
 * continents. Whether the document is an AI-area file is settled once, when the rule is made, and
 * the stored answer governs both interest and enter_node.
 */
#include "rules/ai_areas.h"

#include <cstdint>

#include <fmt/format.h>

#include "rules/rule_report.h"
#include "utils/numbers.h"

namespace qmk {
namespace {

// These are the keys enter_node has a branch for; a new branch needs its key here as well.
constexpr std::string_view kAiAreaKeys[] = {"strategic_regions", "continents"};

}  // namespace

bool is_ai_area_file(const RuleContext& context) {
  return context.document.in_folder("common/ai_areas", false);
}

RuleInterest AiAreasRule::interest(const RuleContext&) const {
  return is_ai_area_file_ ? RuleInterest::on_keys(kAiAreaKeys) : RuleInterest::none();
}

void AiAreasRule::enter_node(const AstStatement& node, const RuleContext& context, const ScopeStack&,
                             std::vector<Diagnostic>& diagnostics) {
  if (!is_ai_area_file_) return;
  const AstBlock* block = node.value.block();
  if (!block) return;
  const std::string_view key = rule_key(context, node);
  if (key == "strategic_regions") {
    // Only bare numbers are looked up; other items are passed over. With region 12 defined and 999
    // not, { 12 999 } gives one report, placed on 999.
    for (const AstNode& item : block->children) {
      const AstBareValue* bare = item.bare_value();
      const AstNumber* number = bare ? bare->value.number() : nullptr;
      if (!number) continue;
      const std::uint32_t id = saturating_f64_to_u32(number->value);
      if (context.strategic_regions.contains(id)) continue;
      report(diagnostics, context, bare->range, DiagnosticCode::QMK6002,
             fmt::format("Unknown strategic region: {}", id));
    }
  } else if (key == "continents") {
    for (const AstNode& item : block->children) {
      const AstBareValue* bare = item.bare_value();
      if (!bare) continue;
      const auto text = value_text(bare->value, context.text);
      // An item without a text form cannot be a continent name and is skipped. The name is
      // compared as written in the document.
      if (!text || context.continents.contains(*text)) continue;
      report(diagnostics, context, bare->range, DiagnosticCode::QMK6001, DiagnosticSeverity::Warning,
             fmt::format("Unknown continent: '{}'", *text));
    }
  }
}

std::unique_ptr<StatefulRule> make_ai_areas_rule(const RuleSetup& setup) {
  // The folder test runs on the setup's context, so the rule object belongs to that one document.
  return std::make_unique<AiAreasRule>(is_ai_area_file(setup.context));
}

}  // namespace qmk
