/*
 * Checks leader skill values, the fields of abilities and references to abilities during a walk
 * over a script's syntax tree. The skill and ability rules keep state between calls: enter_node
 * records what was opened and exit_node undoes it, so the calls must come in matching pairs, outer
 * nodes before inner ones. Skill values are judged as soon as they are entered, while missing
 * ability fields can be reported only once the ability's block closes. The reference check keeps
 * no state and judges one node at a time.
 */
#include "rules/characters.h"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "utils/ascii_case.h"
#include "rules/rule_report.h"
#include "validation/diagnostics.h"
#include "utils/lower_key.h"

namespace qmk {
namespace {

// Plain "skill" is absent because it has a lower limit of its own: 9, against 10 for these
// attributes.
constexpr std::array<std::string_view, 6> kSkillAttributeKeys = {
    "attack_skill", "defense_skill", "planning_skill", "logistics_skill", "maneuvering_skill", "coordination_skill",
};

// The comparison is exact, so the key must be written in lower case to match.
bool is_skill_attribute(std::string_view key) {
  for (std::string_view k : kSkillAttributeKeys)
    if (k == key) return true;
  return false;
}

bool is_block(const AstValue& value) { return value.block() || value.tagged_block(); }

// Role keys are listed next to the skill keys because enter_node must see a role open before it
// can judge the values inside. A role added to character_role has to be added here as well.
constexpr std::string_view kSkillRuleKeys[] = {
    "navy_leader",       "create_navy_leader",     "field_marshal",  "create_field_marshal",
    "corps_commander",   "create_corps_commander", "create_operative_leader", "skill",
    "attack_skill",      "defense_skill",          "planning_skill", "logistics_skill",
    "maneuvering_skill", "coordination_skill",
};
// Only the outer key is named; follow_every_node asks for the contents once such a block is open.
constexpr std::string_view kAbilityKeys[] = {"ability"};
constexpr std::string_view kAbilityReferenceKeys[] = {"has_ability", "add_ability", "remove_ability"};

}  // namespace

RuleInterest CharacterSkillRule::interest(const RuleContext&) const { return RuleInterest::on_keys(kSkillRuleKeys); }
RuleInterest AbilityRule::interest(const RuleContext&) const { return RuleInterest::on_keys(kAbilityKeys); }
RuleInterest AbilityReferenceRule::interest(const RuleContext&) const {
  return RuleInterest::on_keys(kAbilityReferenceKeys);
}

// The results are string literals, not views into the folded copy, so roles_ can keep them after
// this function returns.
std::string_view character_role(std::string_view key) {
  const LowerKey folded_lower(key);
  const std::string_view lower = folded_lower.view();
  if (lower == "navy_leader" || lower == "create_navy_leader") return "navy_leader";
  if (lower == "field_marshal" || lower == "create_field_marshal") return "field_marshal";
  if (lower == "corps_commander" || lower == "create_corps_commander") return "corps_commander";
  if (lower == "create_operative_leader") return "operative";
  return {};
}

// Pushes a role when its key opens and judges skill values against the innermost open role.
// Outside a role nothing is checked. In a field_marshal, skill = 10 is reported as above 9, while
// attack_skill = 10 passes and attack_skill = 11 is reported as QMK1006.
void CharacterSkillRule::enter_node(const AstStatement& node, const RuleContext& context, const ScopeStack&,
                                    std::vector<Diagnostic>& diagnostics) {
  const std::string_view key = rule_key(context, node);
  if (const std::string_view role = character_role(key); !role.empty()) roles_.push_back(role);
  if (roles_.empty()) return;
  const std::string_view role = roles_.back();
  if (equals_ignore_ascii_case(key, "skill")) {
    // A value that does not read as a 32-bit integer is passed over without a diagnostic.
    const auto v = value_as_i32(node.value, context.text);
    if (!v) return;
    if (*v < 0) {
      report(diagnostics, context, node.value_range, DiagnosticCode::QMK1007,
             fmt::format("Skill level {} for {} is negative; the game will clamp it to 0 in-game", *v, role),
             fix_data(fmt::format("Set to at least 1 (max {})", MAX_SKILL_LEVEL)));
    } else if (*v > MAX_SKILL_LEVEL) {
      report(diagnostics, context, node.value_range, DiagnosticCode::QMK1004,
             fmt::format("Skill level {} exceeds maximum {} for {}", *v, MAX_SKILL_LEVEL, role),
             fix_data(fmt::format("Set to maximum skill: {}", MAX_SKILL_LEVEL)));
    }
    // The level is finished here, so it never reaches the attribute check with its different cap.
    return;
  }
  if (!is_skill_attribute(key)) return;
  const auto v = value_as_i32(node.value, context.text);
  if (!v) return;
  if (*v < 0) {
    report(diagnostics, context, node.value_range, DiagnosticCode::QMK1007,
           fmt::format("{} is {}; negative values are clamped to 1 in-game", key, *v),
           fix_data(fmt::format("Set to at least 0 (practical cap {})", SKILL_BONUS_CAP)));
  } else if (*v > SKILL_BONUS_CAP) {
    report(diagnostics, context, node.value_range, DiagnosticCode::QMK1006,
           fmt::format("{} is {}; the gameplay bonus caps at level 10 (higher values are accepted but confer no "
                       "extra benefit)",
                       key, *v),
           fix_data(fmt::format("Set to {}", SKILL_BONUS_CAP)));
  }
}

void CharacterSkillRule::exit_node(const AstStatement& node, const RuleContext& context, const ScopeStack&,
                                   std::vector<Diagnostic>&) {
  // Uses the same key test as the push in enter_node, which keeps the stack balanced. The
  // emptiness test matters because pop_back on an empty vector is undefined behaviour.
  if (!character_role(rule_key(context, node)).empty() && !roles_.empty()) roles_.pop_back();
}

// Inside an ability block, a block met at depth_ 0 starts a new record, and deeper blocks only
// raise depth_. Scalars set flags on the open record. With ability = { a = { cost = 1 ai_will_do =
// { factor = 1 } } }, "a" opens a record at depth 1, cost sets its flag, and ai_will_do sets its
// own and moves to depth 2.
void AbilityRule::enter_node(const AstStatement& node, const RuleContext& context, const ScopeStack&,
                             std::vector<Diagnostic>& diagnostics) {
  const LowerKey folded_key(rule_key(context, node));
  const std::string_view key = folded_key.view();
  if (key == "ability") {
    if (node.value.block()) inside_ability_block_ = true;
    // Called for a non-block "ability" too, where it merely restates the current setting.
    follow_every_node(inside_ability_block_);
    return;
  }
  if (!inside_ability_block_) return;
  if (is_block(node.value)) {
    if (depth_ > 0) {
      // ai_will_do is normally a block, so it has to be noted here, before the early return skips
      // the scalar branches below.
      if (key == "ai_will_do" && !open_.empty()) open_.back().has_ai_will_do = true;
      ++depth_;
      return;
    }
    AbilityRecord record;
    // Taken from the unfolded key so that messages quote the script's own spelling, and copied
    // because the record outlives this call.
    record.name = std::string(rule_key(context, node));
    record.range = node.key_range();
    open_.push_back(std::move(record));
    depth_ = 1;
    return;
  }
  // A scalar lying directly in the ability block, outside any single ability, has no record to
  // describe.
  if (open_.empty()) return;
  AbilityRecord& ability = open_.back();
  bool localised = false;
  if (key == "ai_will_do") {
    ability.has_ai_will_do = true;
  } else if (key == "duration") {
    ability.has_duration = true;
  } else if (key == "cost") {
    ability.has_cost = true;
  } else if (key == "type") {
    ability.has_type = true;
  } else if (key == "desc") {
    ability.has_desc = true;
    localised = true;
  } else if (key == "name") {
    ability.has_name = true;
    localised = true;
  }
  // Only name and desc hold localisation keys; the other fields matter by their presence alone.
  if (!localised) return;
  const auto text = value_text(node.value, context.text);
  // When the EmptyOnce check reports that there are no localisation keys, the lookup is skipped,
  // since otherwise each name and desc would be flagged.
  if (!text || no_localisation_keys_(context.localisation_keys)) return;
  if (context.localisation_keys.contains(*text)) return;
  report(diagnostics, context, node.value_range, DiagnosticCode::QMK3002,
         fmt::format("Ability '{}' is missing localization key: '{}'", ability.name, *text));
}

// Mirrors enter_node: a nested block lowers depth_, and the block that closes at depth 1 is the
// ability itself, whose record is then judged. In the example of enter_node, "a" ends with
// warnings for name and desc and information for duration and type.
void AbilityRule::exit_node(const AstStatement& node, const RuleContext& context, const ScopeStack&,
                            std::vector<Diagnostic>& diagnostics) {
  if (equals_ignore_ascii_case(rule_key(context, node), "ability")) {
    if (node.value.block()) inside_ability_block_ = false;
    follow_every_node(inside_ability_block_);
    return;
  }
  if (!inside_ability_block_ || !is_block(node.value)) return;
  if (depth_ == 0) return;
  if (depth_ > 1) {
    --depth_;
    return;
  }
  if (!open_.empty()) {
    // The record is moved out before pop_back destroys the element it came from.
    const AbilityRecord ability = std::move(open_.back());
    open_.pop_back();
    struct Missing {
      bool present;
      DiagnosticSeverity severity;
      std::string_view format;
    };
    // One row per required or optional field. Each format may hold a single placeholder, as the
    // ability's name is the only argument passed.
    const std::array<Missing, 5> fields = {{
        {ability.has_name, DiagnosticSeverity::Warning, "Ability '{}' is missing required 'name' field"},
        {ability.has_desc, DiagnosticSeverity::Warning, "Ability '{}' is missing required 'desc' field"},
        {ability.has_cost, DiagnosticSeverity::Warning, "Ability '{}' is missing required 'cost' field"},
        {ability.has_duration, DiagnosticSeverity::Information,
         "Ability '{}' is missing 'duration' field (ability will use indefinite duration)"},
        {ability.has_type, DiagnosticSeverity::Information,
         "Ability '{}' is missing 'type' field (defaults may apply)"},
    }};
    // fmt checks literal formats at compile time; these come from a table, so fmt::runtime is
    // needed to defer the check until the call.
    for (const Missing& m : fields)
      if (!m.present)
        report(diagnostics, context, ability.range, DiagnosticCode::QMK3003, m.severity,
               fmt::format(fmt::runtime(m.format), ability.name));
    if (!ability.has_ai_will_do)
      report(diagnostics, context, ability.range, DiagnosticCode::QMK3004,
             fmt::format("Ability '{}' is missing 'ai_will_do' block (AI will never use this ability)", ability.name));
  }
  // Back to 0, so the next block in the ability block starts a new record instead of counting as
  // nested.
  depth_ = 0;
}

// The key is compared in lower case, but the ability name is looked up exactly as written. A value
// without text is passed over.
void AbilityReferenceRule::check_node(const AstStatement& node, const RuleContext& context, const ScopeStack&, bool,
                                      std::vector<Diagnostic>& diagnostics) {
  const LowerKey folded_key(rule_key(context, node));
  const std::string_view key = folded_key.view();
  if (key != "has_ability" && key != "add_ability" && key != "remove_ability") return;
  const auto text = value_text(node.value, context.text);
  if (!text) return;
  if (context.leader_abilities.contains(*text)) return;
  report(diagnostics, context, node.value_range, DiagnosticCode::QMK002,
         fmt::format("Unknown ability: '{}'", *text));
}

std::unique_ptr<StatefulRule> make_character_skill_rule(const RuleSetup&) {
  return std::make_unique<CharacterSkillRule>();
}
std::unique_ptr<StatefulRule> make_ability_rule(const RuleSetup&) { return std::make_unique<AbilityRule>(); }
std::unique_ptr<StatelessRule> make_ability_reference_rule(const RuleSetup&) {
  return std::make_unique<AbilityReferenceRule>();
}

}  // namespace qmk
