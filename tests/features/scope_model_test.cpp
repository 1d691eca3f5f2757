// The rule walk, hover and completion see the same scopes at the same place.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "features/completion/completion_request.h"
#include "features/completion/scope_items.h"
#include "features/hover/hover_context.h"
#include "features/hover/scope_section.h"
#include "features/hover/script_hover.h"
#include "index/scope_resolution.h"
#include "parser/parser.h"
#include "rules/rules_harness.h"
#include "support/index_fixture.h"

namespace qmk {
namespace {

using S = Scope;

// Records the scopes of the rule walk's stack at the statement whose key
// starts at one byte.
class StackProbe final : public StatelessRule {
 public:
  // Keeps a reference to the caller's vector, which must outlive the walk. The probe is moved into
  // the harness, so that vector is how the result gets back to the test.
  StackProbe(std::uint32_t key_start, std::vector<Scope>& out) : key_start_(key_start), out_(out) {}
  void check_node(const AstStatement& node, const RuleContext&, const ScopeStack& stack, bool,
                  std::vector<Diagnostic>&) override {
    // Both sides are byte offsets into the same text, so the comparison picks out the one
    // statement asked about.
    if (node.key_start != key_start_) return;
    // Appends from the outermost frame to the innermost, the order in which the expected lists are
    // written. Nothing is cleared first, so a second visit to the same statement would double the
    // list and fail the comparison.
    for (const ScopeFrame& frame : stack) out_.push_back(frame.scope);
  }

 private:
  std::uint32_t key_start_;
  std::vector<Scope>& out_;
};

struct Case {
  const char* name;
  const char* uri;
  const char* text;    // one line
  const char* marker;  // the key asked about, written "key = value" at its first occurrence
  // From the outermost scope to the innermost; the last one is the scope in which the marker's
  // statement runs.
  std::vector<Scope> scopes;
};

class ScopeModel : public ::testing::TestWithParam<Case> {};

TEST_P(ScopeModel, RulesHoverAndCompletionAgree) {
  const Case& c = GetParam();
  test::IndexFixture fx;
  // Makes GER_a a known character before any of the three features looks at the index.
  fx.add(IndexKind::Character, "GER_a", "/mod/common/characters/a.txt");
  const SymbolIndex& index = fx.index();
  const std::string text = c.text;
  // Serves as a byte offset for the rule walk and as a column for hover. The two agree because the
  // texts are ASCII and have one line.
  const std::size_t at = text.find(c.marker);
  ASSERT_NE(at, std::string::npos) << c.name;

  // Declared before the harness and the probe, so it is destroyed after them and the probe's
  // reference stays valid.
  std::vector<Scope> rule_scopes;
  test::RuleHarness h(text, c.uri, index);
  std::vector<std::unique_ptr<StatelessRule>> probe;
  probe.push_back(std::make_unique<StackProbe>(static_cast<std::uint32_t>(at), rule_scopes));
  h.walk(std::move(probe));
  EXPECT_EQ(rule_scopes, c.scopes) << c.name << ": rules";

  const ParsedFile file = parse_script(std::string_view(text));
  const auto hover = script_hover(HoverContext{index, {}}, file, c.uri, Position{0, static_cast<std::uint32_t>(at)});
  ASSERT_TRUE(hover) << c.name;
  // Hover is compared as text: the section is rendered from the expected scopes and must open the
  // answer.
  const std::string section = scope_stack_section(c.scopes);
  // The section must be followed by a line break or the end of the hover. Without that check a
  // longer first line that merely begins with the expected scopes would pass.
  EXPECT_TRUE(hover->starts_with(section) && (hover->size() == section.size() || (*hover)[section.size()] == '\n'))
      << c.name << ": hover\n" << *hover;

  // The cursor on the value of the marker's statement.
  const auto in_value = static_cast<std::uint32_t>(at + std::string_view(c.marker).size() + 3);
  const auto shared = std::make_shared<const std::string>(text);
  // The parse callback captures the local text pointer by reference, so the request must not be
  // used after this test body ends.
  const CompletionRequest request{c.uri,
                                  Position{0, in_value},
                                  shared,
                                  [&] { return std::make_shared<const ParsedFile>(parse_script(shared)); },
                                  "adjacencies.csv",
                                  index,
                                  std::make_shared<const SymbolCompletionList>()};
  const auto answer = compute_completions(request);
  ASSERT_TRUE(answer) << c.name;
  // Completion shows no stack, only the list it offers, so this compares the innermost scope
  // alone, through the items that belong to it.
  EXPECT_EQ(answer->scope_items, scope_completion_items(completion_scope(c.scopes.back())))
      << c.name << ": completion list";
}

// The stacks do not hold one frame for each brace. The idea row has four open blocks and five
// frames, Global plus one for each block, while the advisor row has four open blocks and only
// three frames. A new row therefore needs its frames worked out from the rules and not from the
// nesting. The last argument turns the case name into the test's name, so names must be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Folders, ScopeModel,
    ::testing::Values(
        Case{"advisor_allowed_tests_the_country", "file:///mod/common/characters/a.txt",
             "characters = { GER_a = { advisor = { allowed = { original_tag = GER } } } }", "original_tag",
             {S::Global, S::Character, S::Country}},
        Case{"advisor_on_add_runs_on_the_character", "file:///mod/common/characters/a.txt",
             "characters = { GER_a = { advisor = { on_add = { add_political_power = 1 } } } }",
             "add_political_power", {S::Global, S::Character, S::Character}},
        Case{"state_event_runs_on_the_state", "file:///mod/events/a.txt",
             "state_event = { id = a.1 immediate = { add_political_power = 10 } }", "add_political_power",
             {S::Global, S::State, S::State}},
        Case{"technology_unit_stats_are_modifiers", "file:///mod/common/technologies/a.txt",
             "technologies = { t = { motorized = { hardness = 0.1 } } }", "hardness",
             {S::Technologies, S::ModifierBag, S::ModifierBag}},
        Case{"idea_modifier_block", "file:///mod/common/ideas/a.txt",
             "ideas = { theorist = { my_idea = { modifier = { research_speed_factor = 0.1 } } } }",
             "research_speed_factor", {S::Global, S::Idea, S::Idea, S::Idea, S::ModifierBag}},
        Case{"scripted_gui_runs_on_its_country", "file:///mod/common/scripted_guis/a.txt",
             "scripted_gui = { g = { visible = { has_country_flag = x } } }", "has_country_flag",
             {S::Global, S::Unknown, S::Country}},
        Case{"diplomatic_action_runs_on_its_target", "file:///mod/common/scripted_diplomatic_actions/a.txt",
             "scripted_diplomatic_actions = { a = { complete_effect = { add_political_power = 1 } } }",
             "add_political_power", {S::Global, S::Unknown, S::Country}},
        Case{"dynamic_modifier_test_runs_on_its_holder", "file:///mod/common/dynamic_modifiers/a.txt",
             "m = { enable = { has_state_flag = x } }", "has_state_flag", {S::Global, S::ModifierBag, S::Unknown}},
        Case{"trigger_loop_keeps_the_scope", "file:///mod/common/scripted_effects/a.txt",
             "every_owned_state = { limit = { any_of = { has_country_flag = x } } }", "has_country_flag",
             {S::Global, S::State, S::State, S::State}},
        Case{"unknown_block_in_script", "file:///mod/common/decisions/a.txt",
             "c = { d = { complete_effect = { GER_some_general = { promote_leader = yes } } } }", "promote_leader",
             {S::Country, S::Unknown}},
        Case{"state_target_makes_from_a_state", "file:///mod/common/decisions/a.txt",
             "c = { d = { state_target = yes target_trigger = { FROM = { is_capital = yes } } } }", "is_capital",
             {S::Country, S::State}},
        Case{"on_action_root", "file:///mod/common/on_actions/a.txt",
             "on_actions = { on_paradrop = { effect = { ROOT = { add_political_power = 1 } } } }",
             "add_political_power", {S::OnActions, S::State, S::Country}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qmk
