/*
 * Checks that units placed in regiments and support blocks exist, and that divisions refer to
 * known division templates. Flags set on entering a block and cleared on leaving it tell the walk
 * where it is. Unit types are judged at once against the index, but template names and references
 * are only collected, because a template may be defined after its first use. finish_document must
 * therefore run after the walk, when the names are complete.
 */
#include "rules/division_templates.h"

#include <algorithm>

#include <fmt/format.h>

#include "utils/ascii_case.h"
#include "index/symbol_at_position.h"
#include "rules/rule_report.h"
#include "validation/diagnostics.h"
#include "utils/lower_key.h"

namespace qmk {
namespace {

bool is_block(const AstValue& value) { return value.block() || value.tagged_block(); }

// A template belongs to the country, which gets it from any of its orders of
// battle or from an effect that creates it, so a name defined in another file
// counts. This document's own entries in the index are its saved text, which
// the walk has already read afresh.
bool defined_elsewhere(const RuleContext& context, const std::string& name) {
  // If the document has no file key, no layer can be recognised as its own, so any definition
  // counts.
  const std::optional<std::string>& own = context.document.file_key;
  const auto value = context.division_templates.get(name);
  if (!value) return false;
  for (const DivisionTemplateRecord& layer : value->layers())
    if (!own || layer.file.view() != *own) return true;
  return false;
}

// Unit type names cannot be listed here, as they come from the index; follow_every_node asks for
// them while a regiments or support block is open.
constexpr std::string_view kDivisionKeys[] = {"units",    "division", "division_template",
                                              "name",     "regiments", "support"};

}  // namespace

RuleInterest DivisionTemplateRule::interest(const RuleContext&) const { return RuleInterest::on_keys(kDivisionKeys); }

void DivisionTemplateRule::enter_node(const AstStatement& node, const RuleContext& context, const ScopeStack&,
                                      std::vector<Diagnostic>& diagnostics) {
  const std::string_view key = rule_key(context, node);
  const LowerKey folded_lower(key);
  const std::string_view lower = folded_lower.view();
  if (lower == "units") {
    if (is_block(node.value)) in_units_ = true;
    return;
  }
  if (lower == "division") {
    if (in_units_ && is_block(node.value)) in_division_ = true;
    return;
  }
  if (lower == "division_template") {
    if (is_block(node.value)) {
      // The same key has two uses: a block defines a template, while a plain value inside a
      // division of a units block refers to one.
      in_division_template_ = true;
    } else if (in_division_) {
      // The text is copied and kept with the key's range, so the later diagnostic points at the
      // key.
      if (const auto text = value_text(node.value, context.text))
        template_references_.emplace_back(std::string(*text), node.key_range());
    }
    return;
  }
  // Divisions have names too, so a name is taken as a template's only while a division_template
  // block is open.
  if (lower == "name" && in_division_template_) {
    if (const auto text = value_text(node.value, context.text)) template_names_.emplace_back(*text);
    return;
  }
  if (lower == "regiments" || lower == "support") {
    if (is_block(node.value)) in_unit_block_ = true;
    follow_every_node(in_unit_block_);
    return;
  }
  // Only blocks are taken as unit entries, so the coordinates inside infantry = { x = 0 y = 1 }
  // are not looked up.
  if (!in_unit_block_ || !is_block(node.value)) return;
  // The exact spelling is tried first. If the index has "infantry", then "Infantry" fails here, is
  // found by the search that ignores case, and gets the milder QMK3007 with the indexed spelling;
  // a name found by neither gets QMK3005.
  if (context.unit_types.contains(key)) return;
  if (const auto indexed = find_key_ignore_case(context.unit_types, key)) {
    report(diagnostics, context, node.key_range(), DiagnosticCode::QMK3007,
           fmt::format("Unit type '{}' should probably be '{}' (the game accepts both, but consistent casing is good "
                       "practice)",
                       key, *indexed),
           name_data(*indexed));
    return;
  }
  report(diagnostics, context, node.key_range(), DiagnosticCode::QMK3005,
         fmt::format("Unknown unit type: '{}' \xE2\x80\x94 not defined in common/units/*.txt", key));
}

void DivisionTemplateRule::exit_node(const AstStatement& node, const RuleContext& context, const ScopeStack&,
                                     std::vector<Diagnostic>&) {
  const LowerKey folded_lower(rule_key(context, node));
  const std::string_view lower = folded_lower.view();
  if (lower == "units") in_units_ = false;
  else if (lower == "division") in_division_ = false;
  else if (lower == "division_template") in_division_template_ = false;
  else if (lower == "regiments" || lower == "support") in_unit_block_ = false;
  // Restated on each exit: it keeps following nodes while the unit block is open and stops once
  // the block has closed.
  follow_every_node(in_unit_block_);
}

void DivisionTemplateRule::finish_document(const RuleContext& context, std::vector<Diagnostic>& diagnostics) {
  for (const auto& [name, range] : template_references_) {
    // This document's own names are tried before the index, since they reflect the text just
    // walked. The comparison is exact, and a reference that occurs twice is reported at both
    // places.
    if (std::find(template_names_.begin(), template_names_.end(), name) != template_names_.end()) continue;
    if (defined_elsewhere(context, name)) continue;
    report(diagnostics, context, range, DiagnosticCode::QMK3006,
           fmt::format("Unknown division template: '{}' \xE2\x80\x94 no template with that name is defined in this "
                       "file",
                       name));
  }
}

std::unique_ptr<StatefulRule> make_division_template_rule(const RuleSetup&) {
  return std::make_unique<DivisionTemplateRule>();
}

}  // namespace qmk
