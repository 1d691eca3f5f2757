#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "extract/variables.h"
#include "parser/parser.h"

namespace qmk {
namespace {

std::string where(const LineColRange& r) {
  return std::to_string(r.start_line) + ":" + std::to_string(r.start_col) + "-" + std::to_string(r.end_line) + ":" +
         std::to_string(r.end_col);
}

// "name@range" per occurrence, and " as <spelling>" when the record's
// spelling is not the name it is listed under: names sorted, each name's
// occurrences in order.
template <class R, class F>
std::vector<std::string> describe(const OccurrenceOutput<R>& out, F&& extra) {
  std::vector<std::string> names;
  for (const auto& [name, list] : out) names.push_back(name);
  std::sort(names.begin(), names.end());
  std::vector<std::string> got;
  for (const std::string& name : names) {
    for (const R& r : out.at(name))
      got.push_back(name + "@" + where(r.range) + (r.name == name ? "" : " as " + r.name) + extra(r));
  }
  return got;
}

struct Found {
  std::vector<std::string> variables, targets;
};

Found extract(std::string_view source) {
  const ParsedFile file = parse_script(source);
  VariableOutput variables;
  EventTargetOutput targets;
  extract_variables_and_event_targets(items_of(file.items), file.text_view(), "/f.txt", variables, targets);
  return {describe(variables, [](const DefinitionRecord&) { return ""; }),
          describe(targets, [](const EventTargetRecord& r) {
            EXPECT_EQ(r.scope, Scope::Unknown);
            return r.is_global ? " global" : "";
          })};
}

TEST(ExtractVariables, Occurrences) {
  struct Row {
    std::string_view source;
    std::vector<std::string> variables;
  };
  const Row rows[] = {
      {"set_variable = { var = my_var value = 1 }", {"my_var@0:23-0:29"}},
      {"set_variable = { my_var = 1 }", {"my_var@0:17-0:23"}},     // short form: the key
      {"check_variable = { my_var > 5 }", {"my_var@0:19-0:25"}},   // short form, comparison
      {"set_variable = { my_var = 1 tooltip = x }", {}},
      {"set_variable = { var = a var = b }", {"a@0:23-0:24", "b@0:31-0:32"}},
      {"set_variable = { var = \"q\" value = 2 }", {"q@0:23-0:26"}},
      {"set_temp_variable = { temp_var = t } add_to_variable = { variable = v } clamp_variable = { name = n }",
       {"n@0:98-0:99", "t@0:33-0:34", "v@0:68-0:69"}},
      {"set_variable = { # comment\n x = 1 }", {}},  // two items
      {"set_variable = { { x = 1 } }", {}},          // the one item is no statement
      {"has_variable = my_var", {"my_var@0:15-0:21"}},
      {"has_variable = \"my_var\" has_variable = 5 clear_variable = yes has_variable = tag { x = 1 }", {}},
      {"Set_Variable = { var = x has_variable = y }", {"y@0:40-0:41"}},
      {"set_variable = { var = a inner = { has_variable = b } }", {"a@0:23-0:24"}},
      {"has_variable = a\nhas_variable = a", {"a@0:15-0:16", "a@1:15-1:16"}},
      // Scoped spellings are listed under the variable's name; a global one is a name of its own.
      {"has_variable = global.counter", {"global.counter@0:15-0:29"}},
      {"set_variable = { ROOT.a = 1 } has_variable = GER.a has_variable = a@GER",
       {"a@0:17-0:23 as ROOT.a", "a@0:45-0:50 as GER.a", "a@0:66-0:71 as a@GER"}},
      // "var:" is no part of the name; a scope chain before the variable is none either.
      {"has_variable = var:my_x clear_variable = var:my_x", {"my_x@0:15-0:23 as var:my_x", "my_x@0:41-0:49 as var:my_x"}},
      {"set_variable = { var:global.x = 3 } set_variable = { var = var:global.x value = 1 }",
       {"global.x@0:17-0:29 as var:global.x", "global.x@0:59-0:71 as var:global.x"}},
      {"add_to_variable = { my_target.support_points = 1 } has_variable = my_event.1.qv",
       {"qv@0:66-0:79 as my_event.1.qv", "support_points@0:20-0:44 as my_target.support_points"}},
      {"if = { limit = { has_variable = a } } { has_variable = b } e = tag { has_variable = c }",
       {"a@0:32-0:33", "b@0:55-0:56", "c@0:84-0:85"}},
      {"set_variable_to_random = { var = r } subtract_from_temp_variable = { s = 1 }"
       " set_temp_variable_to_random = u",
       {"r@0:33-0:34", "s@0:69-0:70", "u@0:107-0:108"}},
      // Adding to an array creates it.
      {"add_to_array = { array = list value = 1 } add_to_temp_array = { picked = THIS }",
       {"list@0:25-0:29", "picked@0:64-0:70"}},
  };
  for (const Row& row : rows) {
    const Found found = extract(row.source);
    EXPECT_EQ(found.variables, row.variables) << row.source;
    EXPECT_TRUE(found.targets.empty()) << row.source;
  }
}

TEST(ExtractVariables, EveryVariableKeyIsRead) {
  for (std::string_view key : VARIABLE_KEYS) {
    const Found found = extract(std::string(key) + " = v");
    EXPECT_EQ(found.variables.size(), 1u) << key;
  }
}

TEST(ExtractVariables, EventTargets) {
  struct Row {
    std::string_view source;
    std::vector<std::string> targets;
  };
  const Row rows[] = {
      {"save_global_event_target_as = my_target", {"my_target@0:30-0:39 global"}},
      {"save_event_target_as = \"my_target\"", {"my_target@0:23-0:34"}},
      {"immediate = { save_event_target_as = t }\nsave_global_event_target_as = t", {"t@0:37-0:38", "t@1:30-1:31 global"}},
      {"save_event_target_as = { t } save_event_target_as = 5 Save_Event_Target_As = t", {}},
      {"save_event_target_as = { set_variable = { var = x } }", {}},  // the value is not walked
  };
  for (const Row& row : rows) {
    const Found found = extract(row.source);
    EXPECT_EQ(found.targets, row.targets) << row.source;
    EXPECT_TRUE(found.variables.empty()) << row.source;
  }
}

TEST(ExtractVariables, OccurrencesAccumulateAcrossFiles) {
  VariableOutput variables;
  EventTargetOutput targets;
  const ParsedFile a = parse_script("has_variable = x");
  const ParsedFile b = parse_script("\nset_variable = { x = 1 }");
  extract_variables_and_event_targets(items_of(a.items), a.text_view(), "/a.txt", variables, targets);
  extract_variables_and_event_targets(items_of(b.items), b.text_view(), "/b.txt", variables, targets);
  push_variable_reference(variables, "x", "/c.txt", LineColRange{7, 1, 7, 2});
  push_variable_reference(variables, "fresh", "/c.txt", LineColRange{});
  ASSERT_EQ(variables.at("x").size(), 3u);
  EXPECT_EQ(variables.at("x")[0].file.view(), "/a.txt");
  EXPECT_EQ(variables.at("x")[1].file.view(), "/b.txt");
  EXPECT_EQ(variables.at("x")[1].range, (LineColRange{1, 17, 1, 18}));
  EXPECT_EQ(variables.at("x")[2].file.view(), "/c.txt");
  EXPECT_EQ(variables.at("x")[2].range, (LineColRange{7, 1, 7, 2}));
  EXPECT_EQ(variables.at("fresh").size(), 1u);
}

}  // namespace
}  // namespace qmk
