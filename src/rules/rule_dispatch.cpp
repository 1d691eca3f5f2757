#include "rules/rule_dispatch.h"

#include <bit>
#include <stdexcept>

#include "utils/lower_key.h"

namespace qmk {
namespace {

constexpr std::size_t kMaxRules = 64;

std::uint64_t bit(std::size_t i) { return std::uint64_t{1} << i; }

// Calls `call(i)` for each set bit, lowest first.
template <class Call>
void for_each_bit(std::uint64_t mask, Call&& call) {
  while (mask != 0) {
    const int i = std::countr_zero(mask);
    mask &= mask - 1;
    call(static_cast<std::size_t>(i));
  }
}

}  // namespace

RuleDispatch::RuleDispatch(std::span<const std::unique_ptr<StatefulRule>> stateful,
                           std::span<const std::unique_ptr<StatelessRule>> stateless, const RuleContext& context)
    : stateful_(stateful), stateless_(stateless) {
  if (stateful.size() > kMaxRules || stateless.size() > kMaxRules)
    throw std::length_error("more than 64 rules of one kind");
  const auto add_keys = [&](std::span<const std::string_view> keys, std::uint64_t NodeRules::*kind,
                            std::uint64_t b) {
    for (std::string_view key : keys) {
      by_key_[key].*kind |= b;
      if (shortest_key_ == 0 || key.size() < shortest_key_) shortest_key_ = key.size();
      if (key.size() > longest_key_) longest_key_ = key.size();
    }
  };
  for (std::size_t i = 0; i < stateful.size(); ++i) {
    const RuleInterest interest = stateful[i]->interest(context);
    if (interest.nodes == RuleInterest::Nodes::Every) {
      every_.stateful |= bit(i);
    } else if (interest.nodes == RuleInterest::Nodes::Keys) {
      stateful_keyed_ |= bit(i);
      if (stateful[i]->follows_every_node()) following_ |= bit(i);
      add_keys(interest.keys, &NodeRules::stateful, bit(i));
    }
  }
  for (std::size_t i = 0; i < stateless.size(); ++i) {
    const RuleInterest interest = stateless[i]->interest(context);
    if (interest.nodes == RuleInterest::Nodes::Every) {
      every_.stateless |= bit(i);
    } else if (interest.nodes == RuleInterest::Nodes::Keys) {
      if (interest.pushed_frames) pushed_frames_ |= bit(i);
      add_keys(interest.keys, &NodeRules::stateless, bit(i));
    }
  }
}

RuleDispatch::NodeRules RuleDispatch::rules_for(std::string_view key) const {
  if (key.size() < shortest_key_ || key.size() > longest_key_) return {};
  const LowerKey lower(key);
  const auto it = by_key_.find(lower.view());
  return it == by_key_.end() ? NodeRules{} : it->second;
}

void RuleDispatch::enter(const NodeRules& keyed, const AstStatement& node, const RuleContext& context,
                         const ScopeStack& stack, std::vector<Diagnostic>& diagnostics) {
  for_each_bit(keyed.stateful | every_.stateful | following_, [&](std::size_t i) {
    StatefulRule& rule = *stateful_[i];
    rule.enter_node(node, context, stack, diagnostics);
    if (rule.follows_every_node())
      following_ |= bit(i) & stateful_keyed_;
    else
      following_ &= ~bit(i);
  });
}

void RuleDispatch::check(const NodeRules& keyed, const AstStatement& node, const RuleContext& context,
                         const ScopeStack& stack, bool pushed_frame, std::vector<Diagnostic>& diagnostics) {
  const std::uint64_t mask = keyed.stateless | every_.stateless | (pushed_frame ? pushed_frames_ : 0);
  for_each_bit(mask, [&](std::size_t i) { stateless_[i]->check_node(node, context, stack, pushed_frame, diagnostics); });
}

void RuleDispatch::exit(const NodeRules& keyed, const AstStatement& node, const RuleContext& context,
                        const ScopeStack& stack, std::vector<Diagnostic>& diagnostics) {
  for_each_bit(keyed.stateful | every_.stateful | following_, [&](std::size_t i) {
    StatefulRule& rule = *stateful_[i];
    rule.exit_node(node, context, stack, diagnostics);
    if (rule.follows_every_node())
      following_ |= bit(i) & stateful_keyed_;
    else
      following_ &= ~bit(i);
  });
}

void RuleDispatch::finish(const RuleContext& context, std::vector<Diagnostic>& diagnostics) {
  for (const auto& rule : stateful_) rule->finish_document(context, diagnostics);
}

}  // namespace qmk
