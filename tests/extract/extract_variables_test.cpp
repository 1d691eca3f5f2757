#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/variable_reference.h"
#include "extract/variable_site_rule.h"
#include "extract/variables.h"
#include "parser/parser.h"

namespace qmk {
namespace {

std::string where(const LineColRange& r) {
  return std::to_string(r.start_line) + ":" + std::to_string(r.start_col) + "-" + std::to_string(r.end_line) + ":" +
         std::to_string(r.end_col);
}

std::string role_of(const VariableRecord& r) {
  switch (r.role) {
    case VariableRole::Operation: return " operation";
    case VariableRole::Name: return " name";
    case VariableRole::Read: return " read";
  }
  return "";
}

// "name@range" per occurrence and what `extra` adds: names sorted, each
// name's occurrences in order.
template <class R, class F>
std::vector<std::string> describe(const OccurrenceOutput<R>& out, F&& extra) {
  std::vector<std::string> names;
  for (const auto& [name, list] : out) names.push_back(name);
  std::sort(names.begin(), names.end());
  std::vector<std::string> got;
  for (const std::string& name : names) {
    for (const R& r : out.at(name)) got.push_back(name + "@" + where(r.range) + extra(r));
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
  extract_variables_and_event_targets(file, "/f.txt", variables, targets);
  return {describe(variables, role_of), describe(targets, [](const EventTargetRecord& r) {
            EXPECT_EQ(r.scope, Scope::Unknown);
            return r.is_global ? " global" : "";
          })};
}

// Every site of the rule is an occurrence at the site's range (of a scoped
// spelling, its own part); the name items the variables check counts are
// those of the listed operations, matched exactly: their scalar values,
// their name keys' values, else the key of the one item of their block.
TEST(ExtractVariables, Occurrences) {
  struct Row {
    std::string_view source;
    std::vector<std::string> variables;
  };
  const Row rows[] = {
      {"set_variable = { var = my_var value = 1 }", {"my_var@0:23-0:29 operation"}},
      {"set_variable = { my_var = 1 }", {"my_var@0:17-0:23 operation"}},    // short form: the key
      {"check_variable = { my_var > 5 }", {"my_var@0:19-0:25 operation"}},  // short form, comparison
      // A short form beside a tooltip or a comment names it, uncounted.
      {"set_variable = { my_var = 1 tooltip = x }", {"my_var@0:17-0:23 name"}},
      {"set_variable = { # comment\n x = 1 }", {"x@1:1-1:2 name"}},
      {"set_variable = {\n\tqv = 3 # note\n}", {"qv@1:1-1:3 name"}},
      {"set_variable = { var = a var = b }", {"a@0:23-0:24 operation", "b@0:31-0:32 operation"}},
      {"set_variable = { var = \"q\" value = 2 }", {"q@0:23-0:26 operation"}},
      {"set_variable = { var = \"ROOT.qv\" value = 2 }", {"qv@0:29-0:31 operation"}},
      {"set_temp_variable = { temp_var = t } add_to_variable = { variable = v } clamp_variable = { name = n }",
       {"n@0:98-0:99 operation", "t@0:33-0:34 operation", "v@0:68-0:69 operation"}},
      {"set_variable = { { x = 1 } }", {}},  // the one item is no statement
      {"has_variable = my_var", {"my_var@0:15-0:21 operation"}},
      {"has_variable = \"my_var\" has_variable = 5 clear_variable = yes", {"my_var@0:15-0:23 name"}},
      // An operation the check does not list, or in another letter case.
      {"Set_Variable = { var = x has_variable = y }", {"x@0:23-0:24 name", "y@0:40-0:41 operation"}},
      {"is_in_array = { array = my_list value = 2 }", {"my_list@0:24-0:31 name"}},
      {"set_variable = { var = a inner = { has_variable = b } }", {"a@0:23-0:24 operation", "b@0:50-0:51 name"}},
      {"has_variable = a\nhas_variable = a", {"a@0:15-0:16 operation", "a@1:15-1:16 operation"}},
      // Scoped spellings are listed under the variable's name, at its part; a global one is a name of its own.
      // A part spelled as a tag is recorded as the read of a scope holder: the index tells a tag that exists apart.
      {"has_variable = global.counter", {"global.counter@0:22-0:29 operation"}},
      {"set_variable = { ROOT.a = 1 } has_variable = GER.a has_variable = a@GER",
       {"GER@0:45-0:48 read", "a@0:22-0:23 operation", "a@0:49-0:50 operation", "a@0:66-0:67 operation"}},
      // A name spelled as a tag is recorded as any other.
      {"set_variable = { GDP = 1 } has_variable = GDP set_variable = { var = XP1 value = 3 }",
       {"GDP@0:17-0:20 operation", "GDP@0:42-0:45 operation", "XP1@0:69-0:72 operation"}},
      // "var:" is no part of the name; a "var:x" elsewhere names x, uncounted.
      {"has_variable = var:my_x clear_variable = var:my_x", {"my_x@0:19-0:23 operation", "my_x@0:45-0:49 operation"}},
      {"set_variable = { var:global.x = 3 } set_variable = { var = var:global.x value = 1 }",
       {"global.x@0:28-0:29 operation", "global.x@0:70-0:71 operation"}},
      {"check_variable = { x > var:y }", {"x@0:19-0:20 operation", "y@0:27-0:28 name"}},
      // A part that holds the scope of a later one is read.
      {"add_to_variable = { my_target.support_points = 1 } has_variable = my_event.1.qv",
       {"my_event@0:66-0:74 read", "my_target@0:20-0:29 read", "qv@0:77-0:79 operation",
        "support_points@0:30-0:44 operation"}},
      {"if = { limit = { has_variable = a } }", {"a@0:32-0:33 operation"}},
      {"set_variable_to_random = { var = r } subtract_from_temp_variable = { s = 1 }"
       " set_temp_variable_to_random = u",
       {"r@0:33-0:34 operation", "s@0:69-0:70 operation", "u@0:107-0:108 operation"}},
      // Adding to an array creates it.
      {"add_to_array = { array = list value = 1 } add_to_temp_array = { picked = THIS }",
       {"list@0:25-0:29 operation", "picked@0:64-0:70 operation"}},
      // Values the game reads as variables, and the texts of quoted strings.
      {"set_variable = { x = y }", {"x@0:17-0:18 operation", "y@0:21-0:22 read"}},
      {"add_political_power = ROOT.my_v cost = my_cost tag = SWI.my_s",
       {"SWI@0:53-0:56 read", "my_cost@0:39-0:46 read", "my_s@0:57-0:61 read", "my_v@0:27-0:31 read"}},
      {"text = \"[?my_t] of [my_s.GetName]\" # [?gone]", {"my_s@0:20-0:24 read", "my_t@0:10-0:14 read"}},
      // A sign is no part of the name.
      {"modifier = { add = -num_armies }", {"num_armies@0:20-0:30 read"}},
      {"add_to_variable = { my_v = -my_v }", {"my_v@0:20-0:24 operation", "my_v@0:28-0:32 read"}},
  };
  for (const Row& row : rows) {
    const Found found = extract(row.source);
    EXPECT_EQ(found.variables, row.variables) << row.source;
    EXPECT_TRUE(found.targets.empty()) << row.source;
  }
}

TEST(ExtractVariables, EveryVariableKeyIsCounted) {
  for (std::string_view key : VARIABLE_KEYS) {
    const Found found = extract(std::string(key) + " = v");
    EXPECT_EQ(found.variables, std::vector<std::string>{"v@0:" + std::to_string(key.size() + 3) + "-0:" +
                                                        std::to_string(key.size() + 4) + " operation"})
        << key;
  }
}

TEST(ExtractVariables, EventTargets) {
  struct Row {
    std::string_view source;
    std::vector<std::string> targets;
    std::vector<std::string> variables;
  };
  const Row rows[] = {
      {"save_global_event_target_as = my_target", {"my_target@0:30-0:39 global"}, {}},
      {"save_event_target_as = \"my_target\"", {"my_target@0:23-0:34"}, {}},
      {"immediate = { save_event_target_as = t }\nsave_global_event_target_as = t",
       {"t@0:37-0:38", "t@1:30-1:31 global"},
       {}},
      {"save_event_target_as = { t } save_event_target_as = 5 Save_Event_Target_As = t", {}, {}},
      // The value holds no target; the variable set there is no counted one.
      {"save_event_target_as = { set_variable = { var = x } }", {}, {"x@0:48-0:49 name"}},
  };
  for (const Row& row : rows) {
    const Found found = extract(row.source);
    EXPECT_EQ(found.targets, row.targets) << row.source;
    EXPECT_EQ(found.variables, row.variables) << row.source;
  }
}

// The reads of a localisation or interface text, at byte columns of lines
// counted by line feeds: a text only reads. A row marked as a script too
// gives the same reads through a script's site rule.
TEST(ExtractVariables, TextSites) {
  struct Row {
    std::string_view text;
    bool localisation;
    std::vector<std::string> variables;
    bool script_too = false;
  };
  const Row rows[] = {
      {"l_english:\n k:0 \"[?a|0] [b.GetName] [?b.c]\" # [?gone]\n",
       true,
       {"a@1:8-1:9 read", "b@1:14-1:15 read", "b@1:27-1:28 read", "c@1:29-1:30 read"}},
      {"# [?gone]\n h:0 \"x # [?kept]\"", true, {"kept@1:12-1:16 read"}},
      // Columns count bytes, after a text in another script too.
      {"l_english:\n k:0 \"\xC3\xA9t\xC3\xA9 [?a]\"", true, {"a@1:14-1:15 read"}},
      // A lone carriage return ends a line as an editor shows it; the line
      // counts on from the last line feed.
      {"l_english:\r k:0 \"[?a]\"\n", true, {"a@0:19-0:20 read"}},
      // No part with a blank, a "(" or a "?" is a variable; a spelling of a tag is read, for the index to decide.
      {"l_english:\n k:0 \"[?GER.monroe 0.GetNameWithFlag] [(Character?.GetName:'x')] [?a b.c]\"\n", true,
       {"GER@1:8-1:11 read", "c@1:71-1:72 read"}},
      {"guiTypes = {\n\ttext = \"[?a|0] [my_s.GetName]\" # [?gone]\n}\n",
       false,
       {"a@1:11-1:12 read", "my_s@1:17-1:21 read"},
       true},
      // A string that goes on over lines is text on each of them, a "#" in
      // it too; after its closing quote the line is script again.
      {"guiTypes = {\n\ttext = \"first [?a]\nsecond [?b]\"\n}\n", false, {"a@1:17-1:18 read", "b@2:9-2:10 read"}, true},
      {"t = \"one [?a]\n two # [?b]\n three [?c]\" # [?gone]\n",
       false,
       {"a@0:11-0:12 read", "b@1:9-1:10 read", "c@2:9-2:10 read"},
       true},
      // A quote in the comment after the close opens no string.
      {"t = \"one\ntwo [?a]\" u = [?b] # [?gone] \"\nw = 1 # \"[?gone]\n",
       false,
       {"a@1:6-1:7 read", "b@1:16-1:17 read"},
       true},
      // An escaped quote does not close the string.
      {"t = \"one \\\" [?a]\ntwo # \\\" [?b]\" [?c] # [?gone]\n",
       false,
       {"a@0:14-0:15 read", "b@1:11-1:12 read", "c@1:17-1:18 read"},
       true},
      {"t = \"one [?a]\r\n two # [?b]\" # [?gone]\r\nu = \"[?c]\"\r\n",
       false,
       {"a@0:11-0:12 read", "b@1:9-1:10 read", "c@2:7-2:8 read"},
       true},
      {"t = \"one\r # [?a]\" # [?gone]", false, {"a@0:14-0:15 read"}, true},
      // A string never closed is text to its line's end alone.
      {"t = \"one [?a]\nu = 1 # [?gone]\n", false, {"a@0:11-0:12 read"}, true},
      // An entry's value over lines is text up to its closing quote, a "#"
      // and a quote after a backslash in it too.
      {"l_english:\n k:0 \"first [?a]\n second # [?b]\" # [?gone]\n k2:0 \"[?c]\"\n",
       true,
       {"a@1:14-1:15 read", "b@2:12-2:13 read", "c@3:9-3:10 read"}},
      {"l_english:\n k:0 \"one \\\"\n two # \\\" [?a]\" # [?gone]\n", true, {"a@2:12-2:13 read"}},
      // A quote outside an entry opens no value.
      {"l_english:\n some \"text\n # [?gone]\n k:0 \"[?a]\"\n", true, {"a@3:8-3:9 read"}},
  };
  for (const Row& row : rows) {
    VariableOutput variables;
    extract_text_variables(row.text, row.localisation, "/t", variables);
    EXPECT_EQ(describe(variables, role_of), row.variables) << row.text;
    if (row.script_too) EXPECT_EQ(extract(row.text).variables, row.variables) << row.text;
  }
}

// A part of a text that stands as a scope (before a text command, or
// before a later part) is a variable exactly where the same spelling as a
// script value would be one: never a keyword, a state id or a part with a
// character no name holds. A spelling of a tag can be one: the index
// decides by the tags that exist.
TEST(ExtractVariables, ATextsScopeIsAVariableWhereTheSameValueIsOne) {
  struct Row {
    std::string_view spelling;
    bool variable;
  };
  const Row rows[] = {
      {"my_s", true},  {"s_2", true},   {"$who$", true}, {"GER", true},   {"SWE", true},     {"D01", true},
      {"GDP", true},
      {"ROOT", false}, {"Root", false}, {"FROM", false}, {"PREV", false}, {"THIS", false},   {"146", false},
      {"0", false},    {"global", false}, {"(Character", false}, {"a b", false}, {"x'y", false},
  };
  auto parts_of = [](const std::string& line) {
    std::vector<std::string> out;
    for (const TextVariablePart& part : text_variable_parts(line, false))
      out.push_back(std::string(line.substr(part.start, part.end - part.start)));
    return out;
  };
  for (const Row& row : rows) {
    const std::string s(row.spelling);
    const std::vector<std::string> scope = row.variable ? std::vector<std::string>{s} : std::vector<std::string>{};
    EXPECT_EQ(value_names_variable(s), row.variable) << s;
    EXPECT_EQ(parts_of("\"[?" + s + ".GetName]\""), scope) << s;
    EXPECT_EQ(parts_of("\"[" + s + ".GetName]\""), scope) << s;
    EXPECT_EQ(parts_of("\"[?ROOT." + s + ".GetNameDef]\""), scope) << s;
    std::vector<std::string> with_read = scope;
    with_read.push_back("v");
    EXPECT_EQ(parts_of("\"[?" + s + ".v]\""), with_read) << s;
  }
}

TEST(ExtractVariables, OccurrencesAccumulateAcrossFiles) {
  VariableOutput variables;
  EventTargetOutput targets;
  const ParsedFile a = parse_script("has_variable = x");
  const ParsedFile b = parse_script("\nset_variable = { x = 1 }");
  extract_variables_and_event_targets(a, "/a.txt", variables, targets);
  extract_variables_and_event_targets(b, "/b.txt", variables, targets);
  extract_text_variables("l_english:\n k:0 \"[?x]\"\n", true, "/c.yml", variables);
  ASSERT_EQ(variables.at("x").size(), 3u);
  EXPECT_EQ(variables.at("x")[0].file.view(), "/a.txt");
  EXPECT_EQ(variables.at("x")[1].file.view(), "/b.txt");
  EXPECT_EQ(variables.at("x")[1].range, (LineColRange{1, 17, 1, 18}));
  EXPECT_EQ(variables.at("x")[2].file.view(), "/c.yml");
  EXPECT_EQ(variables.at("x")[2].range, (LineColRange{1, 8, 1, 9}));
}

}  // namespace
}  // namespace qmk
