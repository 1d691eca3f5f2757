/*
 * Checks decisions for misplaced keys, missing effects and doubtful costs, and checks that the
 * categories holding them are declared. The first part follows the tree with a stack of frames
 * that tells root, category, decision and nested block apart; enter_node pushes and gathers facts,
 * and exit_node pops and reports when a decision closes. Those facts are held for one decision at
 * a time and are cleared at its end. The category check needs no walk and reads only the top-level
 * items and their direct children.
 */
#include "rules/decisions.h"

#include <absl/container/flat_hash_set.h>

#include <stdexcept>

#include <fmt/format.h>

#include "utils/ascii_case.h"
#include "rules/rule_report.h"
#include "validation/diagnostics.h"

namespace qmk {
namespace {

bool is_category_only_key(std::string_view key) {
  return key == "picture" || key == "on_map_area" || key == "day_of_week" || key == "scripted_gui" ||
         key == "visible_when_empty";
}

// The stack starts with a root frame, and exit_node pops only for nodes that pushed, so an empty
// stack means that enter and exit calls did not match.
const DecisionFrame& top_frame(const std::vector<DecisionFrame>& frames) {
  if (frames.empty()) throw std::logic_error("decision scope stack never empty");
  return frames.back();
}

// Asked by both enter_node and exit_node, so pushes and pops stay paired. The contents of an event
// call are seen with the surrounding frame still on top.
bool pushes_frame(const AstStatement& node, std::string_view key) {
  return node.value.block() && !is_event_call_key(key);
}

}  // namespace

bool is_decision_file(const RuleContext& context) {
  return context.document.in_folder("common/decisions", true) &&
         !context.document.in_folder("common/decisions/categories", true);
}

bool is_event_call_key(std::string_view key) {
  // The names differ in length, so the length picks the one to compare.
  switch (key.size()) {
    case 4: return equals_ignore_ascii_case(key, "idea");
    case 5: return equals_ignore_ascii_case(key, "focus");
    case 10: return equals_ignore_ascii_case(key, "news_event");
    case 11: return equals_ignore_ascii_case(key, "state_event");
    case 13: return equals_ignore_ascii_case(key, "country_event");
    case 17: return equals_ignore_ascii_case(key, "unit_leader_event");
    case 22: return equals_ignore_ascii_case(key, "operative_leader_event");
    default: return false;
  }
}

// A block whose statements are all category-only keys, or which has none, gives false, and
// exit_node then leaves out QMK5008.
bool skip_decision_display_keys(const NodeList& children, std::string_view text) {
  for (const AstNode& item : children) {
    const AstStatement* s = item.statement();
    if (s && !is_category_only_key(checked_slice(text, s->key_start, s->key_end))) return true;
  }
  return false;
}

// Must cover every fact that enter_node gathers, or the next decision would inherit it.
void DecisionRule::clear_decision() {
  cost_.reset();
  has_complete_effect_ = has_custom_cost_trigger_ = has_timeout_effect_ = has_remove_effect_ = has_modifier_ =
      false;
}

// In other files the rule asks for no nodes; the tests of decision_file_ in enter_node and
// exit_node keep it silent even if called.
RuleInterest DecisionRule::interest(const RuleContext&) const {
  return decision_file_ ? RuleInterest::every_node() : RuleInterest::none();
}

void DecisionRule::enter_node(const AstStatement& node, const RuleContext& context, const ScopeStack&,
                              std::vector<Diagnostic>& diagnostics) {
  if (!decision_file_) return;
  const std::string_view key = rule_key(context, node);
  // A copy, because push_back below may move the storage of frames_ and leave a reference
  // dangling.
  const DecisionFrame top = top_frame(frames_);
  if (top.kind == 2 && is_category_only_key(key))
    report(diagnostics, context, node.key_range(), DiagnosticCode::QMK5007,
           fmt::format("'{}' is a category-only key and has no effect inside a decision block.", key));
  bool inside_decision = false;
  // A name on any frame means that a decision is open. Nested frames inherit the decision's name,
  // whereas a category's own allowed or visible block carries none, so keys in there are not
  // counted.
  for (const DecisionFrame& frame : frames_) inside_decision = inside_decision || frame.name.has_value();
  if (inside_decision) {
    if (key == "cost") {
      // A cost that is not a plain number leaves cost_ as it was.
      if (const AstNumber* n = node.value.number()) cost_ = n->value;
    } else if (key == "complete_effect") {
      has_complete_effect_ = true;
    } else if (key == "remove_effect") {
      has_remove_effect_ = true;
    } else if (key == "timeout_effect") {
      has_timeout_effect_ = true;
    } else if (key == "custom_cost_trigger") {
      has_custom_cost_trigger_ = true;
    }
  }
  // Unlike the effects above, a modifier counts only as a direct child of the decision.
  if (top.kind == 2 && (key == "modifier" || key == "targeted_modifier")) has_modifier_ = true;
  if (!pushes_frame(node, key)) return;
  // The parent's kind decides the new one. For cat = { visible = { } dec = { complete_effect = { }
  // } }, cat becomes kind 1, visible kind 3 without a name, dec kind 2, and complete_effect kind 3
  // with the name dec.
  if (top.kind == 2 || top.kind == 3) {
    frames_.push_back(DecisionFrame{top.name, 3});
  } else if (top.kind == 0) {
    frames_.push_back(DecisionFrame{std::nullopt, 1});
  } else if (key == "allowed" || key == "visible") {
    frames_.push_back(DecisionFrame{top.name, 3});
  } else {
    frames_.push_back(DecisionFrame{std::string(key), 2});
  }
}

void DecisionRule::exit_node(const AstStatement& node, const RuleContext& context, const ScopeStack&,
                             std::vector<Diagnostic>& diagnostics) {
  if (!decision_file_) return;
  const std::string_view key = rule_key(context, node);
  if (!pushes_frame(node, key) || frames_.empty()) return;
  const DecisionFrame frame = std::move(frames_.back());
  frames_.pop_back();
  // Only the closing of the decision itself goes on; nested blocks and categories just lose their
  // frame.
  if (frame.kind != 2 || frame.name != key) return;
  const bool has_effect = has_complete_effect_ || has_remove_effect_ || has_timeout_effect_ || has_modifier_;
  // block() cannot be null here, since pushes_frame has already required it.
  if (!has_effect && skip_decision_display_keys(node.value.block()->children, context.text))
    report(diagnostics, context, node.key_range(), DiagnosticCode::QMK5008,
           fmt::format("Decision '{}' has no effect of any kind (complete_effect / remove_effect / timeout_effect / "
                       "modifier) \xE2\x80\x94 it does nothing when selected.",
                       key));
  // A cost of 0 next to custom_cost_trigger is accepted; a cost of 25 is reported.
  if (cost_ && *cost_ > 0 && has_custom_cost_trigger_)
    report(diagnostics, context, node.key_range(), DiagnosticCode::QMK5009,
           fmt::format("Decision '{}' has a non-zero 'cost' and 'custom_cost_trigger'. A custom cost is display-only "
                       "\xE2\x80\x94 nothing is deducted \xE2\x80\x94 so 'cost' may be redundant or misleading; "
                       "deduct the real resource inside complete_effect.",
                       key));
  // Runs whether or not something was reported, so that the next decision starts with no facts.
  clear_decision();
}

// No node visits are needed, as check_document does the whole job.
RuleInterest DecisionCategoryRule::interest(const RuleContext&) const { return RuleInterest::none(); }

void DecisionCategoryRule::check_document(const NodeList& items, const RuleContext& context,
                                          std::vector<Diagnostic>& diagnostics) {
  if (!is_decision_file(context)) return;
  absl::flat_hash_set<std::string> declared;
  // The names are gathered once up front, so each category below costs one hash lookup.
  for (const SharedStr& name : context.decision_categories.keys()) declared.insert(name.str());
  for (const AstNode& item : items) {
    const AstStatement* node = item.statement();
    if (!node || !node->value.block()) continue;
    const std::string_view key = rule_key(context, *node);
    // An event call at the top level is not a category, even though it may hold blocks.
    if (is_event_call_key(key)) continue;
    bool holds_decision = false;
    for (const AstNode& child : node->value.block()->children) {
      const AstStatement* s = child.statement();
      // One child block is enough; a category with only scalar children is not reported.
      holds_decision = holds_decision || (s && s->value.block());
    }
    if (!holds_decision || declared.contains(std::string(key))) continue;
    report(diagnostics, context, node->key_range(), DiagnosticCode::QMK5006,
           fmt::format("Decision category '{}' is not declared anywhere. Decisions under this category will not "
                       "appear in-game.",
                       key));
  }
}

std::unique_ptr<StatefulRule> make_decision_rule(const RuleSetup& setup) {
  // The path is tested once here, and the answer stays fixed for the life of the rule.
  return std::make_unique<DecisionRule>(is_decision_file(setup.context));
}
std::unique_ptr<StatelessRule> make_decision_category_rule(const RuleSetup&) {
  return std::make_unique<DecisionCategoryRule>();
}

}  // namespace qmk
