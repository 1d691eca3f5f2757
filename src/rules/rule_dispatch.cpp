/*
 * Turns the interests of the stateful and stateless rules into bit masks, so that a node reaches
 * just the rules due at it. The constructor asks each rule once and builds a key table, or reuses
 * the one from the thread's last walk. For each node the caller looks up the key once with
 * rules_for and passes the result to enter, check and, after the children, exit. These add the
 * rules that take every node or are following for now.
 */
#include "rules/rule_dispatch.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>

#include <absl/container/flat_hash_map.h>

namespace qmk {
namespace {

constexpr std::size_t kMaxRules = 64;

// i must be below 64, as a wider shift is undefined; the constructor's limit on both lists ensures
// it.
std::uint64_t bit(std::size_t i) { return std::uint64_t{1} << i; }

// Calls `call(i)` for each set bit, lowest first.
template <class Call>
void for_each_bit(std::uint64_t mask, Call&& call) {
  // mask is a copy, so a call may change the mask it came from without disturbing the loop. Each
  // round clears the lowest set bit: binary 10100 calls 2, leaves 10000, then calls 4.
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

constexpr std::size_t kSlots = 4096;

// Slot of a key of this length, first and last byte (folded).
std::uint16_t slot_of(std::size_t length, std::uint8_t first, std::uint8_t last) {
  // The product's top 12 bits give 0 to 4095, exactly kSlots values, so the shift and kSlots must
  // change together. Different keys may share a slot; folds_to settles which one is meant.
  const std::uint32_t h = (static_cast<std::uint32_t>(length) << 16 | std::uint32_t{first} << 8 | last) * 0x9E3779B1u;
  return static_cast<std::uint16_t>(h >> 20);
}

// `key` with A-Z folded equals `lower`.
bool folds_to(std::string_view key, std::string_view lower) {
  // Only key is folded, so a stated key holding an upper-case letter would match nothing.
  if (key.size() != lower.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i)
    if (fold(key[i]) != static_cast<std::uint8_t>(lower[i])) return false;
  return true;
}

}  // namespace

// The rules by key for one list of keyed interests; kept for the next walk
// that states the same list, as the walks of a folder mostly do.
struct RuleDispatch::KeyTable {
  struct Entry {
    std::uint16_t slot;
    std::string_view key;
    NodeRules rules;
  };

  std::vector<std::uint16_t> rules;  // with `keys`: the interests this table was built from
  std::vector<std::string> keys;
  std::size_t shortest = 0;
  std::size_t longest = 0;
  std::vector<Entry> entries;                // one per distinct key, by slot
  std::vector<std::uint32_t> first_of_slot;  // 1 + index of a slot's first entry; 0 for none
  NodeRules empty_key;                       // the rules naming the empty key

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
      // Copies the text, since the table can outlive the rules that stated the keys.
      keys.emplace_back(k.key);
    }
    // The views below point into `keys`, which no longer changes.
    absl::flat_hash_map<std::string_view, NodeRules> by_key;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::string_view key = keys[i];
      NodeRules& entry = by_key[key];
      // Rules naming the same key share one entry: tags 2 and 69 set bit 2 of stateful and bit 5
      // of stateless.
      if (rules[i] < kStatelessTag)
        entry.stateful |= bit(rules[i]);
      else
        entry.stateless |= bit(rules[i] - kStatelessTag);
      if (shortest == 0 || key.size() < shortest) shortest = key.size();
      if (key.size() > longest) longest = key.size();
    }
    for (const auto& [key, named] : by_key) {
      if (key.empty())
        empty_key = named;
      else
        entries.push_back({slot_of(key.size(), fold(key.front()), fold(key.back())), key, named});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.slot < b.slot; });
    first_of_slot.assign(kSlots, 0);
    // Running backwards lets the lowest index of a slot write last. With entries in slots 7, 7 and
    // 9, slot 9 gets 3, then slot 7 gets 2 and finally 1.
    for (std::size_t i = entries.size(); i-- > 0;) first_of_slot[entries[i].slot] = static_cast<std::uint32_t>(i + 1);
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
      // A rule may already be following before its first callback, so the flag is read here too.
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
  // Sharing ownership keeps the table alive for this dispatch even when a later one on the same
  // thread replaces last.
  keys_ = last;
}

RuleDispatch::NodeRules RuleDispatch::rules_for(std::string_view key) const {
  const KeyTable& t = *keys_;
  if (key.size() < t.shortest || key.size() > t.longest) return {};
  if (key.empty()) return t.empty_key;
  const std::uint16_t slot = slot_of(key.size(), fold(key.front()), fold(key.back()));
  // i is one-based, so 0 ends the search at once; otherwise it runs through the neighbours sorted
  // into the same slot until one matches.
  for (std::size_t i = t.first_of_slot[slot]; i != 0 && i <= t.entries.size() && t.entries[i - 1].slot == slot; ++i)
    if (folds_to(key, t.entries[i - 1].key)) return t.entries[i - 1].rules;
  return {};
}

template <class Step>
void RuleDispatch::step_stateful(const NodeRules& keyed, Step&& step) {
  // The mask is fixed before the first step, so a rule that starts following here gets the next
  // callbacks, not a second one now. A keyed rule that stops in enter_node gets no exit_node for
  // that node unless it names the key.
  for_each_bit(keyed.stateful | every_.stateful | following_, [&](std::size_t i) {
    StatefulRule& rule = *stateful_[i];
    step(rule);
    if (rule.follows_every_node())
      following_ |= bit(i) & stateful_keyed_;
    else
      following_ &= ~bit(i);
  });
}

void RuleDispatch::enter(const NodeRules& keyed, const AstStatement& node, const RuleContext& context,
                         const ScopeStack& stack, std::vector<Diagnostic>& diagnostics) {
  step_stateful(keyed, [&](StatefulRule& rule) { rule.enter_node(node, context, stack, diagnostics); });
}

void RuleDispatch::check(const NodeRules& keyed, const AstStatement& node, const RuleContext& context,
                         const ScopeStack& stack, bool pushed_frame, std::vector<Diagnostic>& diagnostics) {
  // Joining the masks means a rule that names the key and also wants pushed frames is still called
  // once.
  const std::uint64_t mask = keyed.stateless | every_.stateless | (pushed_frame ? pushed_frames_ : 0);
  for_each_bit(mask, [&](std::size_t i) { stateless_[i]->check_node(node, context, stack, pushed_frame, diagnostics); });
}

void RuleDispatch::exit(const NodeRules& keyed, const AstStatement& node, const RuleContext& context,
                        const ScopeStack& stack, std::vector<Diagnostic>& diagnostics) {
  step_stateful(keyed, [&](StatefulRule& rule) { rule.exit_node(node, context, stack, diagnostics); });
}

void RuleDispatch::finish(const RuleContext& context, std::vector<Diagnostic>& diagnostics) {
  // No mask applies here: a rule whose interest is none still gets finish_document.
  for (const auto& rule : stateful_) rule->finish_document(context, diagnostics);
}

}  // namespace qmk
