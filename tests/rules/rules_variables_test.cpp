/*
 * Checks when the use of a script variable or array is reported as undefined. Each table row fills
 * a new index with a few country tags and the row's known names, parses the text as a
 * country-rooted file and walks it with VariableRule alone; the starts of the messages are then
 * compared in order. A name passes through a definition earlier in the text whose scope reaches
 * the reader, through the index, or because the game itself supplies it. The remaining tests pin
 * down which index records count as definitions, the full message with its range, and the scope
 * reachability function.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/rules_harness.h"
#include "rules/variables.h"
#include "support/index_fixture.h"

namespace qmk {
namespace {

using test::IndexFixture;
using test::RuleHarness;

struct VariableCase {
  // Also becomes the suffix of the GoogleTest name, so it must be unique in the table and use only
  // letters, digits and underscores.
  std::string name;
  // Statement order matters, because a definition serves only what comes after it. In
  // later_definition_does_not_count the first read of v is reported and the second, after
  // set_variable, is not.
  std::string text;
  // These names are accepted whatever scope the text reads them from: unreachable_but_indexed has
  // the same text as state_does_not_reach_country and differs only in this list, which removes the
  // report.
  std::vector<std::string> indexed;   // names the variable index knows
  // The first word tells the kind of use: "read", "mutation" or "array". The name is quoted as the
  // script writes it, with scope and suffix, as in "array 'ROOT.my_lst'" or "read 'y@GER'".
  std::vector<std::string> reported;  // message heads ("read 'x'") in order
};

class RulesVariables : public ::testing::TestWithParam<VariableCase> {};

// Country-rooted file, so top-level keys run on a country.
const std::string kUri = "file:///mod/common/decisions/d.txt";

// Runs one row from index to message heads. Code and severity are asserted inside the loop because
// they are the same for every report, which leaves the rows to state only what differs.
TEST_P(RulesVariables, Reports) {
  const VariableCase& c = GetParam();
  // A new index for each row keeps names known to one case from hiding a report in another.
  IndexFixture fx;
  // The tags that exist: a name of that spelling is a scope.
  for (const char* tag : {"GER", "SWI", "VIC"}) fx.add(IndexKind::CountryTag, tag, "tags.txt");
  // The file name differs from the document's, so these stand for definitions made elsewhere in
  // the mod, not in the text under test.
  for (const std::string& name : c.indexed) fx.add(IndexKind::Variable, name, "other.txt");
  RuleHarness h(c.text, kUri, fx.index());
  std::vector<std::string> heads;
  // Restricting the walk to VariableRule keeps diagnostics of other rules out of the list. The
  // rule is given the occurrences of the same index that the harness uses.
  for (const Diagnostic& d : h.walk(test::only<VariableRule>(fx.index().variable_occurrences))) {
    EXPECT_EQ(d.code, "QMK9001");
    EXPECT_EQ(d.severity, DiagnosticSeverity::Warning);
    // Cuts "read 'my_var' not defined in accessible scope ..." down to "read 'my_var'". If the
    // phrase is absent, find returns npos and the whole message stays, so a changed wording shows
    // up as a mismatch.
    heads.push_back(d.message.substr(0, d.message.find(" not defined")));
  }
  EXPECT_EQ(heads, c.reported) << c.text;
}

// Some rows are easy to misread. A plain temp variable does not satisfy the name changed by
// add_to_variable, but it does satisfy a later value, as in "a = t". In "fresh = fresh" the value
// is checked before the name becomes defined, so it is reported. A suffix is ignored when looking
// for the definition: x@GER and x^0 pass because x was set. Scope names match by exact letter case
// for variables, so X is reported after x was set, although the key SET_VARIABLE works in
// capitals.
INSTANTIATE_TEST_SUITE_P(
    Cases, RulesVariables,
    ::testing::Values(
        VariableCase{"undefined_read", "has_variable = my_var", {}, {"read 'my_var'"}},
        VariableCase{"index_knows_it", "has_variable = my_var", {"my_var"}, {}},
        VariableCase{"country_reaches_state",
                     "set_variable = { var = my_var value = 1 }\nevery_owned_state = { check_variable = { my_var > 0 } }",
                     {}, {}},
        VariableCase{"state_does_not_reach_country",
                     "every_owned_state = { set_variable = { var = my_var value = 1 } }\ncheck_variable = { my_var > 0 }",
                     {}, {"read 'my_var'"}},
        VariableCase{"unreachable_but_indexed",
                     "every_owned_state = { set_variable = { var = my_var value = 1 } }\ncheck_variable = { my_var > 0 }",
                     {"my_var"}, {}},
        VariableCase{"global_prefix", "set_variable = { global.x = 1 }\nhas_variable = global.x\nevery_owned_state = { has_variable = x }", {}, {}},
        VariableCase{"temp_without_prefix_records_nothing", "set_temp_variable = { t = 1 }\nadd_to_variable = { t = 1 }",
                     {}, {"mutation 't'"}},
        VariableCase{"global_temp_always_reported", "set_temp_variable = { global.t = 1 }\nhas_variable = t", {"t"},
                     {"read 't'"}},
        VariableCase{"key_case_folded_name_exact", "SET_VARIABLE = { var = x value = 1 }\nhas_variable = x\nhas_variable = X",
                     {}, {"read 'X'"}},
        VariableCase{"quoted_value_ignored", "has_variable = \"x\"", {}, {}},
        VariableCase{"no_name_item_ignored", "check_variable = { value = 1 compare = less_than }", {}, {}},
        VariableCase{"single_item_names_it", "check_variable = { my_var > 5 }", {}, {"read 'my_var'"}},
        VariableCase{"array_label", "is_in_array = { array = arr value = 1 }", {}, {"array 'arr'"}},
        // Adding to an array creates it.
        VariableCase{"add_to_array_creates", "add_to_array = { array = arr value = 1 }\nis_in_array = { arr = 1 }",
                     {}, {}},
        VariableCase{"add_to_temp_array_creates",
                     "add_to_temp_array = { picked = THIS }\nfor_each_scope_loop = { array = picked }", {}, {}},
        VariableCase{"game_arrays_and_variables",
                     "for_each_scope_loop = { array = faction_members }\nis_in_array = { potential_and_current_enemies = "
                     "ROOT }\ncheck_variable = { num_of_civilian_factories > 5 }",
                     {}, {}},
        // A name behind a scope is that scope's variable: any definition of it counts.
        VariableCase{"scoped_forms",
                     "add_to_array = { ROOT.targets = THIS }\nevery_owned_state = { is_in_array = { PREV.targets = "
                     "THIS } }\nevery_owned_state = { set_variable = { s = 1 } }\nhas_variable = PREV.PREV.s\n"
                     "has_variable = FROM.neighbors\nhas_variable = GER.indexed_var\nhas_variable = GLOBAL.anything",
                     {"indexed_var"}, {}},
        VariableCase{"scoped_indexed_as_written", "has_variable = ROOT.only_written_so", {"ROOT.only_written_so"}, {}},
        VariableCase{"target_and_index_suffixes",
                     "set_variable = { x = 1 }\nhas_variable = x@GER\ncheck_variable = { x^0 > 1 }\nhas_variable = "
                     "y@GER",
                     {}, {"read 'y@GER'"}},
        VariableCase{"set_by_random_or_resize",
                     "randomize_variable = { var = r min = 0 max = 9 }\nset_variable_to_random = q\nresize_array = { "
                     "slots = 3 }\nhas_variable = r\nhas_variable = q\nis_in_array = { slots = 1 }",
                     {}, {}},
        VariableCase{"clearing_reads_nothing", "clear_array = never_filled\nclear_variable = never_set", {}, {}},
        VariableCase{"index_knows_it_behind_another_scope",
                     "is_in_array = { FROM.list = THIS }\nis_in_array = { list = THIS }\nhas_variable = ROOT.other",
                     {"PREV.PREV.list"}, {"read 'ROOT.other'"}},
        // Unknown names and typos are still found, with or without a scope.
        VariableCase{"typos_still_reported",
                     "set_variable = { my_counter = 1 }\nadd_to_array = { my_list = 1 }\nhas_variable = my_countr\n"
                     "is_in_array = { ROOT.my_lst = 1 }\nhas_variable = faction_member",
                     {}, {"read 'my_countr'", "array 'ROOT.my_lst'", "read 'faction_member'"}},
        // A value an operation reads that is not a number is a read of that variable.
        VariableCase{"values_read_as_variables",
                     "set_variable = { x_total = 5 }\nset_variable = { x_diff = 1 }\n"
                     "subtract_from_variable = { x_diff = x_total }\nsubtract_from_variable = { x_diff = x_totl }\n"
                     "set_variable = { var = x_diff value = nope }\nclamp_variable = { var = x_diff min = low max = 10 }\n"
                     "check_variable = { x_diff > high@GER }\nset_variable = { fresh = fresh }",
                     {}, {"read 'x_totl'", "read 'nope'", "read 'low'", "read 'high@GER'", "read 'fresh'"}},
        VariableCase{"values_that_are_no_variables",
                     "set_variable = { a = 5 }\nset_variable = { a = @CONSTANT }\nset_variable = { a = token:x }\n"
                     "set_variable = { a = \"quoted\" }\nset_temp_variable = { t = 2 }\nset_variable = { a = t }\n"
                     "set_variable = { a = num_of_civilian_factories }\nset_variable = { a = global.g }\n"
                     "set_variable = { a = THIS }\nset_variable = { a = PREV.FROM }\nset_variable = { a = GER }\n"
                     "set_variable = { a = indexed@GER }\nset_variable_to_random = { var = a max = top }\n"
                     "set_variable = { a = OVERLORD }\nset_variable = { a = FROM.OWNER }\n"
                     "set_variable = { a = made_@ROOT }\ncareer_profile_set_temp_variable = { c = 1 }\n"
                     "add_to_temp_variable = { a = c }\nmultiply_temp_variable = { a = ai_desire_oil }",
                     {"indexed"}, {}},
        // A scope compared with a variable holding one, and a target typed
        // twice, name no variable.
        VariableCase{"keys_that_can_be_no_variable",
                     "check_variable = { THIS = ROOT.var:placed }\ncheck_variable = { ROOT = PREV }\n"
                     "check_variable = { var:SWI:SWI_territory = VIC }\ncheck_variable = { GER = FROM }",
                     {"placed"}, {}},
        // A name spelled as a tag is a variable like any other where no
        // such tag exists.
        VariableCase{"spellings_of_tags_that_do_not_exist",
                     "set_variable = { GDP = 1 }\nhas_variable = GDP\ncheck_variable = { GDP > 5 }\n"
                     "add_to_variable = { GDP = XP1 }\nhas_variable = ZQ9\nset_variable = { a = GER }",
                     {}, {"read 'XP1'", "read 'ZQ9'"}},
        // The game reads a fresh random number in any script.
        VariableCase{"random_is_the_games_own", "set_temp_variable = { t = random }\nset_variable = { a = random }",
                     {}, {}},
        // Arrays the engine fills for a subject, read through a target.
        VariableCase{"subject_arrays_are_the_engines",
                     "for_each_scope_loop = { array = subject_states@FROM }\n"
                     "set_variable = { a = subject_countries@FROM^0 }\nset_variable = { b = subject_stats@FROM^0 }",
                     {}, {"read 'subject_stats@FROM^0'"}},
        // An effect's result is a variable or array from there on.
        VariableCase{"effect_outputs_are_defined",
                     "find_lowest_in_array = { array = a value = low index = at }\nset_variable = { x = low }\n"
                     "set_variable = { y = at }\nfind_highest_in_array = { array = a }\nset_variable = { z = v }\n"
                     "for_each_loop = { array = a value = e set_variable = { x = e } }\n"
                     "for_loop_effect = { end = 3 set_variable = { x = v } }\n"
                     "get_sorted_scored_countries = { scorer = s array = sorted scores = sc }\n"
                     "is_in_array = { sorted = ROOT }\nfor_each_scope_loop = { array = sc }\n"
                     "get_highest_scored_country = { scorer = s }\nset_variable = { x = highest_scored_country }\n"
                     "get_supply_vehicles_temp = { var = trucks type = truck }\nset_variable = { x = trucks }",
                     {"a"}, {}},
        VariableCase{"effect_outputs_define_only_their_names",
                     "find_lowest_in_array = { array = a value = low }\nset_variable = { x = lw }\n"
                     "set_variable = { y = v }\nget_supply_vehicles = { type = truck }\nset_variable = { z = var }",
                     {"a"}, {"read 'lw'", "read 'v'", "read 'var'"}},
        VariableCase{"later_definition_does_not_count", "has_variable = v\nset_variable = { v = 1 }\nhas_variable = v",
                     {}, {"read 'v'"}}),
    [](const auto& info) { return info.param.name; });

// Of the index's occurrences, only an operation's name item defines the
// variable for the check: a typed "var:x", a text's "[?x]" or a read do not.
TEST(RulesVariables, OnlyTheIndexedNameItemsOfOperationsCount) {
  // Pairs the role of an indexed occurrence with the number of reports a read of that name must
  // give: 0 where the occurrence defines the variable, 1 where it does not.
  struct Row {
    VariableRole role;
    std::size_t reported;
  };
  for (const Row row : {Row{VariableRole::Operation, 0}, Row{VariableRole::Name, 1}, Row{VariableRole::Read, 1}}) {
    IndexFixture fx;
    // The callback changes the role on the record being added. The table above adds names without
    // one and expects them to be accepted, so the fixture's default role has to count as a
    // definition too.
    fx.add(IndexKind::Variable, "my_var", "other.txt", {}, [&](VariableRecord& r) { r.role = row.role; });
    RuleHarness h("has_variable = my_var", kUri, fx.index());
    // The role's number is added to the failure text, since all three rows run in one test and
    // would otherwise look the same.
    EXPECT_EQ(h.walk(test::only<VariableRule>(fx.index().variable_occurrences)).size(), row.reported)
        << static_cast<int>(row.role);
  }
}

TEST(RulesVariables, MessageAndRange) {
  IndexFixture fx;
  RuleHarness h("has_variable = my_var", kUri, fx.index());
  const auto out = h.walk(test::only<VariableRule>(fx.index().variable_occurrences));
  // Stops the test here when the count is wrong, so out[0] is not read from an empty list.
  ASSERT_EQ(out.size(), 1u);
  // "Country" is the scope that kUri gives to top-level keys. The table test cuts messages at "
  // not defined", so a change to that wording affects both tests.
  EXPECT_EQ(out[0].message,
            "read 'my_var' not defined in accessible scope (current: Country) \u2014 unset variables read as 0; possible "
            "typo.");
  // Covers the variable name alone: "has_variable = " takes columns 0 to 14, and the six letters
  // of my_var run from 15 up to, but not including, 21.
  EXPECT_EQ(out[0].range, (Range{{0, 15}, {0, 21}}));
}

// The first argument is the scope of the definition and the second that of the reader, in line
// with the rows country_reaches_state and state_does_not_reach_country. The relation has a
// direction, so swapping the arguments would change results.
TEST(RulesVariables, ReachabilityTable) {
  EXPECT_TRUE(variable_scope_reachable(Scope::Global, Scope::Unit));
  EXPECT_TRUE(variable_scope_reachable(Scope::State, Scope::Character));
  // A state's variables reach a character but not a unit, so reach depends on the particular pair
  // and not just on the reader being a narrower scope.
  EXPECT_FALSE(variable_scope_reachable(Scope::State, Scope::Unit));
  EXPECT_TRUE(variable_scope_reachable(Scope::Country, Scope::Unit));
  EXPECT_FALSE(variable_scope_reachable(Scope::Character, Scope::Country));
}

}  // namespace
}  // namespace qmk
