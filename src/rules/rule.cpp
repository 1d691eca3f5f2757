/*
 * Supplies what rules share: the text of a key, the scope a statement is written in, and default
 * callbacks that take every node and do nothing.
 */
#include "rules/rule.h"

namespace qmk {

std::string_view rule_key(const RuleContext& context, const AstStatement& node) {
  return checked_slice(context.text, node.key_start, node.key_end);
}

Scope written_scope(const ScopeStack& stack, bool pushed_frame) {
  if (!pushed_frame) return current_scope(stack);
  // The top frame is the node's own block, so the scope sought is one below: index 1 of three
  // frames. A lone frame has nothing below it and yields Global.
  return stack.size() >= 2 ? stack[stack.size() - 2].scope : Scope::Global;
}

RuleInterest StatefulRule::interest(const RuleContext&) const { return RuleInterest::every_node(); }
RuleInterest StatelessRule::interest(const RuleContext&) const { return RuleInterest::every_node(); }

void StatefulRule::enter_node(const AstStatement&, const RuleContext&, const ScopeStack&, std::vector<Diagnostic>&) {}
void StatefulRule::exit_node(const AstStatement&, const RuleContext&, const ScopeStack&, std::vector<Diagnostic>&) {}
void StatefulRule::finish_document(const RuleContext&, std::vector<Diagnostic>&) {}

void StatelessRule::check_node(const AstStatement&, const RuleContext&, const ScopeStack&, bool,
                               std::vector<Diagnostic>&) {}
void StatelessRule::check_document(const NodeList&, const RuleContext&, std::vector<Diagnostic>&) {}

}  // namespace qmk
