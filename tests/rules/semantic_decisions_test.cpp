/*
 * Checks which keys count as event calls, then runs the decision rules over small script files.
 * Each table row carries its own path as well as its text, because the rules depend on the folder
 * a file lies in. All rows share one index that knows a single category, my_category, so any other
 * category holding decisions is reported as undeclared. The findings are compared as complete
 * strings of code, zero-based line:column and message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/decisions.h"
#include "rules/semantic_rule_rows.h"
#include "support/index_fixture.h"
#include "support/rule_harness.h"

namespace qmk {
namespace {

TEST(DecisionKeys, EventCallKeysFoldAsciiCase) {
  // Matching is on the whole key, ignoring ASCII case: IDEA counts, while ideas, focu and
  // country_eventx do not. The byte \xc9 must stay a non-match, since it is no ASCII letter. Its
  // literal is split in two because d, e and a are hex digits and would otherwise be read as part
  // of the escape.
  const struct {
    const char* key;
    bool call;
  } cases[] = {
      {"idea", true},           {"IDEA", true},          {"Focus", true},
      {"news_event", true},     {"State_Event", true},   {"country_event", true},
      {"unit_leader_event", true}, {"OPERATIVE_LEADER_EVENT", true},
      {"ideas", false},         {"focu", false},         {"news-event", false},
      {"country_eventx", false}, {"unit_leader_even", false}, {"", false},
      {"\xc9" "dea", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_event_call_key(c.key), c.call) << c.key;
}

using test::IndexFixture;

const std::vector<std::string> kCodes = {"QMK5006", "QMK5007", "QMK5008", "QMK5009"};
constexpr const char* kDecisions = "/mod/common/decisions/my_decisions.txt";

IndexFixture& fixture() {
  static IndexFixture fx = [] {
    IndexFixture f;
    // Written straight into the category set. The lookup keeps case, so My_Category in the
    // UndeclaredCategory row is still reported.
    f.index().decision_categories.insert(SharedStr("my_category"));
    return f;
  }();
  return fx;
}

// An empty expected list is a claim too: none of the codes in kCodes may be reported for that path
// and text.
struct Row {
  const char* name;
  std::string path;
  std::string text;
  std::vector<std::string> expected;
};

class DecisionRules : public testing::TestWithParam<Row> {};

TEST_P(DecisionRules, Findings) {
  const Row& row = GetParam();
  EXPECT_EQ(test::semantic_rows(fixture().index(), row.path, row.text, kCodes), row.expected);
}

// QMK5006 points at the category key, QMK5008 and QMK5009 at the decision key, and QMK5007 at the
// misplaced key itself. In the cost row 50 is reported, while 0, -5 and the variable my_var are
// not. In FlagsClearedBetweenDecisions the cost of d must not combine with the custom_cost_trigger
// of e, or a QMK5009 would appear. The last rows vary the path: Common/Decisions matches in any
// case, but decisions_old, the categories subfolder and backup/common/decisions yield nothing.
const Row kRows[] = {
    {"CategoryOnlyKeyDirectlyInDecision", kDecisions,
     "my_category = {\n d = {\n  picture = GFX_x\n  Picture = GFX_x\n  allowed = { picture = x }\n  complete_effect "
     "= { }\n }\n}",
     {"QMK5007 2:2 'picture' is a category-only key and has no effect inside a decision block."}},
    {"NoEffect", kDecisions, "my_category = {\n d = { icon = x available = { always = yes } }\n}",
     {"QMK5008 1:1 Decision 'd' has no effect of any kind (complete_effect / remove_effect / timeout_effect / "
      "modifier) \xE2\x80\x94 it does nothing when selected."}},
    {"DirectModifierCounts", kDecisions, "my_category = { d = { icon = x modifier = { a = 1 } } }", {}},
    {"NestedModifierDoesNotCount", kDecisions, "my_category = {\n d = { icon = x available = { modifier = { } } }\n}",
     {"QMK5008 1:1 Decision 'd' has no effect of any kind (complete_effect / remove_effect / timeout_effect / "
      "modifier) \xE2\x80\x94 it does nothing when selected."}},
    {"EmptyOrDisplayOnlyDecision", kDecisions, "my_category = {\n a = { }\n b = { day_of_week = 1 }\n}",
     {"QMK5007 2:7 'day_of_week' is a category-only key and has no effect inside a decision block."}},
    {"NestedCompleteEffectCounts", kDecisions,
     "my_category = { d = { icon = x if = { limit = { } complete_effect = { } } } }", {}},
    {"CostWithCustomCostTrigger", kDecisions,
     "my_category = {\n d = { cost = 50 custom_cost_trigger = { } complete_effect = { } }\n e = { cost = 0 "
     "custom_cost_trigger = { } complete_effect = { } }\n f = { cost = -5 custom_cost_trigger = { } complete_effect = "
     "{ } }\n g = { cost = my_var custom_cost_trigger = { } complete_effect = { } }\n}",
     {"QMK5009 1:1 Decision 'd' has a non-zero 'cost' and 'custom_cost_trigger'. A custom cost is display-only "
      "\xE2\x80\x94 nothing is deducted \xE2\x80\x94 so 'cost' may be redundant or misleading; deduct the real "
      "resource inside complete_effect."}},
    {"FlagsClearedBetweenDecisions", kDecisions,
     "my_category = {\n d = { complete_effect = { } cost = 5 }\n e = { custom_cost_trigger = { } icon = x }\n}",
     {"QMK5008 2:1 Decision 'e' has no effect of any kind (complete_effect / remove_effect / timeout_effect / "
      "modifier) \xE2\x80\x94 it does nothing when selected."}},
    {"UndeclaredCategory", kDecisions,
     "other_category = { d = { complete_effect = { } } }\nMy_Category = { d = { complete_effect = { } } }\nicons_only "
     "= { icon = x }\ncountry_event = { id = x.1 }",
     {"QMK5006 0:0 Decision category 'other_category' is not declared anywhere. Decisions under this category will "
      "not appear in-game.",
      "QMK5006 1:0 Decision category 'My_Category' is not declared anywhere. Decisions under this category will not "
      "appear in-game."}},
    {"EventCallIsNeitherCategoryNorDecision", kDecisions,
     "my_category = { country_event = { picture = x } d = { complete_effect = { } } }", {}},
    {"CategoriesFolderIsSkipped", "/mod/common/decisions/categories/c.txt",
     "other = { d = { picture = x } }", {}},
    {"FolderTestIgnoresCase", "/mod/Common/Decisions/d.txt", "other = { d = { picture = x complete_effect = { } } }",
     {"QMK5006 0:0 Decision category 'other' is not declared anywhere. Decisions under this category will not "
      "appear in-game.",
      "QMK5007 0:16 'picture' is a category-only key and has no effect inside a decision block."}},
    {"WholeComponentsBelowRoot", "/mod/common/decisions_old/d.txt", "other = { d = { picture = x } }", {}},
    {"NotBelowRootStart", "/mod/backup/common/decisions/d.txt", "other = { d = { picture = x } }", {}},
};

// Row names end up in the test names, where GoogleTest demands unique identifiers without spaces
// or punctuation.
INSTANTIATE_TEST_SUITE_P(Table, DecisionRules, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qmk
