/*
 * Runs the leader-skill, ability and ability-reference rules over short script texts and checks
 * exactly what they report. Each table row names a text and one of two shared indexes; the
 * parameterised test turns the findings into strings of code, zero-based line:column and message,
 * and compares the whole list. A separate test works on the raw diagnostics, since severity,
 * source and the fix payload do not appear in those strings. The indexes are built once and shared
 * by the cases, so a test must not write to them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/semantic_rule_rows.h"
#include "support/index_fixture.h"
#include "support/rule_harness.h"

namespace qmk {
namespace {

using test::IndexFixture;

const std::vector<std::string> kCodes = {"QMK1004", "QMK1006", "QMK1007", "QMK002", "QMK3002", "QMK3003", "QMK3004"};
constexpr const char* kPath = "/mod/common/characters/a.txt";

// Function-local statics are built on first use and then live for the whole run. The two indexes
// differ in whether they hold a localisation key, because the missing-key check depends on that
// map having entries.
IndexFixture& fixture(bool with_localisation) {
  static IndexFixture plain = [] {
    IndexFixture fx;
    // The AbilityReferences row depends on this exact spelling: force_attack is accepted quoted or
    // bare, Force_Attack is reported as unknown, and the number 5 is not reported.
    fx.add(IndexKind::LeaderAbility, "force_attack", "");
    return fx;
  }();
  static IndexFixture localised = [] {
    IndexFixture fx;
    fx.add(IndexKind::LeaderAbility, "force_attack", "");
    // One entry is enough to switch the key check on: MY_NAME resolves and MY_DESC is reported at
    // 0:44. With the plain index the equally undefined MY_KEY gives nothing.
    fx.add(IndexKind::LocalisationKey, "MY_NAME", "/mod/localisation/a.yml");
    return fx;
  }();
  return with_localisation ? localised : plain;
}

struct Row {
  const char* name;
  bool with_localisation;
  std::string text;
  std::vector<std::string> expected;
};

class CharacterRules : public testing::TestWithParam<Row> {};

TEST_P(CharacterRules, Findings) {
  const Row& row = GetParam();
  // Vector equality checks order, count and full text, so a row with an empty list asserts that
  // none of kCodes is reported.
  EXPECT_EQ(test::semantic_rows(fixture(row.with_localisation).index(), kPath, row.text, kCodes), row.expected);
}

const Row kRows[] = {
    {"SkillAboveMaximumAnyCase", false, "a = { Field_Marshal = { Skill = 12 } }",
     {"QMK1004 0:32 Skill level 12 exceeds maximum 9 for field_marshal"}},
    {"SkillAtMaximum", false, "a = { field_marshal = { skill = 9 } }", {}},
    {"NegativeSkill", false, "create_corps_commander = { skill = -1 }",
     {"QMK1007 0:35 Skill level -1 for corps_commander is negative; the game will clamp it to 0 in-game"}},
    {"AttributeAboveCap", false, "navy_leader = { attack_skill = 11 attack_skill = 10 Attack_Skill = 11 }",
     {"QMK1006 0:31 attack_skill is 11; the gameplay bonus caps at level 10 (higher values are accepted but "
      "confer no extra benefit)"}},
    {"NegativeAttribute", false, "field_marshal = { defense_skill = -2 }",
     {"QMK1007 0:34 defense_skill is -2; negative values are clamped to 1 in-game"}},
    {"OperativeOnlyThroughCreateKey", false, "operative = { skill = 20 }\ncreate_operative_leader = { skill = 20 }",
     {"QMK1004 1:36 Skill level 20 exceeds maximum 9 for operative"}},
    {"OutsideRoleOrUnreadable", false,
     "skill = 12\nfield_marshal = { skill = 9.7 }\nfield_marshal = { skill = \"12\" }", {}},
    {"AnyDepthBelowRoleAndRoleLeft", false,
     "navy_leader = { traits = { skill = 10 } }\nx = { skill = 10 }",
     {"QMK1004 0:35 Skill level 10 exceeds maximum 9 for navy_leader"}},
    {"InnermostRoleNamesMessage", false, "field_marshal = { navy_leader = { skill = 10 } }",
     {"QMK1004 0:42 Skill level 10 exceeds maximum 9 for navy_leader"}},
    {"AbilityMissingOptionalFields", false,
     "ability = {\n  my_ab = { name = MY_NAME desc = MY_DESC cost = 5 }\n}",
     {"QMK3003 1:2 Ability 'my_ab' is missing 'duration' field (ability will use indefinite duration)",
      "QMK3003 1:2 Ability 'my_ab' is missing 'type' field (defaults may apply)",
      "QMK3004 1:2 Ability 'my_ab' is missing 'ai_will_do' block (AI will never use this ability)"}},
    {"AbilityComplete", false,
     "ability = { my_ab = { name = a desc = b cost = 5 duration = 3 type = army_leader ai_will_do = { base = 1 } "
     "} }",
     {}},
    {"EmptyAbilityAllFieldsInOrder", false, "ability = { my_ab = { } }",
     {"QMK3003 0:12 Ability 'my_ab' is missing required 'name' field",
      "QMK3003 0:12 Ability 'my_ab' is missing required 'desc' field",
      "QMK3003 0:12 Ability 'my_ab' is missing required 'cost' field",
      "QMK3003 0:12 Ability 'my_ab' is missing 'duration' field (ability will use indefinite duration)",
      "QMK3003 0:12 Ability 'my_ab' is missing 'type' field (defaults may apply)",
      "QMK3004 0:12 Ability 'my_ab' is missing 'ai_will_do' block (AI will never use this ability)"}},
    {"FieldsCountAtAnyDepth", false,
     "ability = { my_ab = { x = { name = a desc = b cost = 1 duration = 1 type = t } ai_will_do = { } } }", {}},
    {"TwoAbilitiesReportedSeparately", false,
     "ability = {\n a = { name = n desc = d cost = 1 duration = 1 type = t ai_will_do = { } }\n b = { name = n desc "
     "= d cost = 1 duration = 1 ai_will_do = { } }\n}",
     {"QMK3003 2:1 Ability 'b' is missing 'type' field (defaults may apply)"}},
    {"FieldsOutsideAbilityBlockIgnored", false, "my_ab = { name = x }", {}},
    {"LocalisationSkippedWhileMapEmpty", false,
     "ability = { my_ab = { name = MY_KEY desc = D cost = 1 duration = 1 type = t ai_will_do = { } } }", {}},
    {"LocalisationKeyMissing", true,
     "ability = { my_ab = { name = MY_NAME desc = \"MY_DESC\" cost = 1 duration = 1 type = t ai_will_do = { } } }",
     {"QMK3002 0:44 Ability 'my_ab' is missing localization key: 'MY_DESC'"}},
    {"AbilityReferences", false,
     "has_ability = \"force_attack\"\nhas_ability = force_attack\nHAS_ABILITY = x\nremove_ability = 5\nadd_ability "
     "= Force_Attack",
     {"QMK002 2:14 Unknown ability: 'x'", "QMK002 4:14 Unknown ability: 'Force_Attack'"}},
};

// The row name becomes part of the test name, so it must be unique and use just letters, digits
// and underscores, or GoogleTest refuses it.
INSTANTIATE_TEST_SUITE_P(Table, CharacterRules, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// Severity and quick-fix payload of the skill findings.
TEST(CharacterRulesRecord, SeverityAndFix) {
  struct Case {
    const char* text;
    DiagnosticSeverity severity;
    const char* fix;
  };
  const Case cases[] = {
      {"field_marshal = { skill = 12 }", DiagnosticSeverity::Error, "Set to maximum skill: 9"},
      {"field_marshal = { skill = -1 }", DiagnosticSeverity::Warning, "Set to at least 1 (max 9)"},
      {"field_marshal = { attack_skill = 11 }", DiagnosticSeverity::Warning, "Set to 10"},
      {"field_marshal = { attack_skill = -1 }", DiagnosticSeverity::Warning, "Set to at least 0 (practical cap 10)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    test::RuleRunOptions options;
    options.scan_roots = {"/mod"};
    auto diagnostics = run_rules_on(fixture(false).index(), kPath, c.text, options);
    // Keeps the codes QMK1004, QMK1006 and QMK1007 by prefix. The test for a missing code comes
    // first because the code is optional and is dereferenced right after.
    std::erase_if(diagnostics, [](const Diagnostic& d) { return !d.code || !d.code->starts_with("QMK100"); });
    // The fatal form is needed because the next lines index element 0; a failure here also ends
    // the remaining cases.
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].severity, c.severity);
    EXPECT_EQ(diagnostics[0].source, "Quillmark");
    EXPECT_EQ(diagnostics[0].data, Json({{"fix", c.fix}}));
  }
}

}  // namespace
}  // namespace qmk
