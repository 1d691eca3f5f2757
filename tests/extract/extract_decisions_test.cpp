/*
 * Checks how decisions are found inside their categories and how category files are read and
 * recognised. For decisions, a source is parsed, passed to extract_decisions() and reduced to
 * sorted "category/decision" strings. Category files take another route:
 * is_decision_category_file() tells them apart by relative path, and extract_decision_categories()
 * returns the names they declare.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "extract/decisions.h"
#include "parser/parser.h"

namespace qmk {
namespace {

// "category/decision" per record, sorted.
std::vector<std::string> decisions_of(std::string_view source) {
  const ParsedFile file = parse_script(source);
  ExtractorOutput<DecisionRecord> out;
  extract_decisions(items_of(file.items), file.text_view(), "/mod/common/decisions/d.txt", out);
  std::vector<std::string> got;
  for (const auto& [name, r] : out) {
    EXPECT_EQ(name, r.name);
    got.push_back(r.category + "/" + r.name);
  }
  // Sorted so that the expected lists do not depend on the iteration order of the output; capitals
  // sort first, hence cat/DEC before cat/dec.
  std::sort(got.begin(), got.end());
  return got;
}

TEST(ExtractDecisions, CategoriesAndDecisions) {
  struct Row {
    const char* name;
    std::string_view source;
    std::vector<std::string> expected;
  };
  // A decision is a key with a plain block directly inside a category that is itself a plain
  // block. Property keys are matched without regard to case, so "Allowed" is skipped, yet decision
  // names keep their case and DEC and dec are two records. Container keys such as idea or
  // Country_Event are walked through and never become the category: "idea = { FOCUS = { cat = {
  // dec = { } } } }" gives cat/dec.
  const Row rows[] = {
      {"one decision", "political_actions = { my_decision = { available = { } } }", {"political_actions/my_decision"}},
      {"category properties and non-block values are no decisions",
       "cat = { allowed = { } Allowed = { } target_root_trigger = { } CANCEL_IF_NOT_VISIBLE = { } icon = x"
       " priority = 5 MY_Decision = { } }",
       {"cat/MY_Decision"}},
      {"every property key",
       "cat = { allowed = {} visible = {} targets = {} modifier = {} available = {} ai_will_do = {} activation = {}"
       " on_map_area = {} target_array = {} target_trigger = {} cancel_trigger = {} highlight_states = {}"
       " targeted_modifier = {} target_root_trigger = {} cancel_if_not_visible = {} }",
       {}},
      {"nothing below a decision is read", "cat = { dec = { inner = { } days_remove = { } } }", {"cat/dec"}},
      {"an event key at the top level is a container", "Country_Event = { cat = { dec = { } } }", {"cat/dec"}},
      {"containers nest", "idea = { FOCUS = { cat = { dec = { } } } }", {"cat/dec"}},
      {"a top-level bare block is walked", "{ cat = { dec = { } } }", {"cat/dec"}},
      {"a tagged category is no category", "cat = tag { dec = { } }", {}},
      {"a tagged decision is no decision", "cat = { dec = tag { } }", {}},
      {"bare values of a category are passed over", "cat = { { dec = { } } x }", {}},
      {"a later category wins for a name", "a = { dec = { } } b = { dec = { } }", {"b/dec"}},
      {"names differing in case are two", "cat = { dec = { } DEC = { } }", {"cat/DEC", "cat/dec"}},
      {"top-level statements without a block", "cat = yes other = \"x\" # c = { d = { } }", {}},
  };
  for (const Row& row : rows) EXPECT_EQ(decisions_of(row.source), row.expected) << row.name;
}

TEST(ExtractDecisions, RecordHoldsTheRangeOfTheDecisionKey) {
  const ParsedFile file = parse_script("cat = {\n  my_decision = {\n    cost = 5\n  }\n}\n");
  ExtractorOutput<DecisionRecord> out;
  extract_decisions(items_of(file.items), file.text_view(), "/d.txt", out);
  ASSERT_TRUE(out.contains("my_decision"));
  // Just the key is covered, not the block: eleven characters from column 2 end at 13.
  EXPECT_EQ(out.at("my_decision").range, (LineColRange{1, 2, 1, 13}));
  EXPECT_EQ(out.at("my_decision").file.view(), "/d.txt");
}

TEST(ExtractDecisions, CategoryFilesDeclareCategories) {
  struct Row {
    std::string_view source;
    std::vector<std::string> expected;
  };
  // The names come back in file order, unlike the sorted lists above, so "z" stays ahead of
  // "quoted". A repeated category is listed once, and values that are no plain block declare
  // nothing.
  const Row rows[] = {
      {"a = { } b = yes c = rgb { 1 2 3 } a = { icon = x }", {"a"}},
      {"# only a comment\n", {}},
      {"z = { } \"quoted\" = { } y < { }", {"z", "quoted", "y"}},
  };
  for (const Row& row : rows) {
    const ParsedFile file = parse_script(row.source);
    EXPECT_EQ(extract_decision_categories(items_of(file.items), file.text_view()), row.expected) << row.source;
  }
}

// A category's block-valued property read as a decision would be bogus, so
// category files are told apart by their folder.
TEST(ExtractDecisions, CategoryFolderIsToldApart) {
  struct Row {
    std::string_view relative_path;
    bool category;
  };
  // The path has to begin with exactly "common/decisions/categories/" and go on with something
  // after the slash. It is matched with regard to case and from the start, so a leading "mod/" is
  // enough to fail.
  const Row rows[] = {
      {"common/decisions/categories/00_decision_categories.txt", true},
      {"common/decisions/categories/sub/x.txt", true},
      {"common/decisions/00_decisions.txt", false},
      {"common/decisions/categories_old/x.txt", false},
      {"common/decisions/categories", false},
      {"common/decisions/categories/", false},
      {"mod/common/decisions/categories/x.txt", false},
      {"Common/Decisions/Categories/x.txt", false},
  };
  for (const Row& row : rows) EXPECT_EQ(is_decision_category_file(row.relative_path), row.category) << row.relative_path;

  // Here priority holds a block and is not among the property keys tested above. The category
  // reading returns top-level names, so it does not turn up in the result.
  const ParsedFile file = parse_script("my_category = { icon = x priority = { base = 10 } }");
  EXPECT_EQ(extract_decision_categories(items_of(file.items), file.text_view()),
            (std::vector<std::string>{"my_category"}));
}

}  // namespace
}  // namespace qmk
