/*
 * Checks how script modifiers become hover text, from single values up to whole blocks. The small
 * tests cover number formatting, turning keys into titles, and the choice between a good and a bad
 * mark. The block test then joins these: a snippet is parsed, its modifiers are collected from the
 * syntax tree, and they are rendered with lookup tables from the fixture's index. Mappings,
 * formats and localisation must be in the index before a block is rendered, because the tables are
 * taken from it on each call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "features/hover/modifier_rendering.h"
#include "parser/parser.h"
#include "support/index_fixture.h"

namespace qmk {
namespace {

struct ValueCase {
  const char* name;
  double value;
  // With nullopt the modifier's name decides about the percent sign and one decimal is used. A
  // given string overrides the name, as in stability_factor with "0", which gives +1.
  std::optional<const char*> format;
  const char* expected;
};

TEST(ModifierValue, FormatsSignPercentAndDecimals) {
  const double inf = std::numeric_limits<double>::infinity();
  // A name ending in factor multiplies by 100 and adds a percent sign, so 0.1 gives +10.0%. In a
  // format, one percent sign does the same, but two only add the sign: 5 stays +5.0%. In 1%%3 the
  // 3 sets the decimals, not the 1. Exact ties go to the even digit, so 0.25 gives +0.2 and 2.5
  // without decimals gives +2. The sign is taken before rounding: -0.0004 becomes -0.04 percent
  // and prints as -0.0%, while negative zero counts as plus.
  const ValueCase cases[] = {
      {"stability_factor", 0.1, std::nullopt, "+10.0%"},
      {"stabilityfactor", 0.1, std::nullopt, "+10.0%"},
      {"factor", 0.5, std::nullopt, "+50.0%"},
      {"actor", 0.5, std::nullopt, "+0.5"},
      {"max_planning", 0.25, std::nullopt, "+0.2"},   // exact tie: even digit
      {"max_planning", 0.75, std::nullopt, "+0.8"},
      {"max_planning", 0, std::nullopt, "+0.0"},
      {"max_planning", -0.0, std::nullopt, "+0.0"},
      {"stability_factor", -0.0004, std::nullopt, "-0.0%"},
      {"max_planning", -3, std::nullopt, "-3.0"},
      {"x", 5, "%%", "+5.0%"},
      {"x", 0.1234, "%2", "+12.34%"},
      {"x", 0.5, "%0", "+50%"},
      {"x", 2.5, "0", "+2"},  // tie to even with no decimals
      {"x", 3.5, "0", "+4"},
      {"x", 1.25, "2", "+1.25"},
      {"x", 1, "abc", "+1.0"},
      {"x", 1, "1%%3", "+1.000%"},
      {"stability_factor", 1, "0", "+1"},  // the format wins over the name
      {"x", inf, std::nullopt, "+inf"},
      {"x", -inf, std::nullopt, "-inf"},
      {"x_factor", inf, std::nullopt, "+inf%"},
      {"x", std::nan(""), std::nullopt, "NaN"},
      {"x", 1e21, "0", "+1000000000000000000000"},
  };
  for (const auto& c : cases) {
    // Carries a missing format over as nullopt rather than as an empty string. The view points at
    // a string literal, so it stays valid for the call.
    std::optional<std::string_view> format;
    if (c.format) format = *c.format;
    EXPECT_EQ(format_modifier_value(c.name, c.value, format), c.expected)
        << c.name << " " << c.value << " " << (c.format ? *c.format : "-");
  }
}

TEST(ModifierValue, HumanizesKeys) {
  // Each underscore becomes one space, even when doubled, leading or trailing, and only the first
  // letter of a word is raised, so MAX keeps its capitals. Upper-casing can lengthen the text, as
  // one sharp s becomes SS. That literal is split because a hex escape takes in all hex digits
  // that follow, and ab would be read as part of it.
  const std::pair<const char*, const char*> cases[] = {
      {"max_planning", "Max Planning"},
      {"MAX_speed", "MAX Speed"},
      {"a__b", "A  B"},
      {"_x", " X"},
      {"x_", "X "},
      {"", ""},
      {"infantry_equipment", "Infantry Equipment"},
      {"1st_army", "1st Army"},
      {"\xC3\x9F" "ab", "SSab"},           // full upper-case mapping
      {"\xC3\xA9lan_x", "\xC3\x89lan X"},  // é
  };
  for (const auto& [key, expected] : cases) EXPECT_EQ(humanize_modifier_key(key), expected) << key;
}

// Runs the whole path from script text to rendered sections, against an index that each test fills
// for itself.
class ModifierBlock : public ::testing::Test {
 protected:
  // The sections of the block that is the value of the first statement of `text`.
  std::string render(const std::string& text) {
    // The parsed file has to outlive the reference taken from it below. The member holds it until
    // the next call replaces it, so nothing from an earlier call may be kept except the returned
    // string.
    parsed_ = std::make_unique<ParsedFile>(parse_script(text));
    // The first item is dereferenced without a check, so each snippet must begin with a statement
    // such as modifier = { ... }.
    const AstValue& value = parsed_->items[0].statement()->value;
    const ModifierTables tables{fixture.index().modifier_mappings, fixture.index().modifier_formats,
                                fixture.index().localisation_keys};
    // Collecting sees only the syntax tree and the source text. Names, formats and localisation
    // come in at the rendering step, which is the one that receives the tables.
    return render_modifier_sections(tables, collect_block_modifiers(value, parsed_->text_view()));
  }

  test::IndexFixture fixture;
  std::unique_ptr<ParsedFile> parsed_;
};

TEST_F(ModifierBlock, RendersSectionsOfEveryKind) {
  fixture.add_modifier_mapping("political_power_gain", "MODIFIER_POLITICAL_POWER_GAIN");
  fixture.add_modifier_mapping("war_support_factor", "MODIFIER_WAR_SUPPORT_FACTOR");
  // The mapped key gets no localisation entry on purpose, so the rendered title must fall back to
  // the key itself.
  fixture.add_modifier_mapping("unnamed_cost", "MODIFIER_UNNAMED");
  // Two percent signs add the sign without scaling and the 2 sets the decimals, so 0.25 must
  // appear as +0.25% and not as +25.00%.
  fixture.index().modifier_formats.insert(SharedStr("political_power_gain"), "%%2");
  // Formats are keyed by the modifier name: this one under the localisation key must not be used.
  fixture.index().modifier_formats.insert(SharedStr("MODIFIER_WAR_SUPPORT_FACTOR"), "0");
  fixture.add(IndexKind::LocalisationKey, "MODIFIER_POLITICAL_POWER_GAIN", "loc.yml", {},
              [](LocEntry& e) { e.text = "Political Power"; });
  fixture.add(IndexKind::LocalisationKey, "MODIFIER_WAR_SUPPORT_FACTOR", "loc.yml", {},
              [](LocEntry& e) { e.text = "War Support"; });

  struct Case {
    const char* name;
    const char* text;
    // Sections are separated by a blank line, and an empty string means that nothing in the block
    // produced one.
    const char* expected;
  };
  // Ordinary entries each get a heading of their own. Only numbers count: booleans, quoted
  // numbers, words and unknown nested blocks are dropped. The percent rule is case-sensitive, so
  // Stability_Factor shows +0.1, but the words that make lower values better match in any case, so
  // Fuel_COST at -1 gets the good mark. An equipment bonus uses the first nested block with a
  // usable entry, so the one holding only a boolean is passed over and artillery is never reached.
  const Case cases[] = {
      {"plain factor", "modifier = { stability_factor = 0.1 }",
       "**Modifier Effects:**\n  \xE2\x9C\x93 **Stability Factor**: +10.0%"},
      {"two keys, two headings", "modifier = { a = 1 b = -1 }",
       "**Modifier Effects:**\n  \xE2\x9C\x93 **A**: +1.0\n\n**Modifier Effects:**\n  \xE2\x9C\x97 **B**: -1.0"},
      {"zero is not good", "modifier = { stability_factor = 0 x = 0 }",
       "**Modifier Effects:**\n  \xE2\x9C\x97 **Stability Factor**: +0.0%\n\n**Modifier Effects:**\n  "
       "\xE2\x9C\x97 **X**: +0.0"},
      {"lower is better", "modifier = { fuel_consumption_factor = -0.1 stability_factor = -0.1 }",
       "**Modifier Effects:**\n  \xE2\x9C\x93 **Fuel Consumption Factor**: -10.0%\n\n**Modifier Effects:**\n  "
       "\xE2\x9C\x97 **Stability Factor**: -10.0%"},
      {"capital F is no percentage", "modifier = { Stability_Factor = 0.1 Fuel_COST = -1 }",
       "**Modifier Effects:**\n  \xE2\x9C\x93 **Stability Factor**: +0.1\n\n**Modifier Effects:**\n  "
       "\xE2\x9C\x93 **Fuel COST**: -1.0"},
      {"mapped with format and localisation", "modifier = { political_power_gain = 0.25 }",
       "**Modifier Effects:**\n  \xE2\x9C\x93 **Political Power**: +0.25%"},
      {"mapped, format under the modifier name only", "modifier = { war_support_factor = 0.05 }",
       "**Modifier Effects:**\n  \xE2\x9C\x93 **War Support**: +5.0%"},
      {"mapped without localisation", "modifier = { unnamed_cost = 2 }",
       "**Modifier Effects:**\n  \xE2\x9C\x97 **MODIFIER_UNNAMED**: +2.0"},
      {"hidden modifier, any case", "modifier = { Hidden_Modifier = { a = 1 b = yes } }",
       "**Hidden Modifier:**\n  \xE2\x9C\x93 **A**: +1.0"},
      {"empty or boolean hidden modifier", "modifier = { hidden_modifier = { } hidden_modifier = { a = yes } }", ""},
      {"targeted, later tag wins", "modifier = { targeted_modifier = { tag = GER tag = \"ENG\" attack_bonus = 0.1 } }",
       "**Against ENG:**\n  \xE2\x9C\x93 **Attack Bonus**: +0.1"},
      {"targeted without tag", "modifier = { targeted_modifier = { attack_bonus = 0.1 } }", ""},
      {"targeted with empty tag", "modifier = { targeted_modifier = { tag = \"\" attack_bonus = 0.1 } }", ""},
      {"equipment bonus, first block with entries",
       "modifier = { equipment_bonus = { x = 1 empty = { a = yes } infantry_equipment = { soft_attack = 0.1 } "
       "artillery = { hard_attack = 1 } } }",
       "**Infantry Equipment Bonus:**\n  \xE2\x9C\x93 **Soft Attack**: +0.1"},
      {"tooltip scalar", "modifier = { custom_effect_tooltip = my_tt_key }", "**Custom Tooltip:**\nmy_tt_key"},
      {"tooltip quoted", "modifier = { custom_modifier_tooltip = \"some text\" }",
       "**Custom Tooltip:**\nsome text"},
      {"tooltip boolean", "modifier = { custom_effect_tooltip = yes }", ""},
      {"special key with the wrong kind", "modifier = { hidden_modifier = 1 equipment_bonus = 2 }", ""},
      {"scalar entries", "modifier = { a = .5 b = 5. c = 1e1 d = yes e = \"0.5\" f = { g = 1 } h = abc }",
       "**Modifier Effects:**\n  \xE2\x9C\x93 **A**: +0.5\n\n**Modifier Effects:**\n  \xE2\x9C\x93 **B**: "
       "+5.0\n\n**Modifier Effects:**\n  \xE2\x9C\x93 **C**: +10.0"},
      {"not a block", "modifier = word", ""},
      {"bare values and comments skipped", "modifier = { 1 2 # note\n a = 1 }",
       "**Modifier Effects:**\n  \xE2\x9C\x93 **A**: +1.0"},
  };
  // The index is filled once for all cases. If the format stored under the localisation key were
  // used, war support at 0.05 would print as +0 instead of +5.0%.
  for (const auto& c : cases) EXPECT_EQ(render(c.text), c.expected) << c.name;
}

TEST(ModifierGood, WordsAndSigns) {
  // Names containing words such as consumption, threat or casualties are good when negative, and
  // others when positive. The comparison is strict, so zero is not good, and neither is NaN, for
  // which every ordering comparison is false.
  const std::tuple<const char*, double, bool> cases[] = {
      {"attack", 1, true},          {"attack", -1, false},        {"attack", 0, false},
      {"supply_CONSUMPTION", -1, true}, {"enemy_threat", 1, false}, {"casualties_x", -0.5, true},
      {"attack", std::nan(""), false},
  };
  for (const auto& [name, value, good] : cases) EXPECT_EQ(is_good_modifier_value(name, value), good) << name;
}

}  // namespace
}  // namespace qmk
