/*
 * Runs small scripts through walk_rules with rules that only log, and compares the log with the
 * exact calls expected. A rule's interest picks the nodes it is handed, and a stateful rule can
 * widen that during the walk through follow_every_node. The rules of one walk write into one
 * shared vector, so the log shows the order between rules as well as between nodes. The last test
 * walks nothing: it checks the spelling of the keys that the registered rules state.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rules/rule_registry.h"
#include "rules/rules_harness.h"
#include "support/index_fixture.h"

namespace qmk {
namespace {

using test::IndexFixture;
using test::RuleHarness;

// A stateless rule with a given interest that logs the nodes it is given.
class KeyLog final : public StatelessRule {
 public:
  KeyLog(std::string name, RuleInterest interest, std::vector<std::string>& log)
      : name_(std::move(name)), interest_(interest), log_(log) {}
  RuleInterest interest(const RuleContext&) const override { return interest_; }
  void check_node(const AstStatement& node, const RuleContext& c, const ScopeStack&, bool,
                  std::vector<Diagnostic>&) override {
    // The key is logged as the script spells it, so a rule interested in "foo" logs "k FOO" for
    // FOO = 3.
    log_.push_back(name_ + " " + std::string(rule_key(c, node)));
  }

 private:
  std::string name_;
  RuleInterest interest_;
  std::vector<std::string>& log_;
};

// Follows every node while inside an "outer" block; logs what it is given.
class OuterLog final : public StatefulRule {
 public:
  OuterLog(RuleInterest interest, std::vector<std::string>& log) : interest_(interest), log_(log) {}
  RuleInterest interest(const RuleContext&) const override { return interest_; }
  void enter_node(const AstStatement& node, const RuleContext& c, const ScopeStack&,
                  std::vector<Diagnostic>&) override {
    const std::string key(rule_key(c, node));
    log_.push_back("enter " + key);
    // This comparison is case-sensitive while dispatch is not: "Outer = 3" is handed over and
    // logged but leaves the depth alone, as would an "outer" without a block.
    if (key == "outer" && node.value.block()) ++depth_;
    // Set after the count is raised, so the block's children are handed over too, though the
    // interest names only "outer".
    follow_every_node(depth_ > 0);
  }
  void exit_node(const AstStatement& node, const RuleContext& c, const ScopeStack&, std::vector<Diagnostic>&) override {
    const std::string key(rule_key(c, node));
    log_.push_back("exit " + key);
    // Mirrors the test in enter_node so that the count balances. With outer = { outer = { a = 1 }
    // b = 2 } the inner exit takes it from 2 to 1, so b is still followed; the outer exit brings 0
    // and a later c is not given.
    if (key == "outer" && node.value.block() && depth_ > 0) --depth_;
    follow_every_node(depth_ > 0);
  }
  void finish_document(const RuleContext&, std::vector<Diagnostic>&) override { log_.push_back("finish"); }

 private:
  RuleInterest interest_;
  std::vector<std::string>& log_;
  // Number of "outer" blocks entered and not yet left.
  int depth_ = 0;
};

constexpr std::string_view kFoo[] = {"foo"};
constexpr std::string_view kFooBar[] = {"foo", "bar"};
constexpr std::string_view kOuter[] = {"outer"};

// Selects the rules that run builds; a case cannot hold the rules themselves, because they need
// the log that exists only inside run.
enum class Setup { FooKeys, NoNodes, PushedFrames, FollowOuter, OuterNone, MixedOrder };

struct DispatchCase {
  // Becomes part of the GoogleTest name, so it must be unique and hold only letters, digits and
  // underscores.
  std::string name;
  Setup setup;
  std::string text;
  std::vector<std::string> expected;
};

std::vector<std::string> run(const DispatchCase& c) {
  IndexFixture fx;
  RuleHarness h(c.text, "file:///mod/common/x.txt", fx.index());
  // Declared before the rule lists, so it is destroyed after the rules that refer to it.
  std::vector<std::string> log;
  std::vector<std::unique_ptr<StatefulRule>> stateful;
  std::vector<std::unique_ptr<StatelessRule>> stateless;
  switch (c.setup) {
    case Setup::FooKeys:
      stateless.push_back(std::make_unique<KeyLog>("k", RuleInterest::on_keys(kFoo), log));
      break;
    case Setup::NoNodes:
      stateless.push_back(std::make_unique<KeyLog>("k", RuleInterest::none(), log));
      break;
    case Setup::PushedFrames:
      // The true flag adds nodes that push a scope frame: every_owned_state = { y = 1 } is logged
      // without being a key, while x = { z = 1 } and every_owned_state = yes are not.
      stateless.push_back(std::make_unique<KeyLog>("k", RuleInterest::on_keys(kFoo, true), log));
      break;
    case Setup::FollowOuter:
      stateful.push_back(std::make_unique<OuterLog>(RuleInterest::on_keys(kOuter), log));
      break;
    case Setup::OuterNone:
      stateful.push_back(std::make_unique<OuterLog>(RuleInterest::none(), log));
      break;
    case Setup::MixedOrder:
      // The keyless rule sits between two keyed ones, so handing out nodes by kind of interest
      // instead of list order would change the log for foo.
      stateless.push_back(std::make_unique<KeyLog>("first", RuleInterest::on_keys(kFooBar), log));
      stateless.push_back(std::make_unique<KeyLog>("every", RuleInterest::every_node(), log));
      stateless.push_back(std::make_unique<KeyLog>("third", RuleInterest::on_keys(kFoo), log));
      break;
  }
  std::vector<Diagnostic> out;
  walk_rules(h.parsed.items, stateful, stateless, h.context, out, Scope::Global);
  return log;
}

class RulesDispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(RulesDispatch, GivesEachRuleItsNodes) {
  const DispatchCase& c = GetParam();
  EXPECT_EQ(run(c), c.expected) << c.text;
}

// Near misses surround the real key: fxo shares its length, first and last letter with foo, yet
// only fOo may match.
INSTANTIATE_TEST_SUITE_P(
    Cases, RulesDispatch,
    ::testing::Values(
        DispatchCase{"keys_fold_ascii_case", Setup::FooKeys, "Foo = 1 bar = 2 x = { FOO = 3 fooo = 4 fo = 5 }",
                     {"k Foo", "k FOO"}},
        DispatchCase{"same_length_and_ends_is_not_the_key", Setup::FooKeys, "fxo = 1 fOo = 2 ofo = 3 f = 4",
                     {"k fOo"}},
        DispatchCase{"quoted_key_is_not_the_key", Setup::FooKeys, "\"foo\" = 1 foo = 2", {"k foo"}},
        DispatchCase{"bare_block_children_are_seen", Setup::FooKeys, "{ foo = 1 }", {"k foo"}},
        DispatchCase{"no_nodes", Setup::NoNodes, "foo = 1 x = { foo = 2 }", {}},
        DispatchCase{"pushed_frames_and_keys", Setup::PushedFrames,
                     "every_owned_state = { y = 1 } foo = 1 x = { z = 1 } every_owned_state = yes",
                     {"k every_owned_state", "k foo"}},
        DispatchCase{"stateful_follows_while_inside", Setup::FollowOuter,
                     "a = 1 outer = { b = { c = 1 } } d = 2 Outer = 3",
                     {"enter outer", "enter b", "enter c", "exit c", "exit b", "exit outer", "enter Outer",
                      "exit Outer", "finish"}},
        DispatchCase{"nested_outer_keeps_following", Setup::FollowOuter, "outer = { outer = { a = 1 } b = 2 } c = 3",
                     {"enter outer", "enter outer", "enter a", "exit a", "exit outer", "enter b", "exit b",
                      "exit outer", "finish"}},
        DispatchCase{"stateful_without_nodes_still_finishes", Setup::OuterNone, "outer = { a = 1 }", {"finish"}},
        DispatchCase{"list_order_kept_across_kinds_of_interest", Setup::MixedOrder, "foo = 1 bar = 2 baz = 3",
                     {"first foo", "every foo", "third foo", "first bar", "every bar", "every baz"}}),
    [](const auto& info) { return info.param.name; });

// Each walk dispatches on the keys its rules state now, even when a rule hands out the same storage with new keys.
TEST(RulesDispatch, KeysComeFromEachWalk) {
  IndexFixture fx;
  RuleHarness h("foo = 1 bar = 2 foo_bar = 3", "file:///mod/common/x.txt", fx.index());
  // One array serves all the walks, so its address and size stay the same while the key changes; a
  // look-up remembered by address would still answer "foo" in the second walk.
  std::string_view keys[1];
  const struct {
    std::string_view key;
    bool stateful;
    std::vector<std::string> expected;
  } walks[] = {
      {"foo", false, {"k foo"}},
      {"bar", false, {"k bar"}},
      {"bar", false, {"k bar"}},
      {"bar", true, {"enter bar", "exit bar", "finish"}},
      {"foo_bar", false, {"k foo_bar"}},
  };
  for (const auto& w : walks) {
    // Must be set before the rule is made, since on_keys is given this array.
    keys[0] = w.key;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<StatefulRule>> stateful;
    std::vector<std::unique_ptr<StatelessRule>> stateless;
    if (w.stateful)
      stateful.push_back(std::make_unique<OuterLog>(RuleInterest::on_keys(keys), log));
    else
      stateless.push_back(std::make_unique<KeyLog>("k", RuleInterest::on_keys(keys), log));
    std::vector<Diagnostic> out;
    walk_rules(h.parsed.items, stateful, stateless, h.context, out, Scope::Global);
    EXPECT_EQ(log, w.expected) << w.key << (w.stateful ? " stateful" : "");
  }
}

// Keys are looked up lower-cased, so a key with a capital would never match.
TEST(RulesDispatch, SlotRulesStateLowerCaseKeys) {
  IndexFixture fx;
  // An interest is asked for with a context, so a rule may state different keys for different
  // files; several paths are tried.
  for (std::string_view uri : {"file:///mod/events/e.txt", "file:///mod/common/decisions/d.txt",
                               "file:///mod/common/ai_areas/a.txt", "file:///mod/common/x.txt"}) {
    RuleHarness h("", uri, fx.index());
    const RuleSetup setup{h.context, fx.index().variable_occurrences};
    // An interest without keys passes, as there is nothing to compare.
    const auto check = [&](std::string_view slot, const RuleInterest& interest) {
      for (std::string_view key : interest.keys) {
        EXPECT_FALSE(key.empty()) << slot;
        for (char ch : key) EXPECT_FALSE(ch >= 'A' && ch <= 'Z') << slot << " " << key;
      }
    };
    // The rule made here lives until the end of the whole expression, so keys stored inside it can
    // still be read in check. Slots without a make function are passed over.
    for (const StatefulRuleSlot& slot : stateful_rule_slots())
      if (slot.make) check(slot.name, slot.make(setup)->interest(h.context));
    for (const StatelessRuleSlot& slot : stateless_rule_slots())
      if (slot.make) check(slot.name, slot.make(setup)->interest(h.context));
  }
}

}  // namespace
}  // namespace qmk
