/*
 * Tests the walker that hands the statements of a parsed script to the rules, together with the
 * scope frames open around them. Small recording rules write what they are given into vectors
 * owned by the test, so the results outlast the rules. One table checks the top frame, depth and
 * pushed flag seen at a chosen key, another the duplicate_key findings that the walker makes with
 * no rule at all. The other tests pin down the call order, the order of the rule slots and the
 * range of a finding.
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

// What a rule saw at one node.
struct Seen {
  std::string key;
  Scope top;
  // True when this node opened a frame itself. That frame is already on the stack when check_node
  // runs, so top and depth then describe the inside of the block.
  bool pushed;
  // Counts the file's root frame too, so a top-level key that opens nothing is seen at depth 1.
  // The empty record of a failed find_seen has 0 and equals no expected row.
  std::size_t depth;
  // Belongs to the top frame, not to the node: 50 in a random_list pushes nothing yet is seen with
  // true, taken from the frame of random_list.
  bool transparent;
  // Compares every member, so a field added later takes part in EXPECT_EQ without further work.
  friend bool operator==(const Seen&, const Seen&) = default;
};

// Lets gtest print a readable record when a row fails. The limit row prints as the key, '@', the
// scope name and then "+3t": pushed, depth 3, transparent.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << s.key << "@" << scope_name(s.top) << (s.pushed ? "+" : "") << s.depth << (s.transparent ? "t" : "");
}

// Turns each check_node call into one Seen and reports no diagnostics, so the walk order is the
// order of the vector.
class Recorder final : public StatelessRule {
 public:
  explicit Recorder(std::vector<Seen>& out) : out_(out) {}
  void check_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack, bool pushed,
                  std::vector<Diagnostic>&) override {
    // The key is copied into a string because walk_seen destroys the parsed text before its caller
    // reads the records. Calling back() relies on the root frame being on the stack.
    out_.push_back({std::string(rule_key(context, node)), current_scope(stack), pushed, stack.size(),
                    stack.back().transparent});
  }

 private:
  // Borrowed from the caller, which must keep the vector alive as long as the rule.
  std::vector<Seen>& out_;
};

// Logs the order of the calls of both rule kinds.
class CallLog final : public StatefulRule {
 public:
  explicit CallLog(std::vector<std::string>& log) : log_(log) {}
  void enter_node(const AstStatement& node, const RuleContext& c, const ScopeStack&, std::vector<Diagnostic>&) override {
    log_.push_back("enter " + std::string(rule_key(c, node)));
  }
  void exit_node(const AstStatement& node, const RuleContext& c, const ScopeStack&, std::vector<Diagnostic>&) override {
    log_.push_back("exit " + std::string(rule_key(c, node)));
  }
  // Gets no node, so the entry carries no key; it shows whether the closing call comes after the
  // last exit.
  void finish_document(const RuleContext&, std::vector<Diagnostic>&) override { log_.push_back("finish"); }

 private:
  std::vector<std::string>& log_;
};

// Writes to the same log as CallLog when given the same vector, which makes the interleaving of
// the two rule kinds visible.
class NodeLog final : public StatelessRule {
 public:
  explicit NodeLog(std::vector<std::string>& log) : log_(log) {}
  void check_node(const AstStatement& node, const RuleContext& c, const ScopeStack&, bool,
                  std::vector<Diagnostic>&) override {
    log_.push_back("check " + std::string(rule_key(c, node)));
  }
  void check_document(const NodeList&, const RuleContext&, std::vector<Diagnostic>&) override {
    log_.push_back("document");
  }

 private:
  std::vector<std::string>& log_;
};

// The default path gives a Global root, which the frame rows count on. The fixture is declared
// before the harness because the context is built over its index.
std::vector<Seen> walk_seen(std::string_view text, std::string_view uri = "file:///mod/common/x.txt") {
  IndexFixture fx;
  RuleHarness h(text, uri, fx.index());
  std::vector<Seen> seen;
  h.walk(test::only<Recorder>(seen));
  return seen;
}

// Returns the match with zero-based number nth in walk order. The decrement runs only on a
// matching key, since && stops earlier for the others.
Seen find_seen(const std::vector<Seen>& all, std::string_view key, std::size_t nth = 0) {
  for (const Seen& s : all)
    if (s.key == key && nth-- == 0) return s;
  // Marks the test as failed but does not leave the function, so an empty record still has to be
  // returned.
  ADD_FAILURE() << "no node " << key;
  return {};
}

struct FrameCase {
  // Used as the suffix of the test name, so it must be unique within the suite and hold only
  // letters, digits and underscores.
  std::string name;
  std::string text;
  std::string key;
  Seen expected;
};

class RulesEngineFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(RulesEngineFrames, FrameOfNode) {
  const FrameCase& c = GetParam();
  EXPECT_EQ(find_seen(walk_seen(c.text), c.key), c.expected) << c.text;
}

// Depth is counted from the root frame. For y in every_owned_state, else, my_block the frames are
// the root, the state and an Unknown one for my_block, while else adds none: depth 3. At top level
// my_block adds none, so y stays Global at depth 1. Under ideas the category is frame 3 and the
// idea frame 4; a further block opens nothing. A number is a state id except directly inside
// random_list, so 7 within weight 50 pushes a State again. The state_target row puts the flag
// after FROM, so the walker must find it before visiting the children.
INSTANTIATE_TEST_SUITE_P(
    Cases, RulesEngineFrames,
    ::testing::Values(
        FrameCase{"scope_changer_block_pushes", "every_owned_state = { x = 1 }", "every_owned_state",
                  {"every_owned_state", Scope::State, true, 2, false}},
        FrameCase{"scope_changer_scalar_pushes_nothing", "every_owned_state = yes", "every_owned_state",
                  {"every_owned_state", Scope::Global, false, 1, false}},
        FrameCase{"contents_see_pushed_scope", "every_owned_state = { x = 1 }", "x", {"x", Scope::State, false, 2, false}},
        FrameCase{"transparent_keeps_parent_scope", "every_owned_state = { limit = { y = 1 } }", "limit",
                  {"limit", Scope::State, true, 3, true}},
        FrameCase{"and_is_transparent", "every_owned_state = { AND = { y = 1 } }", "AND",
                  {"AND", Scope::State, true, 3, true}},
        FrameCase{"unknown_key_pushes_nothing", "every_owned_state = { else = { my_block = { y = 1 } } }", "y",
                  {"y", Scope::Unknown, false, 3, false}},
        FrameCase{"unknown_key_outside_script_pushes_nothing", "my_block = { y = 1 }", "y",
                  {"y", Scope::Global, false, 1, false}},
        FrameCase{"structural_key_in_script_pushes_nothing", "every_owned_state = { else = { y = 1 } }", "y",
                  {"y", Scope::State, false, 2, false}},
        FrameCase{"unknown_key_with_colon_pushes_unknown", "var:my_target = { y = 1 }", "var:my_target",
                  {"var:my_target", Scope::Unknown, true, 2, false}},
        FrameCase{"unknown_key_with_dot_pushes_unknown", "a.b = { y = 1 }", "y", {"y", Scope::Unknown, false, 2, false}},
        FrameCase{"numeric_key_is_state", "123 = { y = 1 }", "123", {"123", Scope::State, true, 2, false}},
        FrameCase{"weight_in_random_list", "random_list = { 50 = { y = 1 } }", "50",
                  {"50", Scope::Global, false, 2, true}},
        FrameCase{"random_flag_not_inherited", "random_list = { 50 = { 7 = { y = 1 } } }", "7",
                  {"7", Scope::State, true, 3, false}},
        FrameCase{"state_target_seen_before_it", "every_owned_state = { else = { FROM = { y = 1 } } state_target = yes }",
                  "FROM", {"FROM", Scope::State, true, 3, false}},
        FrameCase{"idea_category_opens_idea", "ideas = { my_category = { y = 1 } }", "my_category",
                  {"my_category", Scope::Idea, true, 3, false}},
        FrameCase{"idea_name_opens_idea", "ideas = { my_category = { my_idea = { y = 1 } } }", "my_idea",
                  {"my_idea", Scope::Idea, true, 4, false}},
        FrameCase{"idea_key_opens_nothing", "ideas = { my_category = { removal_cost = { y = 1 } } }", "removal_cost",
                  {"removal_cost", Scope::Idea, false, 3, false}},
        FrameCase{"idea_rule_ends_at_four_frames", "ideas = { my_category = { my_idea = { deeper = { y = 1 } } } }",
                  "deeper", {"deeper", Scope::Idea, false, 4, false}}),
    [](const auto& info) { return info.param.name; });

// An unknown key opens an unknown frame exactly when a ':' or '.' appears in it, wherever that is.
TEST(RulesEngine, TargetSeparatorAtEveryPositionOpensAFrame) {
  // Covers inner positions only, never the first or last character. Lengths 3 to 19 give 1 + 2 +
  // ... + 17 = 153 positions, each tried with three characters.
  for (std::size_t n = 3; n <= 19; ++n) {
    for (std::size_t at = 1; at + 1 < n; ++at) {
      // The letter q is the control: the key stays a plain unknown word, which opens no frame at
      // top level.
      for (const char separator : {':', '.', 'q'}) {
        std::string key(n, 'z');
        key[at] = separator;
        const Seen seen = find_seen(walk_seen(key + " = { y = 1 }"), key);
        EXPECT_EQ(seen.pushed, separator != 'q') << key;
      }
    }
  }
}

TEST(RulesEngine, StateTargetFromIsStateOnlyWithFlag) {
  // FROM in a Country-rooted file; the flag turns it into a State.
  const auto with = walk_seen("x = { FROM = { y = 1 } state_target = yes }", "file:///mod/common/decisions/d.txt");
  EXPECT_EQ(find_seen(with, "FROM").top, Scope::State);
  // The same text without the flag shows that FROM falls back to Country, so the State above comes
  // from state_target and not from the path.
  const auto without = walk_seen("x = { FROM = { y = 1 } }", "file:///mod/common/decisions/d.txt");
  EXPECT_EQ(find_seen(without, "FROM").top, Scope::Country);
}

TEST(RulesEngine, CallOrderAndBalancedStack) {
  IndexFixture fx;
  // Holds a block, a trailing comment, a bare block and a scalar; the comment must leave no entry
  // in the log.
  RuleHarness h("a = { b = 1 } # note\n{ d = 3 }\nc = 2\n", "file:///mod/x.txt", fx.index());
  std::vector<std::string> log;
  std::vector<std::unique_ptr<StatefulRule>> stateful;
  stateful.push_back(std::make_unique<CallLog>(log));
  std::vector<std::unique_ptr<StatelessRule>> stateless;
  stateless.push_back(std::make_unique<NodeLog>(log));
  std::vector<Diagnostic> out;
  // The walk does not make this call itself, so the test does, and "document" appears once at the
  // front of the log.
  for (const auto& r : stateless) r->check_document(h.parsed.items, h.context, out);
  walk_rules(h.parsed.items, stateful, stateless, h.context, out, Scope::Global);
  // The bare block gets no rule calls, only its children do.
  EXPECT_THAT(log, ::testing::ElementsAre("document", "enter a", "check a", "enter b", "check b", "exit b", "exit a",
                                          "enter d", "check d", "exit d", "enter c", "check c", "exit c", "finish"));
}

TEST(RulesEngine, CommentsOnlyDocumentStillFinishes) {
  IndexFixture fx;
  RuleHarness h("# only\n# comments\n", "file:///mod/x.txt", fx.index());
  // The comments are gathered into the context although no rule is called for them.
  EXPECT_EQ(h.context.comments.size(), 2u);
  std::vector<std::string> log;
  std::vector<std::unique_ptr<StatefulRule>> stateful;
  stateful.push_back(std::make_unique<CallLog>(log));
  std::vector<Diagnostic> out;
  walk_rules(h.parsed.items, stateful, {}, h.context, out, Scope::Global);
  EXPECT_THAT(log, ::testing::ElementsAre("finish"));
}

TEST(RulesEngine, SlotsKeepTheirFixedOrder) {
  std::vector<std::string_view> stateful, stateless;
  for (const auto& s : stateful_rule_slots()) stateful.push_back(s.name);
  for (const auto& s : stateless_rule_slots()) stateless.push_back(s.name);
  EXPECT_THAT(stateful, ::testing::ElementsAre("BuildingLevelRule", "PortraitSpriteRule", "CharacterSkillRule",
                                               "AbilityRule", "AceModifierRule", "AiAreasRule", "VictoryPointRule",
                                               "DivisionTemplateRule", "EventRule", "DecisionRule"));
  // Must stop the test on a mismatch, because the next two lines index up to 17.
  ASSERT_EQ(stateless.size(), 18u);
  EXPECT_EQ(stateless[16], "ScopeRule");
  EXPECT_EQ(stateless[17], "VariableRule");
}

struct DuplicateCase {
  std::string name;
  std::string text;
  std::vector<std::uint32_t> reported_lines;  // start line of each finding, in order
};

// Forty distinct keys between three "name" keys: more keys than a pairwise search takes.
std::string large_block_with_repeats() {
  std::string text = "x = {\nname = a\nname = b\n";
  for (int i = 0; i < 40; ++i) text += "k" + std::to_string(i) + " = 1\n";
  return text + "name = c\n}";
}

class RulesEngineDuplicates : public ::testing::TestWithParam<DuplicateCase> {};

TEST_P(RulesEngineDuplicates, Reports) {
  const DuplicateCase& c = GetParam();
  IndexFixture fx;
  // Without this mapping political_power_gain would be an ordinary key like foo, whose repeats are
  // ignored.
  fx.add_modifier_mapping("political_power_gain", "MODIFIER_POLITICAL_POWER_GAIN");
  RuleHarness h(c.text, "file:///mod/x.txt", fx.index());
  std::vector<std::uint32_t> lines;
  // No rules are passed, so whatever comes back was found by the walker itself.
  for (const Diagnostic& d : h.walk({})) {
    EXPECT_EQ(d.code, "duplicate_key");
    EXPECT_EQ(d.severity, DiagnosticSeverity::Warning);
    lines.push_back(d.range.start.line);
  }
  EXPECT_EQ(lines, c.reported_lines) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RulesEngineDuplicates,
    ::testing::Values(
        DuplicateCase{"three_names_two_findings", "x = {\nname = a\nname = b\nname = c\n}", {1, 2}},
        DuplicateCase{"modifier_name", "x = {\npolitical_power_gain = 1\npolitical_power_gain = 2\n}", {1}},
        DuplicateCase{"other_keys_ignored", "x = {\nfoo = 1\nfoo = 2\n}", {}},
        DuplicateCase{"never_reported_keys", "x = {\nif = {}\nif = {}\nlimit = {}\nlimit = {}\nmodifier = {}\nmodifier = {}\n}", {}},
        DuplicateCase{"air_wings_names_at_any_depth", "air_wings = {\n1 = {\nname = a\nname = b\n}\n}", {}},
        DuplicateCase{"province_ids", "province = {\nid = 1\nid = 2\n}\nx = {\nid = 1\nid = 2\n}", {5}},
        DuplicateCase{"per_block_only", "a = {\nname = x\n}\nb = {\nname = x\n}", {}},
        DuplicateCase{"top_level_not_checked", "name = a\nname = b", {}},
        DuplicateCase{"bare_block_checked", "x = {\n{\nname = a\nname = b\n}\n}", {2}},
        DuplicateCase{"interleaved_keys_in_order",
                      "x = {\nname = a\npolitical_power_gain = 1\nname = b\npolitical_power_gain = 2\nname = c\n}",
                      {1, 2, 3}},
        DuplicateCase{"ignored_repeat_before_counted_one", "x = {\nfoo = 1\nfoo = 2\nname = a\nname = b\n}", {3}},
        DuplicateCase{"large_block", large_block_with_repeats(), {1, 2}}),
    [](const auto& info) { return info.param.name; });

TEST(RulesEngine, DuplicateRangeRunsFromKeyToValueEnd) {
  IndexFixture fx;
  RuleHarness h("x = {\n\tname = first\n\tname = b\n}", "file:///mod/x.txt", fx.index());
  const auto out = h.walk({});
  ASSERT_EQ(out.size(), 1u);
  // Columns count from zero and the end is exclusive: the tab is column 0, and "name = first"
  // takes 12 characters from 1 up to 13.
  EXPECT_EQ(out[0].range, (Range{{1, 1}, {1, 13}}));
  EXPECT_EQ(out[0].message,
            "Duplicate modifier/key 'name' detected in the same scope. The game will ignore this value and use the last "
            "one.");
}

}  // namespace
}  // namespace qmk
