/*
 * Checks the two readings of adjacency data: semicolon-separated table lines, which become a
 * vector of rows in file order, and `adjacency_rule` script blocks, which become records keyed by
 * name. Both `show` overloads turn a record into one line of text so that a table row can list its
 * expected results as strings. The last test checks that the file name decides which of the two
 * outputs is filled.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extract/adjacencies.h"
#include "parser/parser.h"

namespace qmk {
namespace {

// An empty type leaves two spaces before "via", which is why some expected strings below contain a
// double space.
std::string show(const AdjacencyRecord& r) {
  return std::to_string(r.line) + ":" + std::to_string(r.from) + ">" + std::to_string(r.to) + " " +
         r.adjacency_type + " via " + std::to_string(r.through) + " rule " + r.rule;
}

TEST(AdjacencyTable, Rows) {
  struct Row {
    std::string_view text;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {"3386;3417;sea;6999;-1;-1;-1;-1;GIBRALTAR;Gibraltar strait",
       {"0:3386>3417 sea via 6999 rule GIBRALTAR"}},
      {"1;2;;-1;-1;-1;-1;-1;", {"0:1>2  via -1 rule "}},
      {"1;2;;x;-1;-1;-1;-1;", {"0:1>2  via -1 rule "}},
      {"1;2;;+7;-1;-1;-1;-1;", {"0:1>2  via 7 rule "}},
      {"1;2;;2147483648;-1;-1;-1;-1;", {"0:1>2  via -1 rule "}},
      {"1;10;20;30;land;false;plains;1", {}},                  // eight columns: a definitions row
      {"1;10;20;30;land;false;plains;1;x", {"0:1>10 20 via 30 rule x"}},
      {"From;To;Type;Through;a;b;c;d;rule;Comment", {}},
      {"-1;-1;;-1;-1;-1;-1;-1;", {}},
      {"  # 1;2;sea;3;-1;-1;-1;-1;;old", {}},
      {"+1;+2;sea;-1;;;;;", {"0:1>2 sea via -1 rule "}},
      {"1 ;2;sea;-1;;;;;", {}},                                  // columns are not trimmed
      {"\u00a0 1;2;sea;-1;;;;;R\u3000", {"0:1>2 sea via -1 rule R"}},  // the line is
      {"x\r\n\r\n5;6;lake;-1;;;;;;\r\n7;8;sea;-1;;;;;R\r\n", {"2:5>6 lake via -1 rule ", "3:7>8 sea via -1 rule R"}},
  };
  const SharedStr file("map/adjacencies.csv");
  for (const Row& row : rows) {
    std::vector<AdjacencyRecord> out;
    read_adjacency_table(row.text, file, out);
    std::vector<std::string> got;
    for (const auto& r : out) got.push_back(show(r));
    EXPECT_EQ(got, row.expected) << row.text;
  }
}

std::string show(const AdjacencyRuleRecord& r) {
  // The brackets are written even for an empty province list, while the icon appears only when it
  // was set, so "A []" means that neither was read.
  std::string s = r.name + " [";
  for (std::size_t i = 0; i < r.required_provinces.size(); ++i) {
    s += (i ? " " : "") + std::to_string(r.required_provinces[i]);
  }
  s += "]";
  if (r.icon) s += " icon " + std::to_string(*r.icon);
  return s;
}

TEST(AdjacencyRules, Blocks) {
  struct Row {
    std::string_view text;
    std::vector<std::string> expected;  // sorted
  };
  // Province numbers are truncated and clamped to the unsigned range: `4135 -3 5.9 abc` gives
  // 4135, 0 and 5, the word being skipped. Repeated province lists append, but a repeated name or
  // icon replaces the earlier one only if its value is readable, so `icon = x` leaves 4294967295
  // in place. A block without a name gives no record.
  const Row rows[] = {
      {"adjacency_rule = { name = GIBRALTAR required_provinces = { 4135 11806 } icon = 4135 }",
       {"GIBRALTAR [4135 11806] icon 4135"}},
      {"adjacency_rule = { required_provinces = { 4135 } icon = 4135 }", {}},
      {"adjacency_rule = { name = A icon = 1 }\nadjacency_rule = { name = A icon = 2 }", {"A [] icon 2"}},
      {"adjacency_rule = { name = A required_provinces = { 4135 -3 5.9 abc } }", {"A [4135 0 5]"}},
      {"adjacency_rule = { name = A required_provinces = { 1 } required_provinces = { 2 } }", {"A [1 2]"}},
      {"Adjacency_Rule = { NAME = \"Q R\" ICON = 1e12 icon = x }", {"Q R [] icon 4294967295"}},
      {"adjacency_rule = { name = A name = B name = 3 }", {"B []"}},
      {"adjacency_rule = tag { name = A }", {}},
      {"adjacency_rule = { name = A required_provinces = tag { 1 } }", {"A []"}},
      {"other = { name = A }\nadjacency_rule = { name = B", {"B []"}},  // unclosed block still read
  };
  for (const Row& row : rows) {
    const ParsedFile parsed = parse_script(row.text);
    ExtractorOutput<AdjacencyRuleRecord> out;
    extract_adjacency_rules(items_of(parsed.items), parsed.text_view(), "map/adjacency_rules.txt", out);
    std::vector<std::string> got;
    for (const auto& [name, r] : out) {
      EXPECT_EQ(name, r.name);
      EXPECT_EQ(r.file, "map/adjacency_rules.txt");
      got.push_back(show(r));
    }
    // Expected lists are written in sorted order, so the rendered records are sorted before the
    // comparison.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, row.expected) << row.text;
  }
}

TEST(AdjacencyRules, RangeIsTheOpeningKey) {
  const ParsedFile parsed = parse_script("\n  adjacency_rule = {\n name = A }");
  ExtractorOutput<AdjacencyRuleRecord> out;
  extract_adjacency_rules(items_of(parsed.items), parsed.text_view(), "r.txt", out);
  ASSERT_TRUE(out.contains("A"));
  EXPECT_EQ(out.at("A").range, (LineColRange{1, 2, 1, 16}));
}

TEST(AdjacencyFiles, FileNamePicksTheReading) {
  struct Row {
    std::string_view name, text;
    std::size_t rules, rows;
  };
  // The rules file name is matched in any case, but the `.csv` ending is matched exactly, so
  // `adjacencies.CSV` fills neither output. Other names ending in `.csv` are read as tables as
  // well.
  const Row rows[] = {
      {"adjacency_rules.txt", "adjacency_rule = { name = A }", 1, 0},
      {"Adjacency_Rules.txt", "adjacency_rule = { name = A }", 1, 0},
      {"adjacencies.csv", "1;2;sea;-1;;;;;", 0, 1},
      {"other.csv", "1;2;sea;-1;;;;;", 0, 1},
      {"adjacencies.CSV", "1;2;sea;-1;;;;;", 0, 0},
      {"adjacencies.txt", "1;2;sea;-1;;;;;", 0, 0},
  };
  for (const Row& row : rows) {
    ExtractorOutput<AdjacencyRuleRecord> rules;
    std::vector<AdjacencyRecord> table;
    extract_adjacency_file(row.name, row.text, "map/x", rules, table);
    EXPECT_EQ(rules.size(), row.rules) << row.name;
    EXPECT_EQ(table.size(), row.rows) << row.name;
  }
}

}  // namespace
}  // namespace qmk
