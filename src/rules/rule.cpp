#include "rules/rule.h"

namespace qmk {

std::string_view rule_key(const RuleContext& context, const AstStatement& node) {
  return checked_slice(context.text, node.key_start, node.key_end);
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
