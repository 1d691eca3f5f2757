#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "rules/rule.h"

namespace qmk {

// Hands each node of one walk only to the rules that act on it, as their
// interests state, in the fixed order of the rule lists.
class RuleDispatch {
 public:
  // The rules of one kind a node goes to, one bit per rule by list position.
  struct NodeRules {
    std::uint64_t stateful = 0;
    std::uint64_t stateless = 0;
  };

  // At most 64 rules of each kind.
  RuleDispatch(std::span<const std::unique_ptr<StatefulRule>> stateful,
               std::span<const std::unique_ptr<StatelessRule>> stateless, const RuleContext& context);

  // The rules that name `key` (the statement's key text) among their keys.
  NodeRules rules_for(std::string_view key) const;

  void enter(const NodeRules& keyed, const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
             std::vector<Diagnostic>& diagnostics);
  void check(const NodeRules& keyed, const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
             bool pushed_frame, std::vector<Diagnostic>& diagnostics);
  void exit(const NodeRules& keyed, const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
            std::vector<Diagnostic>& diagnostics);
  void finish(const RuleContext& context, std::vector<Diagnostic>& diagnostics);

 private:
  struct KeyTable;

  // Calls `step` on each stateful rule due at this node, then notes whether it follows every node.
  template <class Step>
  void step_stateful(const NodeRules& keyed, Step&& step);

  std::span<const std::unique_ptr<StatefulRule>> stateful_;
  std::span<const std::unique_ptr<StatelessRule>> stateless_;
  std::shared_ptr<const KeyTable> keys_;
  NodeRules every_;                  // rules given every node
  std::uint64_t stateful_keyed_ = 0;  // stateful rules on keys, which may follow every node for a while
  std::uint64_t following_ = 0;       // those of them that follow every node now
  std::uint64_t pushed_frames_ = 0;   // stateless rules given the nodes that open a frame
};

}  // namespace qmk
