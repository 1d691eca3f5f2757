#include "rules/rule_dispatch.h"

#include <array>
#include <bit>
#include <string>

#include <absl/container/flat_hash_map.h>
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

// One key a rule names, tagged with the rule's kind and list position.
struct KeyedInterest {
  std::uint16_t rule;  // 0-63 stateful, 64-127 stateless
  std::string_view key;
};

constexpr std::uint16_t kStatelessTag = 64;

std::uint8_t fold(char c) {
  return static_cast<std::uint8_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

// Bit of the key filter for a key of this length, first and last byte (folded).
std::size_t filter_bit(std::size_t length, std::uint8_t first, std::uint8_t last) {
  const std::uint32_t h = (static_cast<std::uint32_t>(length) << 16 | std::uint32_t{first} << 8 | last) * 0x9E3779B1u;
  return h >> 20;
}

}  // namespace

// The rules by key for one list of keyed interests; kept for the next walk
// that states the same list, as the walks of a folder mostly do.
struct RuleDispatch::KeyTable {
  std::vector<std::uint16_t> rules;  // with `keys`: the interests this table was built from
  std::vector<std::string> keys;
  absl::flat_hash_map<std::string_view, NodeRules> by_key;
  std::size_t shortest = 0;
  std::size_t longest = 0;
  // Keys whose length, first and last byte hit no bit here are named by no rule.
  std::array<std::uint64_t, 64> filter{};

  bool built_from(const std::vector<KeyedInterest>& interests) const {
    if (interests.size() != keys.size()) return false;
    for (std::size_t i = 0; i < interests.size(); ++i)
      if (interests[i].rule != rules[i] || interests[i].key != keys[i]) return false;
    return true;
  }

  explicit KeyTable(const std::vector<KeyedInterest>& interests) {
    rules.reserve(interests.size());
    keys.reserve(interests.size());
    for (const KeyedInterest& k : interests) {
      rules.push_back(k.rule);
      keys.emplace_back(k.key);
    }
    // The views below point into `keys`, which no longer changes.
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::string_view key = keys[i];
      NodeRules& entry = by_key[key];
      if (rules[i] < kStatelessTag)
        entry.stateful |= bit(rules[i]);
      else
        entry.stateless |= bit(rules[i] - kStatelessTag);
      if (shortest == 0 || key.size() < shortest) shortest = key.size();
      if (key.size() > longest) longest = key.size();
      if (!key.empty()) {
        const std::size_t b = filter_bit(key.size(), fold(key.front()), fold(key.back()));
        filter[b >> 6] |= std::uint64_t{1} << (b & 63);
      }
    }
  }
};

RuleDispatch::RuleDispatch(std::span<const std::unique_ptr<StatefulRule>> stateful,
                           std::span<const std::unique_ptr<StatelessRule>> stateless, const RuleContext& context)
    : stateful_(stateful), stateless_(stateless) {
  if (stateful.size() > kMaxRules || stateless.size() > kMaxRules)
    throw std::length_error("more than 64 rules of one kind");
  std::vector<KeyedInterest> keyed;
  const auto add_keys = [&](std::span<const std::string_view> keys, std::size_t rule) {
    for (std::string_view key : keys) keyed.push_back({static_cast<std::uint16_t>(rule), key});
  };
  for (std::size_t i = 0; i < stateful.size(); ++i) {
    const RuleInterest interest = stateful[i]->interest(context);
    if (interest.nodes == RuleInterest::Nodes::Every) {
      every_.stateful |= bit(i);
    } else if (interest.nodes == RuleInterest::Nodes::Keys) {
      stateful_keyed_ |= bit(i);
      if (stateful[i]->follows_every_node()) following_ |= bit(i);
      add_keys(interest.keys, i);
    }
  }
  for (std::size_t i = 0; i < stateless.size(); ++i) {
    const RuleInterest interest = stateless[i]->interest(context);
    if (interest.nodes == RuleInterest::Nodes::Every) {
      every_.stateless |= bit(i);
    } else if (interest.nodes == RuleInterest::Nodes::Keys) {
      if (interest.pushed_frames) pushed_frames_ |= bit(i);
      add_keys(interest.keys, kStatelessTag + i);
    }
  }
  thread_local std::shared_ptr<const KeyTable> last;
  if (!last || !last->built_from(keyed)) last = std::make_shared<const KeyTable>(keyed);
  keys_ = last;
}

RuleDispatch::NodeRules RuleDispatch::rules_for(std::string_view key) const {
  const KeyTable& t = *keys_;
  if (key.size() < t.shortest || key.size() > t.longest) return {};
  if (!key.empty()) {
    const std::size_t b = filter_bit(key.size(), fold(key.front()), fold(key.back()));
    if ((t.filter[b >> 6] >> (b & 63) & 1) == 0) return {};
  }
  const LowerKey lower(key);
  const auto it = t.by_key.find(lower.view());
  return it == t.by_key.end() ? NodeRules{} : it->second;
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
