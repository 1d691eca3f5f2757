/*
 * Checks which keys the scope rule reports as used in the wrong scope. Each row of the table gives
 * a script, the path it pretends to have and the messages expected; the harness derives the root
 * scope from the path, the walker opens frames on the way down, and the rule compares the key with
 * the scope it is written in. Many rows come in pairs, one that must stay silent and one close to
 * it that must still fire, so that an exemption cannot grow unnoticed. Three smaller tests cover
 * the switch, the reported range and the mapping of container scopes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/rules_harness.h"
#include "rules/scope_rule.h"
#include "support/index_fixture.h"

namespace qmk {
namespace {

using test::IndexFixture;
using test::RuleHarness;

// One script with its expected findings. A row with an empty list is as strict as the others: one
// unexpected message fails it.
struct ScopeCase {
  // Becomes the test name, so it may hold only letters, digits and underscores and must not repeat
  // within the table.
  std::string name;
  // Nesting matters more than layout here. In "every_owned_state = { random_country = { limit = {
  // PREV = ..." the scopes go State, then Country; limit is transparent and does not count as a
  // step, so PREV is the State. That is why has_state_flag passes there and has_country_flag is
  // reported.
  std::string text;
  // Chooses the root scope and the special handling of blocks. Files under decisions,
  // history/countries and history/units start in Country, so has_country_flag passes at top level
  // in a decisions file, while an events file starts in Global and reports it. Scripted triggers
  // start in a scope that is left unjudged, because the caller decides it, yet every_owned_state
  // inside them opens a State that is judged as usual.
  std::string uri;
  std::vector<std::string> messages;  // QMK004 messages in order
};

// Carries no state; each row builds its own index and harness, so rows do not influence one
// another.
class RulesScope : public ::testing::TestWithParam<ScopeCase> {};

// Runs the scope rule alone on one row and compares the messages as a whole list, so a missing, an
// extra and a reordered finding all fail.
TEST_P(RulesScope, Reports) {
  const ScopeCase& c = GetParam();
  IndexFixture fx;
  // Gives the rule a known event target. The row for it writes the name in lower and in upper
  // case, and neither spelling may be reported.
  fx.add(IndexKind::EventTarget, "my_target", "file.txt");
  // Scope validation is left at its default of true; with false the rule stays silent and the rows
  // that expect messages would fail.
  RuleHarness h(c.text, c.uri, fx.index());
  std::vector<std::string> messages;
  // The walk adds its own duplicate_key findings to those of the rule. A row that repeats a
  // counted key such as name within one block would therefore fail on the code check below, so new
  // rows should avoid that.
  for (const Diagnostic& d : h.walk(test::only<ScopeRule>())) {
    EXPECT_EQ(d.code, "QMK004");
    EXPECT_EQ(d.severity, DiagnosticSeverity::Warning);
    EXPECT_EQ(d.source, "Quillmark");
    // Keeps the order of the walk. In the on_paradrop row the finding inside ROOT comes first,
    // because that block is written before has_country_flag.
    messages.push_back(d.message);
  }
  // The script is printed on failure, since the row name alone does not show which key was judged.
  EXPECT_EQ(messages, c.messages) << c.text;
}

// For rows in which the path should add nothing of its own: they open the scope they need with a
// block such as every_owned_state. In such a file ROOT belongs to the caller, so
// add_political_power inside ROOT is not judged even below a State.
const std::string kPlain = "file:///mod/common/scripted_effects/a.txt";
// Under this path the name of the action decides who ROOT is. For on_naval_invasion and
// on_paradrop it is a Country while the effect itself runs on a State; for on_operation_completed
// it is a Country too. For on_units_paradropped_in_state ROOT is the State, so set_country_flag is
// reported there. FROM.FROM leads to an unknown scope and silences the rule.
const std::string kOnActions = "file:///mod/common/on_actions/a.txt";
// Shared by the rows that put a country trigger into a State. The text names the scope found and
// then those allowed; with several allowed they are joined by a comma, as in "State, Country" for
// add_manpower.
const std::string kFlagInState = "'has_country_flag' is not valid in State scope. Expected scopes: Country";

// A key with a block is checked against the scope outside it, its contents against the scope it
// opens: create_corps_commander is reported in a State, but its argument skill is not judged.
// Blocks that only hold triggers keep the scope, so any_of, all_of, OR and count_triggers give
// four equal messages. In the peace rows FROM is a State only under take_states; under annex it is
// not judged, which leaves two messages for three suspicious keys. For target_array,
// controlled_states and GER.core_states make FROM a State, while my_array leaves it a Country.
INSTANTIATE_TEST_SUITE_P(
    Cases, RulesScope,
    ::testing::Values(
        ScopeCase{"country_trigger_in_state", "every_owned_state = { has_country_flag = x }", kPlain, {kFlagInState}},
        ScopeCase{"country_trigger_in_country", "has_country_flag = x", "file:///mod/common/decisions/a.txt", {}},
        ScopeCase{"focus_counts_as_country", "focus_tree = { focus = { has_country_flag = x } }", kPlain, {}},
        ScopeCase{"on_actions_count_as_global", "on_actions = { has_country_flag = x }", kOnActions,
                  {"'has_country_flag' is not valid in Global scope. Expected scopes: Country"}},
        ScopeCase{"state_trigger_exempt_in_country", "is_owned_by = GER", "file:///mod/common/decisions/a.txt", {}},
        ScopeCase{"global_effect_everywhere", "every_owned_state = { set_variable = { a = 1 } }", kPlain, {}},
        ScopeCase{"event_target_keys_skipped", "every_owned_state = { my_target = { } MY_TARGET = { } }", kPlain, {}},
        ScopeCase{"unknown_scope_silent", "var:x = { has_country_flag = x }", kPlain, {}},
        ScopeCase{"idea_structure_skipped", "ideas = { my_category = { my_idea = { allowed = { } cost = 5 } } }", kPlain, {}},
        ScopeCase{"idea_judges_database_keys", "ideas = { my_category = { my_idea = { has_country_flag = x } } }", kPlain,
                  {"'has_country_flag' is not valid in Idea scope. Expected scopes: Country"}},
        ScopeCase{"scope_changers_not_judged", "every_owned_state = { every_owned_state = { } }", kPlain, {}},
        ScopeCase{"modifier_bag_not_judged", "every_owned_state = { modifiers = { political_power_factor = 1 } }",
                  kPlain, {}},
        ScopeCase{"modifier_in_wrong_scope", "every_owned_state = { political_power_factor = 1 }", kPlain,
                  {"'political_power_factor' is not valid in State scope. Expected scopes: Country"}},
        ScopeCase{"country_history_runs_on_the_country", "has_country_flag = x\nset_politics = { ruling_party = neutrality }",
                  "file:///mod/history/countries/GER%20-%20Germany.txt", {}},
        ScopeCase{"order_of_battle_runs_on_the_country", "division_template = { name = \"x\" }",
                  "file:///mod/history/units/GER_1936.txt", {}},
        ScopeCase{"event_file_top_level_stays_global", "has_country_flag = x", "file:///mod/events/a.txt",
                  {"'has_country_flag' is not valid in Global scope. Expected scopes: Country"}},
        ScopeCase{"idea_script_blocks_run_on_the_country",
                  "ideas = { country = { my_idea = { allowed = { has_country_flag = x } visible = { has_country_flag = x } "
                  "on_add = { has_country_flag = x } } } }",
                  "file:///mod/common/ideas/a.txt", {}},
        ScopeCase{"caller_scoped_file_top_level_not_judged",
                  "my_trigger = { has_country_flag = x if = { limit = { has_country_flag = x } } }",
                  "file:///mod/common/scripted_triggers/a.txt", {}},
        ScopeCase{"caller_scoped_file_still_judges_opened_scopes",
                  "my_trigger = { every_owned_state = { has_country_flag = x } }",
                  "file:///mod/common/scripted_triggers/a.txt", {kFlagInState}},
        ScopeCase{"dynamic_modifier_values_not_judged", "my_modifier = { enable = { has_country_flag = x } "
                  "political_power_factor = 1 }", "file:///mod/common/dynamic_modifiers/a.txt", {}},
        ScopeCase{"weather_data_not_judged",
                  "strategic_region = { id = 1 weather = { period = { temperature = { -5 10 } } } }",
                  "file:///mod/map/strategicregions/1-x.txt", {}},
        ScopeCase{"multi_scope_list_joined", "every_owned_state = { every_unit_leader = { add_manpower = 1 } }", kPlain,
                  {"'add_manpower' is not valid in Character scope. Expected scopes: State, Country"}},
        // A key with a block is judged where it is written, not in the scope its block opens.
        ScopeCase{"block_key_judged_where_written", "capital_scope = { has_state_flag = x }",
                  "file:///mod/common/decisions/a.txt", {}},
        ScopeCase{"block_key_misplaced", "every_owned_state = { capital_scope = { has_state_flag = x } }", kPlain,
                  {"'capital_scope' is not valid in State scope. Expected scopes: Country"}},
        // Wrong-scope cases that must keep firing.
        ScopeCase{"character_effect_at_country_level", "my_decision = { complete_effect = { promote_leader = yes } }",
                  "file:///mod/common/decisions/a.txt",
                  {"'promote_leader' is not valid in Country scope. Expected scopes: Character"}},
        ScopeCase{"state_effect_in_country_event", "country_event = { id = a.1 immediate = { set_state_flag = x } }",
                  "file:///mod/events/a.txt",
                  {"'set_state_flag' is not valid in Country scope. Expected scopes: State"}},
        ScopeCase{"country_effect_in_character_block",
                  "characters = { GER_a = { advisor = { on_add = { add_political_power = 10 } } } }",
                  "file:///mod/common/characters/a.txt",
                  {"'add_political_power' is not valid in Character scope. Expected scopes: Country"}},
        ScopeCase{"character_trigger_in_state_block",
                  "characters = { GER_a = { advisor = { available = { any_owned_state = { is_country_leader = yes } } } } }",
                  "file:///mod/common/characters/a.txt",
                  {"'is_country_leader' is not valid in State scope. Expected scopes: Character"}},
        ScopeCase{"state_trigger_in_trait", "leader_traits = { t = { allowed = { any_owned_state = { has_country_flag = x } } } }",
                  "file:///mod/common/unit_leader/a.txt", {kFlagInState}},
        // The scopes the game runs these blocks in.
        ScopeCase{"character_roles_run_on_the_character",
                  "characters = { GER_a = { instance = { advisor = { allowed = { original_tag = GER } "
                  "available = { is_country_leader = no has_government = fascism } } } "
                  "corps_commander = { skill = 3 visible = { has_character_flag = x } } } }",
                  "file:///mod/common/characters/a.txt", {}},
        ScopeCase{"effect_arguments_not_judged",
                  "add_country_leader_role = { promote_leader = yes country_leader = { ideology = x } } "
                  "create_corps_commander = { skill = 3 } strength_ratio = { tag = GER ratio = 1 }",
                  "file:///mod/history/countries/GER.txt", {}},
        ScopeCase{"effect_with_arguments_still_judged_where_written",
                  "every_owned_state = { create_corps_commander = { skill = 3 } }", kPlain,
                  {"'create_corps_commander' is not valid in State scope. Expected scopes: Country"}},
        ScopeCase{"leader_trait_modifiers", "leader_traits = { t = { stability_factor = 0.1 command_power = 1 } }",
                  "file:///mod/common/country_leader/a.txt", {}},
        ScopeCase{"idea_modifier_blocks",
                  "ideas = { country = { i = { targeted_modifier = { tag = GER attack_bonus_against = 0.1 } "
                  "research_bonus = { armor = 0.1 } modifier = { resistance_target = 0.1 } } } }",
                  "file:///mod/common/ideas/a.txt", {}},
        ScopeCase{"root_of_an_event_is_its_country",
                  "country_event = { id = a.1 option = { every_owned_state = { ROOT = { add_political_power = 1 } } } }",
                  "file:///mod/events/a.txt", {}},
        ScopeCase{"root_of_a_focus_is_its_country",
                  "focus_tree = { focus = { completion_reward = { every_owned_state = { ROOT = { "
                  "create_wargoal = { type = x target = GER } } } } } }",
                  "file:///mod/common/national_focus/a.txt", {}},
        ScopeCase{"root_of_a_scripted_effect_is_the_callers",
                  "my_effect = { every_owned_state = { ROOT = { add_political_power = 1 } } }",
                  "file:///mod/common/scripted_effects/a.txt", {}},
        ScopeCase{"organisation_allowed_runs_on_the_country",
                  "my_org = { allowed = { original_tag = GER } add_trait = { token = x } }",
                  "file:///mod/common/military_industrial_organization/organizations/a.txt", {}},
        ScopeCase{"unknown_block_in_script_runs_on_an_unnamed_scope",
                  "my_decision = { complete_effect = { GER_some_general = { promote_leader = yes } } }",
                  "file:///mod/common/decisions/a.txt", {}},
        ScopeCase{"unknown_block_outside_script_keeps_the_scope",
                  "my_category = { my_decision = { visible = { is_country_leader = yes } } }",
                  "file:///mod/common/decisions/a.txt",
                  {"'is_country_leader' is not valid in Country scope. Expected scopes: Character"}},
        ScopeCase{"prev_is_the_scope_before_the_current_one",
                  "every_owned_state = { random_country = { limit = { PREV = { has_state_flag = x } } } }",
                  "file:///mod/history/countries/GER.txt", {}},
        ScopeCase{"prev_still_judged",
                  "every_owned_state = { random_country = { limit = { PREV = { has_country_flag = x } } } }",
                  "file:///mod/history/countries/GER.txt", {kFlagInState}},
        ScopeCase{"deeper_from_names_an_unknown_scope",
                  "on_actions = { on_x = { effect = { FROM.FROM = { set_state_flag = x } } } }", kOnActions, {}},
        ScopeCase{"scope_loop_runs_on_array_elements",
                  "every_owned_state = { for_each_scope_loop = { array = a has_country_flag = x } }", kPlain, {}},
        ScopeCase{"region_state_target_targets_states",
                  "c = { d = { state_target = europe target_trigger = { FROM = { has_state_flag = x } } } }",
                  "file:///mod/common/decisions/a.txt", {}},
        ScopeCase{"state_array_targets_states",
                  "c = { on_map_area = { target_array = controlled_states target_trigger = { FROM = { "
                  "has_state_flag = x } } } d = { target_array = GER.core_states target_trigger = { FROM = { "
                  "is_capital = yes } } } }",
                  "file:///mod/common/decisions/a.txt", {}},
        ScopeCase{"other_array_targets_countries",
                  "c = { d = { target_array = my_array target_trigger = { FROM = { has_state_flag = x } } } }",
                  "file:///mod/common/decisions/a.txt",
                  {"'has_state_flag' is not valid in Country scope. Expected scopes: State"}},
        ScopeCase{"unit_leader_event_runs_on_the_country",
                  "unit_leader_event = { id = a.1 option = { add_political_power = 10 } }", "file:///mod/events/a.txt",
                  {}},
        ScopeCase{"state_event_runs_on_the_state",
                  "state_event = { id = a.1 immediate = { add_political_power = 10 } }", "file:///mod/events/a.txt",
                  {"'add_political_power' is not valid in State scope. Expected scopes: Country"}},
        ScopeCase{"technology_unit_stats_not_judged",
                  "technologies = { t = { motorized = { hardness = 0.1 } ai_research_weights = { armor = 1 } "
                  "allow = { has_country_flag = x } } }",
                  "file:///mod/common/technologies/a.txt", {}},
        ScopeCase{"technology_own_keys_are_modifiers",
                  "technologies = { t = { research_cost = 1 army_leader_start_level = 2 navy_leader_start_level = 1 "
                  "} }",
                  "file:///mod/common/technologies/a.txt", {}},
        ScopeCase{"weight_modifier_tests_the_scope_around_it",
                  "every_owned_state = { random_list = { 10 = { modifier = { factor = 0 has_state_flag = x } } } }",
                  kPlain, {}},
        ScopeCase{"weight_modifier_still_judged",
                  "every_owned_state = { random_list = { 10 = { modifier = { factor = 0 has_country_flag = x } } } }",
                  kPlain, {kFlagInState}},
        ScopeCase{"highlighted_states_tested_one_by_one",
                  "c = { d = { highlight_states = { highlight_states_trigger = { has_state_flag = x } } } }",
                  "file:///mod/common/decisions/a.txt", {}},
        ScopeCase{"focus_tooltip_effects_are_shown_not_run",
                  "focus_tree = { focus = { complete_tooltip = { add_building_construction = { type = x level = 1 } } "
                  "completion_reward = { add_building_construction = { type = x level = 1 } } } }",
                  "file:///mod/common/national_focus/a.txt",
                  {"'add_building_construction' is not valid in Country scope. Expected scopes: State"}},
        ScopeCase{"closed_strait_asked_of_the_country",
                  "adjacency_rule = { name = x is_disabled = { has_country_flag = y } }",
                  "file:///mod/map/adjacency_rules.txt", {}},
        ScopeCase{"invasion_root_is_the_invading_country",
                  "on_actions = { on_naval_invasion = { effect = { ROOT = { has_tech = x set_country_flag = y } "
                  "set_state_flag = z } } }",
                  kOnActions, {}},
        ScopeCase{"invasion_root_still_judged",
                  "on_actions = { on_paradrop = { effect = { ROOT = { set_state_flag = y } has_country_flag = x } } }",
                  kOnActions,
                  {"'set_state_flag' is not valid in Country scope. Expected scopes: State", kFlagInState}},
        ScopeCase{"operation_root_is_the_initiating_country",
                  "on_actions = { on_operation_completed = { effect = { ROOT = { set_country_flag = y } } } }",
                  kOnActions, {}},
        ScopeCase{"other_on_action_root_is_its_own_scope",
                  "on_actions = { on_units_paradropped_in_state = { effect = { ROOT = { set_country_flag = y } } } }",
                  kOnActions, {"'set_country_flag' is not valid in State scope. Expected scopes: Country"}},
        ScopeCase{"advisor_hired_by_the_root_country",
                  "characters = { c = { advisor = { on_add = { ROOT = { add_ideas = x } owner = { add_ideas = y } } } "
                  "instance = { advisor = { on_remove = { ROOT = { remove_ideas = x } } } } } }",
                  "file:///mod/common/characters/a.txt", {}},
        ScopeCase{"advisor_on_add_still_runs_on_the_character",
                  "characters = { c = { advisor = { on_add = { add_ideas = x ROOT = { set_state_flag = y } } } } }",
                  "file:///mod/common/characters/a.txt",
                  {"'add_ideas' is not valid in Character scope. Expected scopes: Country",
                   "'set_state_flag' is not valid in Country scope. Expected scopes: State"}},
        ScopeCase{"organisation_allowed_still_judged",
                  "my_org = { allowed = { is_country_leader = yes } }",
                  "file:///mod/common/military_industrial_organization/organizations/a.txt",
                  {"'is_country_leader' is not valid in Country scope. Expected scopes: Character"}},
        // Blocks holding triggers keep the scope; only argument blocks open an unknown one.
        ScopeCase{"trigger_blocks_keep_the_scope",
                  "every_owned_state = { limit = { any_of = { has_country_flag = x } "
                  "all_of = { array = a value = v has_country_flag = x } OR = { has_country_flag = x } "
                  "count_triggers = { amount = 1 has_country_flag = x } } }",
                  kPlain, {kFlagInState, kFlagInState, kFlagInState, kFlagInState}},
        ScopeCase{"trigger_loop_accepts_the_scope_around_it",
                  "every_owned_state = { limit = { any_of = { array = a has_state_flag = x } } }", kPlain, {}},
        ScopeCase{"scripted_gui_runs_on_its_country",
                  "scripted_gui = { g = { context_type = player_context visible = { has_country_flag = x } "
                  "available = { has_country_flag = x } ai_enabled = { has_country_flag = x } "
                  "effects = { b_click = { add_political_power = 1 ROOT = { set_country_flag = y } } } "
                  "triggers = { b_click_enabled = { has_country_flag = x } } "
                  "ai_weights = { b_click = { ai_will_do = { factor = 1 } } } "
                  "properties = { icon = { frame = 1 } } } }",
                  "file:///mod/common/scripted_guis/a.txt", {}},
        ScopeCase{"scripted_gui_still_judged",
                  "scripted_gui = { g = { visible = { has_state_flag = x } } }",
                  "file:///mod/common/scripted_guis/a.txt",
                  {"'has_state_flag' is not valid in Country scope. Expected scopes: State"}},
        ScopeCase{"diplomatic_action_runs_on_the_target_country",
                  "scripted_diplomatic_actions = { a = { allowed = { has_country_flag = x } "
                  "visible = { has_country_flag = x } complete_effect = { add_political_power = 1 "
                  "ROOT = { add_political_power = 1 } } ai_acceptance = { c = { base = 1 "
                  "modifier = { has_country_flag = x } } } ai_desire = { base = 1 } } }",
                  "file:///mod/common/scripted_diplomatic_actions/a.txt", {}},
        ScopeCase{"diplomatic_action_still_judged",
                  "scripted_diplomatic_actions = { a = { can_be_sent = { has_state_flag = x } } }",
                  "file:///mod/common/scripted_diplomatic_actions/a.txt",
                  {"'has_state_flag' is not valid in Country scope. Expected scopes: State"}},
        ScopeCase{"peace_ai_weights_not_judged",
                  "p = { enable = { has_government = fascism } take_states = { base = 1 "
                  "modifier = { factor = 0 has_state_flag = x } } annex = { modifier = { is_capital = yes } } }",
                  "file:///mod/common/ai_peace/a.txt", {}},
        ScopeCase{"peace_ai_enable_still_judged", "p = { enable = { has_state_flag = x } }",
                  "file:///mod/common/ai_peace/a.txt",
                  {"'has_state_flag' is not valid in Country scope. Expected scopes: State"}},
        // Taking a state is weighed with ROOT the taker and FROM the state.
        ScopeCase{"peace_ai_take_states_from_is_the_state",
                  "p = { take_states = { base = 1 modifier = { add = 50 FROM = { OR = { is_claimed_by = ROOT } "
                  "is_core_of = ROOT } } modifier = { FROM.owner = { has_war_with = ROOT } "
                  "ROOT = { has_government = fascism } } } }",
                  "file:///mod/common/ai_peace/a.txt", {}},
        ScopeCase{"peace_ai_take_states_still_judged",
                  "p = { take_states = { modifier = { FROM = { has_country_flag = x } "
                  "ROOT = { has_state_flag = y } } } annex = { modifier = { FROM = { has_country_flag = x } } } }",
                  "file:///mod/common/ai_peace/a.txt",
                  {kFlagInState, "'has_state_flag' is not valid in Country scope. Expected scopes: State"}},
        ScopeCase{"dynamic_modifier_tests_run_on_what_holds_it",
                  "m = { enable = { has_state_flag = x } remove_trigger = { has_state_flag = y } "
                  "political_power_factor = 1 }",
                  "file:///mod/common/dynamic_modifiers/a.txt", {}}),
    [](const auto& info) { return info.param.name; });

// Uses a script that does give a finding when validation is on, the same mistake as in the first
// row of the table, so the empty result can only come from the switch.
TEST(RulesScope, SilentWhenSwitchedOff) {
  IndexFixture fx;
  // The flag reaches the rule through the context; the rule is still constructed and walked as in
  // the other tests.
  RuleHarness h("every_owned_state = { has_country_flag = x }", kPlain, fx.index(), /*scope_validation=*/false);
  EXPECT_TRUE(h.walk(test::only<ScopeRule>()).empty());
}

// The tab and the line break are in the script so that a wrong line or column cannot hide behind
// zeros.
TEST(RulesScope, RangeIsTheKey) {
  IndexFixture fx;
  RuleHarness h("every_owned_state = {\n\thas_country_flag = x\n}", kPlain, fx.index());
  const auto out = h.walk(test::only<ScopeRule>());
  // Stops the test when there is no finding, because the next line reads the first element.
  ASSERT_EQ(out.size(), 1u);
  // The line counts from zero, the tab is column 0, and the 16 characters of has_country_flag
  // reach from 1 up to 17, end excluded. The value after the equals sign is not part of the range,
  // unlike in the duplicate_key finding, which runs to the end of the value.
  EXPECT_EQ(out[0].range, (Range{{1, 1}, {1, 17}}));
}

// Container scopes have no keys of their own to judge by, so they are mapped to the scope their
// contents count as. This is what lets has_country_flag pass directly inside focus.
TEST(RulesScope, EffectiveScopeTable) {
  EXPECT_EQ(effective_scope(Scope::FocusTree), Scope::Country);
  EXPECT_EQ(effective_scope(Scope::NationalFocus), Scope::Country);
  EXPECT_EQ(effective_scope(Scope::Technologies), Scope::Country);
  // Differs from the three containers above: it becomes Global, which agrees with the row where
  // has_country_flag directly inside on_actions is reported as being in Global scope.
  EXPECT_EQ(effective_scope(Scope::OnActions), Scope::Global);
  // A scope that is no container maps to itself.
  EXPECT_EQ(effective_scope(Scope::State), Scope::State);
}

}  // namespace
}  // namespace qmk
