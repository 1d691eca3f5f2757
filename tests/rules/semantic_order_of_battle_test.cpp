/*
 * Checks the findings on unit types, division templates, ace modifiers, portrait sprites,
 * achievement texts and AI areas against short script texts. Each row runs through semantic_rows
 * on one of two shared indexes, which differ in a single localisation key, and the resulting lines
 * must match in order. The paths matter as much as the texts, since some rules look at the folder
 * and the template rule compares the document's path with the file an indexed template came from.
 * A last test reads the severity and fix data, which the lines do not carry.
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

// A new rule's code has to be added here before a row can expect it, because semantic_rows filters
// by this list.
const std::vector<std::string> kCodes = {"QMK3005", "QMK3006", "QMK3007", "QMK3020",
                                         "QMK4001", "QMK3001", "QMK6001", "QMK6002"};

// Both indexes are built on the first call, whichever one is asked for, and returned by reference,
// so a change made by one test would reach the others. The flag exists because missing achievement
// texts are reported only when the index has localisation keys: the same custom_achievement block
// gives findings with the localised index and none with the plain one.
IndexFixture& fixture(bool with_localisation) {
  const auto fill = [](IndexFixture& f) {
    f.add(IndexKind::UnitType, "infantry", "/game/common/units/infantry.txt");
    f.add(IndexKind::AceModifier, "fighter_genius_known", "/game/common/aces/a.txt");
    f.add(IndexKind::Sprite, "GFX_known", "/game/interface/a.gfx");
    f.add(IndexKind::StrategicRegion, "1", "/game/map/strategicregions/1.txt");
    f.add_continent("europe", "/game/map/continent.txt");
    // A template from a scripted effect counts as defined for an order of battle, as long as its
    // letter case matches: "swiss citizen militia" is still reported.
    f.add(IndexKind::DivisionTemplate, "Swiss Citizen Militia", "/game/common/scripted_effects/SWI.txt");
    f.add(IndexKind::DivisionTemplate, "other_oob_div", "/mod/history/units/GER_1939.txt");
    // The file is the same as kOob on purpose. An indexed template from the document under test
    // must not count, since the current text may no longer define it.
    f.add(IndexKind::DivisionTemplate, "saved_here_only", "/mod/history/units/GER_1936.txt");
  };
  static IndexFixture plain = [&] {
    IndexFixture f;
    fill(f);
    return f;
  }();
  static IndexFixture localised = [&] {
    IndexFixture f;
    fill(f);
    // With the _DESC key present, custom_ribbon is reported for its _NAME key alone.
    f.add(IndexKind::LocalisationKey, "custom_ribbon_DESC", "/mod/localisation/a.yml");
    return f;
  }();
  return with_localisation ? localised : plain;
}

struct Row {
  const char* name;
  bool with_localisation;
  std::string path;
  std::string text;
  std::vector<std::string> expected;
};

class OrderOfBattleRules : public testing::TestWithParam<Row> {};

TEST_P(OrderOfBattleRules, Findings) {
  const Row& row = GetParam();
  EXPECT_EQ(test::semantic_rows(fixture(row.with_localisation).index(), row.path, row.text, kCodes), row.expected);
}

// Must equal the file given for saved_here_only in the index, and must be defined before kRows,
// which copies it during static initialisation.
const std::string kOob = "/mod/history/units/GER_1936.txt";
const std::string kAiArea = "/mod/common/ai_areas/areas.txt";

// Templates are gathered from the whole text before divisions are judged, so TemplateDefinedLater
// is silent, and a division outside units is not judged at all. For portraits, GFX_missing is
// reported at 0:31, while gfx_missing and other lack the exact GFX_ prefix and are skipped. In
// AiAreas the quoted "x" is checked as a continent, the non-numeric word is skipped as a region,
// and the capitalised Continents block is not read.
const Row kRows[] = {
    {"UnitTypeCasingAndUnknown", false, kOob,
     "division_template = {\n name = a\n regiments = { Infantry = { x = 0 y = 0 } foo = { } infantry = yes }\n}",
     {"QMK3007 2:15 Unit type 'Infantry' should probably be 'infantry' (the game accepts both, but consistent "
      "casing is good practice)",
      "QMK3005 2:42 Unknown unit type: 'foo' \xE2\x80\x94 not defined in common/units/*.txt"}},
    {"SupportOutsideTemplate", false, kOob, "support = { artillery = { } }",
     {"QMK3005 0:12 Unknown unit type: 'artillery' \xE2\x80\x94 not defined in common/units/*.txt"}},
    {"TemplateDefinedLater", false, kOob,
     "units = { division = { division_template = infantry_div } }\ndivision_template = { name = infantry_div }", {}},
    {"TemplateMissing", false, kOob,
     "units = { division = { division_template = \"other_div\" } }\ndivision_template = { name = infantry_div }\n"
     "division = { division_template = outside_units }",
     {"QMK3006 0:23 Unknown division template: 'other_div' \xE2\x80\x94 no template with that name is defined in "
      "this file"}},
    // A country's templates come from its other orders of battle and from
    // effects; this document's saved entry is not its text now.
    {"TemplateDefinedElsewhere", false, kOob,
     "units = {\n division = { division_template = \"Swiss Citizen Militia\" }\n division = { division_template = "
     "other_oob_div }\n division = { division_template = saved_here_only }\n division = { division_template = "
     "\"swiss citizen militia\" }\n division = { division_template = nowhere_div }\n}",
     {"QMK3006 3:14 Unknown division template: 'saved_here_only' \xE2\x80\x94 no template with that name is defined in "
      "this file",
      "QMK3006 4:14 Unknown division template: 'swiss citizen militia' \xE2\x80\x94 no template with that name is defined "
      "in this file",
      "QMK3006 5:14 Unknown division template: 'nowhere_div' \xE2\x80\x94 no template with that name is defined in "
      "this file"}},
    {"AceModifierOnTypeKey", false, kOob,
     "add_ace = { type = fighter_genius }\nadd_ace = { type = fighter_genius_known }\ntype = x",
     {"QMK3020 0:12 'fighter_genius' is not a known ace modifier tag. Must match a tag defined in common/aces/*.txt"}},
    {"PortraitSprites", false, kOob,
     "portraits = { army = { large = GFX_missing small = gfx_missing x = other y = GFX_known } }\nlarge = GFX_missing",
     {"QMK4001 0:31 Unknown portrait sprite 'GFX_missing' \xE2\x80\x94 not found in any .gfx sprite definition"}},
    {"AchievementLocalisation", true, "/mod/common/achievements/a.txt",
     "custom_achievement = { }\ncustom_ribbon = { }\nx = { custom_achievement = { } }",
     {"QMK3001 0:0 Achievement 'custom_achievement' is missing localization key: 'custom_achievement_NAME'",
      "QMK3001 0:0 Achievement 'custom_achievement' is missing localization key: 'custom_achievement_DESC'",
      "QMK3001 1:0 Achievement 'custom_ribbon' is missing localization key: 'custom_ribbon_NAME'"}},
    {"AchievementWithoutLocalisation", false, "/mod/common/achievements/a.txt", "custom_achievement = { }", {}},
    {"AiAreas", false, kAiArea,
     "area = {\n continents = { europe atlantis \"x\" }\n strategic_regions = { 1 9999 word }\n Continents = { y }\n}",
     {"QMK6001 1:23 Unknown continent: 'atlantis'", "QMK6001 1:32 Unknown continent: 'x'",
      "QMK6002 2:25 Unknown strategic region: 9999"}},
    {"AiAreasOnlyInTheirFolder", false, "/mod/common/ai_areas_old/a.txt", "continents = { atlantis }", {}},
    {"AiAreasBelowRootOnly", false, "/mod/docs/common/ai_areas/a.txt", "continents = { atlantis }", {}},
};

// The row name becomes part of the test name, so two rows may not share one.
INSTANTIATE_TEST_SUITE_P(Table, OrderOfBattleRules, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// A regiments block is checked even without a division_template around it. The data is the bare
// indexed spelling "infantry", ready to replace INFANTRY.
TEST(OrderOfBattleRulesRecord, CasingFixCarriesIndexedName) {
  test::RuleRunOptions options;
  options.scan_roots = {"/mod"};
  auto all = run_rules_on(fixture(false).index(), kOob, "regiments = { INFANTRY = { } }", options);
  // Other rules may report on this text too, so the rest is removed before the count is checked.
  std::erase_if(all, [](const Diagnostic& d) { return d.code != "QMK3007"; });
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].severity, DiagnosticSeverity::Hint);
  EXPECT_EQ(all[0].data, Json("infantry"));
}

}  // namespace
}  // namespace qmk
