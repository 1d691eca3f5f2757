/*
 * Checks which places in a script text count as naming a symbol, and what the text looks like once
 * that symbol is renamed. Most tests walk a table of snippets: renamed() builds a request, asks
 * rename_edits_in_text for the edits and hands them to apply(), and the result must equal the
 * expected text exactly. Rows whose text stays the same pin the places a rename has to leave
 * alone. The last tests call rename_edits_in_text directly, to see the unwritable flag and the
 * number and order of the edits. The tests share only constant data, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "features/rename/rename_category.h"
#include "features/rename/workspace_rename.h"
#include "utils/line_index.h"

namespace qmk {
namespace {

using C = RenameCategory;

// The text after the edits, applied from the last to the first; the edit
// positions go through the protocol's own conversion, so a column counted
// in the wrong unit shows as a wrong text.
std::string apply(std::string text, std::vector<RenameEdit> edits) {
  // Offsets into the text as it was received. All of them are worked out before the first
  // replacement, because a line and column can only be resolved against the text the edits were
  // made for.
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  // The end is exclusive, so end minus start is the length to replace. Columns and bytes drift
  // apart after wide characters: in the emoji row of the position test, the four-byte character
  // takes two UTF-16 columns and the two-byte one takes one, so X stands at column 30 but at
  // offset 33. Using the column as an offset would overwrite the wrong place.
  for (const RenameEdit& e : edits) spans.emplace_back(position_to_offset(text, e.range.start), position_to_offset(text, e.range.end));
  // Going backwards keeps the earlier offsets valid while the length of the text changes. In
  // "seller_trigger = seller_trigger" the spans are 0 to 14 and 17 to 31; if the first were
  // replaced by "Z" beforehand, the second name would have moved to 4. This relies on edits that
  // are sorted and do not overlap. The condition tests i before lowering it, so the body sees size
  // - 1 down to 0, and an empty list does nothing without wrapping the unsigned counter.
  for (std::size_t i = edits.size(); i-- > 0;) text.replace(spans[i].first, spans[i].second - spans[i].first, edits[i].new_text);
  return text;
}

// `path`: the file's path below its root, which tells the definitions it holds.
std::string renamed(C category, std::string_view old_name, std::string_view new_name, const std::string& text,
                    std::string_view path = {}) {
  const RenameRequest request{category, std::string(old_name), std::string(new_name)};
  // Only the edits are used here; the unwritable flag is dropped, so tests about names that cannot
  // be written call rename_edits_in_text themselves. With no edits the text comes back as it was.
  // Since the callers pass a new name that differs from the old one, an unchanged text shows that
  // no place was given the new name.
  return apply(text, rename_edits_in_text(request, path, text, nullptr).edits);
}

// One row: a snippet, the category to rename in, and the exact text expected afterwards. The old
// and new names are not part of the row; each test that uses the type chooses them. The members
// point at string literals, so a row owns nothing and is cheap to keep in a table.
struct Case {
  const char* what;
  C category;
  const char* before;
  const char* after;
  // Last and defaulted, so a row can leave it out when the place of the file does not matter. It
  // matters for definitions: the ideas block is a definition under common/ideas, also with folders
  // in front as in "/mods/m/common/ideas/x.txt", but not under common/scripted_effects. It matters
  // for calls too: with an empty path, "a = { X = yes }" is renamed both for an effect and for a
  // trigger.
  const char* path = "";
};

// Old name X (a.1 for events), new name Y (b.2).
const Case kCases[] = {
    // Events.
    {"definition id", C::Events, "country_event = { id = a.1 title = t }", "country_event = { id = b.2 title = t }"},
    {"call block", C::Events, "option = { news_event = { id = a.1 days = 3 } }",
     "option = { news_event = { id = b.2 days = 3 } }"},
    // A quoted call is no longer read as a call: plain stays plain.
    {"plain call", C::Events, "immediate = { country_event = a.1 }", "immediate = { country_event = b.2 }"},
    {"plain state call", C::Events, "state_event = a.1", "state_event = b.2"},
    {"operative event", C::Events, "operative_leader_event = { id = a.1 }", "operative_leader_event = { id = b.2 }"},
    {"quoted id", C::Events, "unit_leader_event = { id = \"a.1\" }", "unit_leader_event = { id = \"b.2\" }"},
    {"id outside an event", C::Events, "id = a.1\nx = { id = a.1 }", "id = a.1\nx = { id = a.1 }"},
    {"id not directly inside", C::Events, "country_event = { option = { id = a.1 } }",
     "country_event = { option = { id = a.1 } }"},
    {"key not renamed", C::Events, "a.1 = yes", "a.1 = yes"},
    // Any spelling of the id, as the duplicate check compares ids; the event key is exact.
    {"other spellings of the id", C::Events, "country_event = { id = A.1 }\nnews_event = a.01\nCountry_event = a.1",
     "country_event = { id = b.2 }\nnews_event = b.2\nCountry_event = a.1"},
    {"another id", C::Events, "country_event = { id = a.10 }\nnews_event = b.1\nnews_event = a.1x",
     "country_event = { id = a.10 }\nnews_event = b.1\nnews_event = a.1x"},
    {"every id child, each in its form", C::Events, "country_event = { id = a.1 id = \"a.1\" }",
     "country_event = { id = b.2 id = \"b.2\" }"},
    {"border war outcomes", C::Events,
     "start_border_war = { attacker = { state = 1 on_win = a.1 on_lose = a.1 on_cancel = \"a.1\" }"
     " defender = { on_win = a.1 } }",
     "start_border_war = { attacker = { state = 1 on_win = b.2 on_lose = b.2 on_cancel = \"b.2\" }"
     " defender = { on_win = b.2 } }"},
    {"outcomes outside a border war", C::Events, "on_win = a.1\nattacker = { on_win = a.1 }\nstart_border_war = { on_win = a.1 }",
     "on_win = a.1\nattacker = { on_win = a.1 }\nstart_border_war = { on_win = a.1 }"},
    {"weighted on-action events", C::Events, "on_x = { random_events = { 100 = a.1 0 = 0 } }",
     "on_x = { random_events = { 100 = b.2 0 = 0 } }"},
    // Ideas.
    {"idea definition", C::Ideas, "ideas = { country = { X = { cost = 1 } } }", "ideas = { country = { Y = { cost = 1 } } }",
     "common/ideas/x.txt"},
    {"add_ideas value", C::Ideas, "add_ideas = X", "add_ideas = Y"},
    {"quoted value", C::Ideas, "remove_ideas = \"X\"", "remove_ideas = \"Y\""},
    {"add_ideas list", C::Ideas, "add_ideas = { Z X \"X\" }", "add_ideas = { Z Y \"Y\" }"},
    {"remove_ideas list", C::Ideas, "remove_ideas = { X }", "remove_ideas = { Y }"},
    {"has_idea", C::Ideas, "limit = { has_idea = X }", "limit = { has_idea = Y }"},
    {"timed idea", C::Ideas, "add_timed_idea = { idea = X days = 10 }", "add_timed_idea = { idea = Y days = 10 }"},
    {"swapped idea", C::Ideas, "swap_ideas = { remove_idea = X add_idea = X2 }",
     "swap_ideas = { remove_idea = Y add_idea = X2 }"},
    {"idea tooltip and timed idea change", C::Ideas,
     "show_ideas_tooltip = X\nmodify_timed_idea = { idea = X days = 10 }",
     "show_ideas_tooltip = Y\nmodify_timed_idea = { idea = Y days = 10 }"},
    {"removal block, continuous focus and bookmark ideas", C::Ideas,
     "remove_ideas = { idea = X }\nfocus = { id = f idea = X }\nGER = { ideas = { Z X } }",
     "remove_ideas = { idea = Y }\nfocus = { id = f idea = Y }\nGER = { ideas = { Z Y } }"},
    {"single add_idea", C::Ideas, "add_idea = X\nidea = X", "add_idea = X\nidea = X"},
    {"list of another key", C::Ideas, "has_country_flag = { X }", "has_country_flag = { X }"},
    {"other case", C::Ideas, "add_ideas = x\nx = { }", "add_ideas = x\nx = { }"},
    // Leader abilities.
    {"ability definition", C::LeaderAbilities, "ability = { X = { cost = 1 } }\nX = { cost = 1 }\nX = yes",
     "ability = { Y = { cost = 1 } }\nX = { cost = 1 }\nX = yes", "common/abilities/x.txt"},
    {"ability effects", C::LeaderAbilities, "has_ability = X\nadd_ability = X\nremove_ability = X",
     "has_ability = Y\nadd_ability = Y\nremove_ability = Y"},
    {"ability block", C::LeaderAbilities, "remove_ability = { X = 1 }", "remove_ability = { Y = 1 }"},
    {"trait enabling an ability", C::LeaderAbilities, "leader_traits = { t = { enable_ability = X } }",
     "leader_traits = { t = { enable_ability = Y } }"},
    {"ability other key", C::LeaderAbilities, "has_trait = X", "has_trait = X"},
    // Characters.
    {"character definition", C::Characters, "characters = { X = { name = X } }", "characters = { Y = { name = X } }"},
    {"character effects", C::Characters, "recruit_character = X\nretire_character = X\ncharacter = X",
     "recruit_character = Y\nretire_character = Y\ncharacter = Y"},
    {"promote and has", C::Characters, "promote_character = X has_character = X",
     "promote_character = Y has_character = Y"},
    {"every key the game reads as a character", C::Characters,
     "is_character = X\ncan_be_country_leader = X\nshow_unit_leaders_tooltip = X\n"
     "complete_special_project = { project = p scientist = X }",
     "is_character = Y\ncan_be_country_leader = Y\nshow_unit_leaders_tooltip = Y\n"
     "complete_special_project = { project = p scientist = Y }"},
    {"character keys in any case", C::Characters, "has_Character = X\nadd_field_marshal_role = { Character = X }",
     "has_Character = Y\nadd_field_marshal_role = { Character = Y }"},
    {"tooltip parameters", C::Characters,
     "custom_effect_tooltip = { localization_key = X CHARACTER = X CHARACTER_2 = X FOCUS = Z }\n"
     "tooltip = { localization_key = t PREVAILED_CHARACTER = \"X\" }\nother = { CHARACTER_2 = X }",
     "custom_effect_tooltip = { localization_key = X CHARACTER = Y CHARACTER_2 = Y FOCUS = Z }\n"
     "tooltip = { localization_key = t PREVAILED_CHARACTER = \"Y\" }\nother = { CHARACTER_2 = X }"},
    {"variable set to a character", C::Characters,
     "set_variable = { seat = X }\nset_variable = { var = seat value = X }\nset_variable = { a = 1 other = X }",
     "set_variable = { seat = Y }\nset_variable = { var = seat value = Y }\nset_variable = { a = 1 other = X }"},
    {"advisor effects", C::Characters, "activate_advisor = X\ndeactivate_advisor = X",
     "activate_advisor = Y\ndeactivate_advisor = Y"},
    {"names that are not the character", C::Characters,
     "idea_token = X\nset_character_name = X\nadd_ideas = X\nshow_ideas_tooltip = X\nhas_variable = X\n"
     "originator_name = X",
     "idea_token = X\nset_character_name = X\nadd_ideas = X\nshow_ideas_tooltip = X\nhas_variable = X\n"
     "originator_name = X"},
    // Scripted triggers and effects.
    {"trigger calls and definitions", C::ScriptedTriggers, "X = { always = yes }\nlimit = { X = yes }",
     "Y = { always = yes }\nlimit = { Y = yes }"},
    {"values naming a trigger", C::ScriptedTriggers,
     "add_equipment_subsidy = { cic = 100 seller_trigger = X }\nadd_relation_rule_override = { trigger = X }\n"
     "remove_relation_rule_override = { trigger = X }",
     "add_equipment_subsidy = { cic = 100 seller_trigger = Y }\nadd_relation_rule_override = { trigger = Y }\n"
     "remove_relation_rule_override = { trigger = Y }"},
    {"values that name no trigger", C::ScriptedTriggers,
     "trigger = X\nx = { trigger = X }\ncustom_trigger_tooltip = { tooltip = X }",
     "trigger = X\nx = { trigger = X }\ncustom_trigger_tooltip = { tooltip = X }"},
    {"an effect is never a value", C::ScriptedEffects, "X = { }\nx = { X = yes seller_trigger = X }",
     "Y = { }\nx = { Y = yes seller_trigger = X }"},
    // Variables.
    {"named child", C::Variables, "set_variable = { var = X value = 3 }", "set_variable = { var = Y value = 3 }"},
    {"every named child", C::Variables, "add_to_variable = { variable = X temp_var = X name = Z }",
     "add_to_variable = { variable = Y temp_var = Y name = Z }"},
    {"short form", C::Variables, "set_variable = { X = 3 }", "set_variable = { Y = 3 }"},
    {"quoted short form", C::Variables, "set_variable = { \"X\" = 3 }", "set_variable = { \"Y\" = 3 }"},
    {"short form compared", C::Variables, "check_variable = { X > 5 }", "check_variable = { Y > 5 }"},
    {"two items", C::Variables, "set_variable = { X = 3 other = 1 }", "set_variable = { X = 3 other = 1 }"},
    {"short form beside a tooltip or a comparison", C::Variables,
     "add_to_variable = { X = 0.2 tooltip = t }\ncheck_variable = { X = 55 compare = less_than_or_equals }",
     "add_to_variable = { Y = 0.2 tooltip = t }\ncheck_variable = { Y = 55 compare = less_than_or_equals }"},
    {"short form beside comments", C::Variables, "set_variable = { # note\nX = 3 }\ncheck_variable = {\nX = 110 # note\n}",
     "set_variable = { # note\nY = 3 }\ncheck_variable = {\nY = 110 # note\n}"},
    {"plain value", C::Variables, "if = { limit = { has_variable = X } }", "if = { limit = { has_variable = Y } }"},
    {"quoted value", C::Variables, "has_variable = \"X\"", "has_variable = \"Y\""},
    {"long key", C::Variables, "subtract_from_temp_variable = { X = 1 }", "subtract_from_temp_variable = { Y = 1 }"},
    {"not a variable key", C::Variables, "X = 1\nset_flag = X", "X = 1\nset_flag = X"},
    // A value an operation reads names a variable too.
    {"short form value", C::Variables, "subtract_from_variable = { x_diff = X }",
     "subtract_from_variable = { x_diff = Y }"},
    {"value item and clamp bounds", C::Variables,
     "set_variable = { var = a value = X }\nclamp_temp_variable = { var = a min = X max = X }",
     "set_variable = { var = a value = Y }\nclamp_temp_variable = { var = a min = Y max = Y }"},
    {"compared with", C::Variables, "check_variable = { a < X }", "check_variable = { a < Y }"},
    // "global.X" is a variable of its own; a state id is a scope.
    {"scoped forms", C::Variables, "has_variable = ROOT.X\nset_variable = { var = PREV.X value = X@GER }\n"
     "check_variable = { X^0 > global.X }\nset_temp_variable = { t = GER.X?1 }\nhas_variable = 64.X",
     "has_variable = ROOT.Y\nset_variable = { var = PREV.Y value = Y@GER }\n"
     "check_variable = { Y^0 > global.X }\nset_temp_variable = { t = GER.Y?1 }\nhas_variable = 64.Y"},
    {"values that read no variable", C::Variables,
     "set_variable_to_random = { var = a integer = X }\nset_flag = { flag = f value = X }\n"
     "set_variable = { a = X_more }\nset_variable = { a = \"X\" other = X }\nset_variable = { a = \"X\" }",
     "set_variable_to_random = { var = a integer = X }\nset_flag = { flag = f value = X }\n"
     "set_variable = { a = X_more }\nset_variable = { a = \"X\" other = X }\nset_variable = { a = \"X\" }"},
    {"bounds of a random value and items of an array operation", C::Variables,
     "set_temp_variable_to_random = { var = a min = X max = X }\nadd_to_array = { array = a value = X index = X }\n"
     "remove_from_array = { array = a index = X }\nis_in_array = { array = a value = X }",
     "set_temp_variable_to_random = { var = a min = Y max = Y }\nadd_to_array = { array = a value = Y index = Y }\n"
     "remove_from_array = { array = a index = Y }\nis_in_array = { array = a value = Y }"},
    {"a value with a typed target", C::Variables, "subtract_from_temp_variable = { d = X@var:v }",
     "subtract_from_temp_variable = { d = Y@var:v }"},
    {"weights of a random list", C::Variables,
     "random_list = { X = { a = 1 } 10 = { b = 1 } }\nother = { X = { a = 1 } }",
     "random_list = { Y = { a = 1 } 10 = { b = 1 } }\nother = { X = { a = 1 } }"},
    {"list entries behind a scope", C::Variables, "seller_tags = { DEN.X ROOT.X }\nlist = { X my_event.X }",
     "seller_tags = { DEN.Y ROOT.Y }\nlist = { X my_event.X }"},
    {"a text reference in an unquoted value", C::Variables, "TIME = [?ROOT.X]\na = [?X|0] # [?X]",
     "TIME = [?ROOT.Y]\na = [?Y|0] # [?X]"},
    // Every part before the last is a scope: the last is the variable, and
    // a part that holds the scope may be a variable too.
    {"read through a scope chain", C::Variables,
     "check_variable = { a > my_target.X }\nadd_to_variable = { my_target.X = 1 }\nhas_variable = my_event.1.X\n"
     "has_variable = ger.X",
     "check_variable = { a > my_target.Y }\nadd_to_variable = { my_target.Y = 1 }\nhas_variable = my_event.1.Y\n"
     "has_variable = ger.Y"},
    {"holding the scope of a later part", C::Variables,
     "has_variable = X.a\nset_variable = { x = X.b }\ncheck_variable = { X.num_of_factories > 1 }\n"
     "has_variable = ROOT.X.X\na = var:X.v\nset_flag = X.a\nhas_variable = global.X.a",
     "has_variable = Y.a\nset_variable = { x = Y.b }\ncheck_variable = { Y.num_of_factories > 1 }\n"
     "has_variable = ROOT.Y.Y\na = var:Y.v\nset_flag = X.a\nhas_variable = global.X.a"},
    // "var:global.X" is the global variable, not X.
    {"typed global", C::Variables,
     "add_to_variable = { other = var:global.X }\nset_variable = { var:global.X = 3 }\n"
     "check_variable = { x > var:global.X }\nset_variable = { var = var:global.X value = 1 }",
     "add_to_variable = { other = var:global.X }\nset_variable = { var:global.X = 3 }\n"
     "check_variable = { x > var:global.X }\nset_variable = { var = var:global.X value = 1 }"},
    // Every variable operation's name item, and "var:" values and keys wherever they stand.
    {"name item of any variable operation", C::Variables,
     "randomize_variable = { var = X min = 0 max = 5 }\nchange_variable = { var = X }\nis_in_array = { array = X value = 1 }",
     "randomize_variable = { var = Y min = 0 max = 5 }\nchange_variable = { var = Y }\nis_in_array = { array = Y value = 1 }"},
    {"typed values and keys", C::Variables,
     "add_to_variable = { other = var:X }\npolitical_power_gain = var:X\nvar:X = { }\na = var:ROOT.X\n"
     "a = var:X_more\na = \"var:X\"\na = flag:X",
     "add_to_variable = { other = var:Y }\npolitical_power_gain = var:Y\nvar:Y = { }\na = var:ROOT.Y\n"
     "a = var:X_more\na = \"var:X\"\na = flag:X"},
    // Values the game reads as variables outside the variable operations.
    {"values read outside the operations", C::Variables,
     "add_to_temp_array = { t = X }\nadd_to_array = { a = X }\nadd_political_power = ROOT.X\n"
     "add_political_power = GER.X\ncost = X\nDays_Remove = X\nindustrial_capacity_factory = X\ntag = SWI.X\n"
     "all_of_scopes = { array = X }\ntarget_array = ROOT.X\nadd_timed_idea = { idea = I days = X }",
     "add_to_temp_array = { t = Y }\nadd_to_array = { a = Y }\nadd_political_power = ROOT.Y\n"
     "add_political_power = GER.Y\ncost = Y\nDays_Remove = Y\nindustrial_capacity_factory = Y\ntag = SWI.Y\n"
     "all_of_scopes = { array = Y }\ntarget_array = ROOT.Y\nadd_timed_idea = { idea = I days = Y }"},
    {"names of other things spelled like the variable", C::Variables,
     "has_completed_focus = X\nset_country_flag = X\nadd_ideas = X\nid = X\ncustom_effect_tooltip = X\n"
     "add_dynamic_modifier = { modifier = X }\nadd_timed_idea = { idea = X days = 1 }\ncost = \"X\"\n"
     "add_to_array = { a = X b = 1 }",
     "has_completed_focus = X\nset_country_flag = X\nadd_ideas = X\nid = X\ncustom_effect_tooltip = X\n"
     "add_dynamic_modifier = { modifier = X }\nadd_timed_idea = { idea = X days = 1 }\ncost = \"X\"\n"
     "add_to_array = { a = X b = 1 }"},
    // A variable that holds a scope is read where the game takes a scope
    // target: a key anywhere, an item only directly inside its entry's block.
    {"scope targets", C::Variables,
     "is_ally_with = X\ntag = X\npuppet = X\ncreate_unit = { owner = X }\ncontroller = X\n"
     "has_dynamic_modifier = { modifier = m scope = X }\nadd_to_war = { enemy = X }\nenemy = X\n"
     "add_to_war = { limit = { enemy = X } }",
     "is_ally_with = Y\ntag = Y\npuppet = Y\ncreate_unit = { owner = Y }\ncontroller = Y\n"
     "has_dynamic_modifier = { modifier = m scope = Y }\nadd_to_war = { enemy = Y }\nenemy = X\n"
     "add_to_war = { limit = { enemy = X } }"},
    // Typed spellings: a target after the name holds the scope it is read in.
    {"typed targets, temporaries and variables behind a scope", C::Variables,
     "set_variable = { a@var:X = 1 }\nset_temp_variable = { c = party_popularity@var:X }\na = b@var:X\n"
     "random_list = { temp_var:X = { } }\ncheck_variable = { THIS = ROOT.var:X }\na = X@var:v\na = b@var:X_more",
     "set_variable = { a@var:Y = 1 }\nset_temp_variable = { c = party_popularity@var:Y }\na = b@var:Y\n"
     "random_list = { temp_var:Y = { } }\ncheck_variable = { THIS = ROOT.var:Y }\na = X@var:v\na = b@var:X_more"},
    // The career profile's operation sets its key; its value is the profile's.
    {"career profile operation", C::Variables,
     "career_profile_set_temp_variable = { X = battles }\ncareer_profile_set_temp_variable = { a = X }",
     "career_profile_set_temp_variable = { Y = battles }\ncareer_profile_set_temp_variable = { a = X }"},
    // Scripted triggers and effects.
    {"call", C::ScriptedTriggers, "limit = { X = yes }", "limit = { Y = yes }"},
    {"quoted key", C::ScriptedTriggers, "limit = { \"X\" = yes }", "limit = { \"Y\" = yes }"},
    {"definition", C::ScriptedEffects, "X = { add_stability = 0.1 }", "Y = { add_stability = 0.1 }"},
    {"value not renamed", C::ScriptedEffects, "effect = X\nlist = { X }", "effect = X\nlist = { X }"},
    {"tagged block not entered", C::ScriptedEffects, "color = rgb { X = 1 }", "color = rgb { X = 1 }"},
    // Text colour definitions, in an interface file.
    {"colour definitions", C::TextColors, "textcolors = { X = { 1 2 3 } Z = { 1 2 3 } }\na = { textcolors = { \"X\" = { 1 2 3 } } }",
     "textcolors = { Y = { 1 2 3 } Z = { 1 2 3 } }\na = { textcolors = { \"Y\" = { 1 2 3 } } }"},
    {"colour outside textcolors", C::TextColors, "X = { 1 2 3 }\nother = { X = { 1 2 3 } }",
     "X = { 1 2 3 }\nother = { X = { 1 2 3 } }"},
};

// Many rows put the name at a site and right beside one, so a rule that is too wide fails as
// surely as one that is too narrow. In "characters = { X = { name = X } }" only the key changes.
// "set_variable = { X = 3 other = 1 }" stays, because a second item means it is not the short
// form, yet "add_to_variable = { X = 0.2 tooltip = t }" changes, because a tooltip does not count
// as such an item. When a rule changes, add the nearest text that must stay untouched as well.
TEST(RenameReferenceRulesTest, OldNameBecomesNewName) {
  for (const Case& c : kCases) {
    // Event ids have the form of a name, a dot and a number, and are compared by that meaning
    // rather than by spelling: "A.1" and "a.01" both become "b.2", while "a.10" and "a.1x" are
    // other ids. A plain X could not exercise this, so events get their own pair of names.
    const bool events = c.category == C::Events;
    // The comparison does not stop the loop, so one run reports each failing row, and the row's
    // label tells which one it was. The left side is a std::string, so the contents are compared
    // and not the pointers.
    EXPECT_EQ(renamed(c.category, events ? "a.1" : "X", events ? "b.2" : "Y", c.before, c.path), c.after) << c.what;
  }
}

// A name spelled like another family's decides by its place: an idea's key
// is a site only at its definition in a file of ideas; a scripted effect's
// or trigger's key is none where the variable rule reads a variable's name
// or where another family's definition stands.
TEST(RenameReferenceRulesTest, AKeyIsASiteOnlyAtItsFamilysPlaces) {
  // Several rows are counterparts and should be changed together. In an idea's definition under
  // common/ideas, renaming the idea changes the outer X and leaves "X = yes" inside on_add;
  // renaming the effect does the reverse. The same blocks under common/scripted_effects define
  // nothing of those families, so there the outer X is an effect's key and changes. For the AI
  // plan, depth decides: an ideas block directly inside the plan holds idea weights, but one
  // nested deeper or at the top of the file does not.
  const Case cases[] = {
      {"idea keys that define no idea", C::Ideas,
       "X = yes\nset_variable = { X = 1 }\ncheck_variable = { X > 0 }\nX = { a = 1 }\nlimit = { X = yes }",
       "X = yes\nset_variable = { X = 1 }\ncheck_variable = { X > 0 }\nX = { a = 1 }\nlimit = { X = yes }",
       "common/scripted_effects/x.txt"},
      {"flags and event targets are no idea", C::Ideas,
       "set_country_flag = X\nhas_country_flag = { flag = X value > 1 }\nsave_event_target_as = X\nevent_target:X = { }",
       "set_country_flag = X\nhas_country_flag = { flag = X value > 1 }\nsave_event_target_as = X\nevent_target:X = { }",
       "common/ideas/x.txt"},
      {"flags and event targets are no call", C::ScriptedEffects,
       "set_country_flag = X\nhas_country_flag = { flag = X value > 1 }\nsave_event_target_as = X\nevent_target:X = { }",
       "set_country_flag = X\nhas_country_flag = { flag = X value > 1 }\nsave_event_target_as = X\nevent_target:X = { }"},
      {"an ideas block outside a file of ideas", C::Ideas, "ideas = { country = { X = { } } }",
       "ideas = { country = { X = { } } }", "common/scripted_effects/x.txt"},
      {"keys inside an idea's definition", C::Ideas,
       "ideas = { country = { X = { on_add = { X = yes set_variable = { X = 1 } } } } }\nX = yes",
       "ideas = { country = { Y = { on_add = { X = yes set_variable = { X = 1 } } } } }\nX = yes",
       "common/ideas/x.txt"},
      {"a whole path of a file of ideas", C::Ideas, "ideas = { country = { X = { } } }",
       "ideas = { country = { Y = { } } }", "/mods/m/common/ideas/x.txt"},
      {"an AI plan's idea weights", C::Ideas,
       "plan = { ideas = { X = 10 } focus_factors = { X = 1 } a = { ideas = { X = 1 } } }\nideas = { X = 1 }",
       "plan = { ideas = { Y = 10 } focus_factors = { X = 1 } a = { ideas = { X = 1 } } }\nideas = { X = 1 }",
       "common/ai_strategy_plans/x.txt"},
      {"an AI plan's idea weight is no call", C::ScriptedEffects, "plan = { ideas = { X = 10 } }",
       "plan = { ideas = { X = 10 } }", "common/ai_strategy_plans/x.txt"},
      {"variable names are no calls", C::ScriptedEffects,
       "a = { set_variable = { X = 1 } check_variable = { X > 0 } add_to_variable = { X = 2 tooltip = t }\n"
       "random_list = { X = { X = yes } }\nfor_each_scope_loop = { array = a X = yes }\n"
       "set_variable = { var = v value = 1 } X = yes }",
       "a = { set_variable = { X = 1 } check_variable = { X > 0 } add_to_variable = { X = 2 tooltip = t }\n"
       "random_list = { X = { Y = yes } }\nfor_each_scope_loop = { array = a Y = yes }\n"
       "set_variable = { var = v value = 1 } Y = yes }"},
      {"an idea's definition is no call", C::ScriptedEffects,
       "ideas = { country = { X = { on_add = { X = yes } } } }",
       "ideas = { country = { X = { on_add = { Y = yes } } } }", "common/ideas/x.txt"},
      {"a character's definition is no call", C::ScriptedEffects, "characters = { X = { name = n } }\nX = yes",
       "characters = { X = { name = n } }\nY = yes", "common/characters/x.txt"},
      {"an ability's definition is no call", C::ScriptedEffects,
       "ability = { X = { one_time_effect = { X = yes } } }",
       "ability = { X = { one_time_effect = { Y = yes } } }", "common/abilities/x.txt"},
      {"a scripted trigger's definition and body are no effect call", C::ScriptedEffects,
       "X = { always = yes }\nZ = { X = yes }", "X = { always = yes }\nZ = { X = yes }",
       "common/scripted_triggers/x.txt"},
      {"the same blocks in another file are calls", C::ScriptedEffects,
       "ideas = { country = { X = { } } }\ncharacters = { X = { } }\nability = { X = { } }",
       "ideas = { country = { Y = { } } }\ncharacters = { Y = { } }\nability = { Y = { } }",
       "common/scripted_effects/x.txt"},
      {"a scripted effect's definition is no trigger call", C::ScriptedTriggers,
       "X = { add_stability = 0.1 }\nZ = { limit = { X = yes } }", "X = { add_stability = 0.1 }\nZ = { limit = { Y = yes } }",
       "common/scripted_effects/x.txt"},
      {"variable names and idea definitions are no trigger calls", C::ScriptedTriggers,
       "ideas = { country = { X = { available = { X = yes } } } }\nlimit = { check_variable = { X > 0 } X = yes }",
       "ideas = { country = { X = { available = { Y = yes } } } }\nlimit = { check_variable = { X > 0 } Y = yes }",
       "common/ideas/x.txt"},
  };
  // The names are fixed, as no row here is about events. The path is the deciding input in many of
  // these rows, so it has to be passed on with the text.
  for (const Case& c : cases) EXPECT_EQ(renamed(c.category, "X", "Y", c.before, c.path), c.after) << c.what;
}

// A call `X = yes` is a scripted effect's in a block of effects and a
// scripted trigger's in a block of triggers, as the file's kind and the
// enclosing keys tell; a block of data or of an effect's arguments calls
// neither, a block of unknown kind either. Each row: the text, the file, and
// the text after renaming the effect, then the trigger.
TEST(RenameReferenceRulesTest, ACallIsItsFamilysOnlyInABlockOfItsKind) {
  // One input with two expected results, so that both families are checked against the same text.
  // In a block of known kind at most one of the two changes a given call; in a block of unknown
  // kind both do, which is why the last two rows have the same text in both columns.
  struct Row {
    const char* what;
    const char* path;
    const char* before;
    const char* effect;
    const char* trigger;
  };
  // A block's kind comes from its key and from what encloses it, and ends with the block. In
  // "every_country = { limit = { X = yes } X = yes }" inside an effect, the first X is a trigger
  // and the second an effect again. The key "if" has no kind of its own: it holds effects inside
  // an effect, but triggers throughout a scripted trigger's body. In the state file, "X = 1" is
  // plain data, while history and the dated block within it hold effects.
  const Row rows[] = {
      {"a decision's blocks", "common/decisions/x.txt",
       "c = { d = { available = { X = yes } complete_effect = { X = yes } visible = { X = yes } } }",
       "c = { d = { available = { X = yes } complete_effect = { Y = yes } visible = { X = yes } } }",
       "c = { d = { available = { Y = yes } complete_effect = { X = yes } visible = { Y = yes } } }"},
      {"an event's blocks", "events/x.txt",
       "country_event = { trigger = { X = yes } immediate = { if = { limit = { X = yes } X = yes } }\n"
       "option = { trigger = { X = yes } ai_chance = { modifier = { X = yes } } X = yes } }",
       "country_event = { trigger = { X = yes } immediate = { if = { limit = { X = yes } Y = yes } }\n"
       "option = { trigger = { X = yes } ai_chance = { modifier = { X = yes } } Y = yes } }",
       "country_event = { trigger = { Y = yes } immediate = { if = { limit = { Y = yes } X = yes } }\n"
       "option = { trigger = { Y = yes } ai_chance = { modifier = { Y = yes } } X = yes } }"},
      {"triggers inside an effect", "common/scripted_effects/x.txt",
       "e = { NOT = { X = yes } any_country = { X = yes } every_country = { limit = { X = yes } X = yes }\n"
       "random_list = { 10 = { modifier = { X = yes } X = yes } } custom_trigger_tooltip = { X = yes } }",
       "e = { NOT = { X = yes } any_country = { X = yes } every_country = { limit = { X = yes } Y = yes }\n"
       "random_list = { 10 = { modifier = { X = yes } Y = yes } } custom_trigger_tooltip = { X = yes } }",
       "e = { NOT = { Y = yes } any_country = { Y = yes } every_country = { limit = { Y = yes } X = yes }\n"
       "random_list = { 10 = { modifier = { Y = yes } X = yes } } custom_trigger_tooltip = { Y = yes } }"},
      {"a trigger's body throughout", "common/scripted_triggers/x.txt",
       "t = { X = yes if = { limit = { X = yes } X = yes } GER = { X = yes } }",
       "t = { X = yes if = { limit = { X = yes } X = yes } GER = { X = yes } }",
       "t = { Y = yes if = { limit = { Y = yes } Y = yes } GER = { Y = yes } }"},
      {"an effect's arguments", "common/scripted_effects/x.txt",
       "e = { set_portraits = { X = { large = p } } create_country_leader = { X = yes } }",
       "e = { set_portraits = { X = { large = p } } create_country_leader = { X = yes } }",
       "e = { set_portraits = { X = { large = p } } create_country_leader = { X = yes } }"},
      {"a state's data and history", "history/states/1.txt",
       "state = { X = 1 history = { X = yes 1939.1.1 = { X = yes } } }",
       "state = { X = 1 history = { Y = yes 1939.1.1 = { Y = yes } } }",
       "state = { X = 1 history = { X = yes 1939.1.1 = { X = yes } } }"},
      {"a country's history", "history/countries/GER.txt", "X = yes\nif = { limit = { X = yes } }",
       "Y = yes\nif = { limit = { X = yes } }", "X = yes\nif = { limit = { Y = yes } }"},
      {"a character's portraits", "common/characters/x.txt",
       "characters = { c = { portraits = { army = { X = yes } } } }",
       "characters = { c = { portraits = { army = { X = yes } } } }",
       "characters = { c = { portraits = { army = { X = yes } } } }"},
      {"a block of unknown kind", "common/mod_things/x.txt", "a = { X = yes }", "a = { Y = yes }", "a = { Y = yes }"},
      {"a file of unknown place", "", "a = { X = yes }", "a = { Y = yes }", "a = { Y = yes }"},
  };
  for (const Row& row : rows) {
    // Both runs start from the same original text; the second does not work on the output of the
    // first. Both comparisons carry the same label, and the expression printed with a failure
    // tells which category went wrong.
    EXPECT_EQ(renamed(C::ScriptedEffects, "X", "Y", row.before, row.path), row.effect) << row.what;
    EXPECT_EQ(renamed(C::ScriptedTriggers, "X", "Y", row.before, row.path), row.trigger) << row.what;
  }
}

// The global variable "global.X" is renamed in its own part wherever it is
// written, typed or holding a scope; the country variable X stays.
TEST(RenameReferenceRulesTest, AGlobalVariableIsRenamedInEverySpelling) {
  // The old name carries the prefix but the new one does not: the request turns "global.X" into
  // "Y", and the expected text is "global.Y". The edit therefore covers only the part after the
  // dot and leaves "global." and "var:" in place; replacing the whole spelling would turn a global
  // variable into a country one. The opposite direction is held by the rows of the big table that
  // rename plain X and expect "var:global.X" to stay.
  const Case cases[] = {
      {"set and typed", C::Variables,
       "set_variable = { global.X = 1 }\nset_variable = { X = 2 }\nadd_to_variable = { other = var:global.X }\n"
       "set_variable = { var:global.X = 3 }\ncheck_variable = { x > var:global.X }\n"
       "set_variable = { var = var:global.X value = 1 }",
       "set_variable = { global.Y = 1 }\nset_variable = { X = 2 }\nadd_to_variable = { other = var:global.Y }\n"
       "set_variable = { var:global.Y = 3 }\ncheck_variable = { x > var:global.Y }\n"
       "set_variable = { var = var:global.Y value = 1 }"},
      {"holding a scope", C::Variables, "has_variable = global.X.a\nhas_variable = X.a",
       "has_variable = global.Y.a\nhas_variable = X.a"},
  };
  // No path is passed, since these rows are decided by the spelling of the variable alone.
  for (const Case& c : cases) EXPECT_EQ(renamed(c.category, "global.X", "Y", c.before), c.after) << c.what;
}

// Positions follow the protocol: UTF-16 columns, every kind of line end,
// and a byte-order mark counted as one character of line 0.
TEST(RenameReferenceRulesTest, EditsLandOnTheNameWhateverTheText) {
  // The first row splits its literal after the mark because a hex escape takes in every hex digit
  // that follows, and the a and d of "add_ideas" are such digits; before X no split is needed. The
  // mark is three bytes but one column, so in that row X stands at column 13 and offset 15. In the
  // second row it shifts only the first line: the X on the next line is at column 0. The last row
  // has a stray closing brace before the name and an unclosed block after it, and the name must
  // still be found.
  const Case cases[] = {
      {"byte-order mark", C::Ideas, "\xEF\xBB\xBF" "add_ideas = X", "\xEF\xBB\xBF" "add_ideas = Y"},
      {"mark and key", C::ScriptedEffects, "\xEF\xBB\xBFX = { }\nX = 1", "\xEF\xBB\xBFY = { }\nY = 1"},
      {"wide characters before", C::Characters, "\"\xF0\x9F\x98\x80\xC3\xA9\" = { recruit_character = X }",
       "\"\xF0\x9F\x98\x80\xC3\xA9\" = { recruit_character = Y }"},
      {"carriage return line feed", C::Characters, "a = 1\r\nrecruit_character = X\r\n", "a = 1\r\nrecruit_character = Y\r\n"},
      {"lone carriage return", C::Characters, "a = 1\rb = 2\rrecruit_character = X\r", "a = 1\rb = 2\rrecruit_character = Y\r"},
      {"syntax error", C::Characters, "a = { }\n}\nrecruit_character = X\nb = {", "a = { }\n}\nrecruit_character = Y\nb = {"},
  };
  // The whole text is compared, so a line end or a mark that was altered on the way fails the row
  // just like a misplaced name.
  for (const Case& c : cases) EXPECT_EQ(renamed(c.category, "X", "Y", c.before), c.after) << c.what;
}

// The new name takes the form of each site; a name that cannot stand in
// that form marks the text unwritable.
TEST(RenameReferenceRulesTest, NewNameTakesTheFormOfEachSite) {
  // The after text has a meaning only where unwritable is false. The rows with an unwritable name
  // leave it empty, and the loop does not compare it.
  struct NameCase {
    const char* new_name;
    const char* after;
    bool unwritable;
  };
  // One bare site and one quoted site, so each name is tried in both forms at once. It is enough
  // that one site cannot take the name for the whole text to be marked: "two words" would fit
  // between the quotes but not after "add_ideas =".
  const std::string text = "add_ideas = X\nhas_idea = \"X\"\n";
  const NameCase cases[] = {
      {"X", "add_ideas = X\nhas_idea = \"X\"\n", false},  // the same name still gives its edits
      {"Y.z-1", "add_ideas = Y.z-1\nhas_idea = \"Y.z-1\"\n", false},
      {"", "", true},
      {"two words", "", true},
      {"a\"b", "", true},
      {"a{", "", true},
      {"a}", "", true},
      {"a=b", "", true},
      {"a#b", "", true},
      {"a\nb", "", true},
      {"tab\there", "", true},
  };
  for (const NameCase& c : cases) {
    const RenameRequest request{C::Ideas, "X", c.new_name};
    const TextRenameEdits found = rename_edits_in_text(request, {}, text, nullptr);
    EXPECT_EQ(found.unwritable, c.unwritable) << c.new_name;
    // Both sites are reported even when the name cannot be written, and also when the new name
    // equals the old. The flag stands beside the edits and does not replace them, so a caller has
    // to look at unwritable before applying anything; a list that is not empty does not mean the
    // rename can go ahead.
    EXPECT_EQ(found.edits.size(), 2u) << c.new_name;
    // Edits are applied only for names that can be written; for the others the test demands
    // nothing of the replacement text.
    if (!c.unwritable) EXPECT_EQ(apply(text, found.edits), c.after) << c.new_name;
  }
  // Only quoted sites: blanks are fine, quotes and line breaks are not.
  for (const auto& [name, unwritable] : {std::pair{"two words", false}, {"a\"b", true}, {"a\nb", true}}) {
    const RenameRequest request{C::Ideas, "X", name};
    // The same "two words" that is refused above passes here, as the only site is quoted and keeps
    // the blank inside its quotes. The answer thus depends on the sites found in the text, and a
    // check of the new name alone could not give it. A quote character would end the string early,
    // so it is refused in this form too.
    EXPECT_EQ(rename_edits_in_text(request, {}, "has_idea = \"X\"", nullptr).unwritable, unwritable) << name;
  }
  // The category decides what counts as a site: "add_ideas" names an idea, so renaming an ability
  // of the same name finds nothing and the text comes back unchanged.
  EXPECT_EQ(renamed(C::LeaderAbilities, "X", "Y", "add_ideas = X"), "add_ideas = X");
}

// A statement whose key and value both name the old name gets two edits;
// the same place is never edited twice.
TEST(RenameReferenceRulesTest, EditsAreSortedAndNeverOverlap) {
  // Both lines use a word that the rules themselves look for as the name to be renamed. On the
  // first, the key is a site as a trigger's key and the value is one because it follows
  // "seller_trigger". On the second, the inner "set_variable" is a variable's name in the short
  // form, while the outer one is the operation and no site.
  const std::string text = "seller_trigger = seller_trigger\nset_variable = { set_variable = 1 }\n";
  for (C category : {C::ScriptedTriggers, C::Variables}) {
    // Each category gets the word that is special to its own rules, so that the key which opens a
    // rule and the name being renamed are spelled alike.
    const RenameRequest request{category, category == C::Variables ? "set_variable" : "seller_trigger", "Z"};
    const auto edits = rename_edits_in_text(request, {}, text, nullptr).edits;
    for (std::size_t i = 1; i < edits.size(); ++i) {
      const Position& end = edits[i - 1].range.end;
      const Position& start = edits[i].range.start;
      // Comparing neighbours is enough: if each edit starts no earlier than the previous one ends,
      // the whole list is in order. The line is compared first because columns start again on each
      // line. Equality is allowed, since the end is exclusive and two edits may touch. For the
      // trigger the edits on the first line are 0 to 14 and 17 to 31, and 17 is past 14; the same
      // place reported twice would give a start of 0 against an end of 14 and fail. This is the
      // order that apply() depends on.
      EXPECT_TRUE(start.line > end.line || (start.line == end.line && start.character >= end.character));
    }
  }
  // Checks the result as well as the order: both names on the first line are replaced although the
  // text shrinks by 13 characters with each edit, and the second line, which does not hold this
  // name, stays as it was.
  EXPECT_EQ(renamed(C::ScriptedTriggers, "seller_trigger", "Z", text),
            "Z = Z\nset_variable = { set_variable = 1 }\n");
}

}  // namespace
}  // namespace qmk
