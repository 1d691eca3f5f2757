// Sprite, sound, trait and focus-filter references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/index_kind.h"
#include "rules/sprites.h"
#include "support/index_fixture.h"
#include "support/rule_harness.h"

namespace qmk::test {
namespace {

// Only these codes are compared, so findings of other rules on the same text do not disturb a row.
const std::vector<std::string> kCodes = {"QMK002", "QMK4002", "QMK5010"};

// Returns a new index for each caller, so no test sees another's changes. Several sprites exist
// for one row each: GFX_idea_BOL_rail is reached as "GFX_" plus idea_BOL_rail,
// GFX_idea_idea_doubled as "GFX_idea_" plus idea_doubled, and GFX_plain_pic shows that the shorter
// form is refused for a value not beginning with "idea_".
IndexFixture make_index() {
  IndexFixture fx;
  fx.add(IndexKind::Sprite, "GFX_known_bg", "/mod/interface/a.gfx")
      .add(IndexKind::Sprite, "GFX_idea_my_idea", "/mod/interface/ideas.gfx")
      .add(IndexKind::Sprite, "GFX_idea_shiny_shine", "/mod/interface/ideas.gfx")
      .add(IndexKind::Sprite, "GFX_idea_BOL_rail", "/mod/interface/ideas.gfx")
      .add(IndexKind::Sprite, "GFX_idea_idea_doubled", "/mod/interface/ideas.gfx")
      .add(IndexKind::Sprite, "GFX_plain_pic", "/mod/interface/ideas.gfx")
      .add(IndexKind::Sprite, "GFX_FOCUS_FILTER_HAS_SPRITE", "/mod/interface/a.gfx")
      .add(IndexKind::Trait, "brilliant", "/mod/common/unit_leader/traits.txt")
      .add(IndexKind::SoundEffect, "click", "/mod/sound/a.asset");
  return fx;
}

// Expected findings hold the code, the start line and character, the end line and character, and
// the message, so the marked range is tested too. The end is exclusive: GFX_unknown_bg has 14
// characters and runs from 28 to 42.
struct Row {
  const char* name;
  const char* path;
  const char* text;
  std::vector<RuleFinding> expected;
};

class SpriteRulesTest : public ::testing::TestWithParam<Row> {};

TEST_P(SpriteRulesTest, Findings) {
  const Row& row = GetParam();
  IndexFixture fx = make_index();
  const auto diagnostics = run_rules_on(fx.index(), row.path, row.text, {.scan_roots = {"/mod"}});
  // Compares complete findings in order, so a reworded message in a rule also needs its row
  // changed.
  EXPECT_EQ(findings_with_codes(diagnostics, kCodes), row.expected);
}

// The three escaped bytes are the UTF-8 form of an em dash. The space after them matters, because
// a hex escape takes in every hex digit that follows it.
const char* kUnknownBg = "Unknown country metadata sprite 'GFX_unknown_bg' \xE2\x80\x94 not found in any .gfx sprite definition";
// The sprite named in the message is the filter with "GFX_" in front, the same form that lets
// FOCUS_FILTER_HAS_SPRITE pass through its indexed sprite.
const char* kFilterMsg =
    "Unknown focus search filter 'FOCUS_FILTER_MY_OWN'. Base-game filters are FOCUS_FILTER_POLITICAL, "
    "FOCUS_FILTER_INDUSTRY, etc. A custom filter needs a 'GFX_FOCUS_FILTER_MY_OWN' sprite and a localization key "
    "with this exact name, or it will not appear in the focus tree search.";

// A picture inside an idea is looked up as "GFX_idea_" plus the value, unless the value already
// begins with "GFX_"; outside an idea, a value without that prefix is left alone. A colon and
// digits after a sprite name select a frame and are ignored in the lookup, so GFX_known_bg:4
// passes, but ":x" and a bare ":" do not count as frames. The message and range keep the suffix:
// GFX_missing:4 covers 7 to 20. Quoted filters, the bare FOCUS_FILTER_ prefix and a scalar
// search_filters value bring no finding.
INSTANTIATE_TEST_SUITE_P(
    Rows, SpriteRulesTest,
    ::testing::Values(
        Row{"metadata_unknown_any_key_case", "/mod/common/countries/x.txt", "CAREER_PROFILE_BACKGROUND = GFX_unknown_bg\n",
            {{"QMK4002", 0, 28, 0, 42, kUnknownBg}}},
        Row{"metadata_known", "/mod/common/countries/x.txt", "playthrough_stats_background = GFX_known_bg\n", {}},
        Row{"metadata_not_gfx", "/mod/common/countries/x.txt", "career_profile_background = my_background\n", {}},
        Row{"trait_other_case", "/mod/common/characters/x.txt", "Add_Trait = Brilliant\n",
            {{"QMK002", 0, 12, 0, 21, "Unknown trait: 'Brilliant'"}}},
        Row{"trait_known", "/mod/common/characters/x.txt", "has_trait = brilliant\nremove_trait = \"brilliant\"\n", {}},
        Row{"trait_number_ignored", "/mod/common/characters/x.txt", "add_trait = 12\n", {}},
        Row{"idea_picture_short_name", "/mod/common/ideas/x.txt",
            "ideas = { country = { a = { picture = my_idea } } }\n", {}},
        Row{"idea_picture_prefix_sprite", "/mod/common/ideas/x.txt",
            "ideas = { country = { a = { picture = shiny } } }\n", {}},
        Row{"idea_picture_missing", "/mod/common/ideas/x.txt",
            "ideas = { country = { a = { picture = other } } }\n",
            {{"QMK002", 0, 38, 0, 43, "Unknown sprite/GFX: 'GFX_idea_other' (resolved from 'other')"}}},
        Row{"idea_picture_full_name", "/mod/common/ideas/x.txt",
            "ideas = { country = { a = { picture = GFX_idea_x } } }\n",
            {{"QMK002", 0, 38, 0, 48, "Unknown sprite/GFX: 'GFX_idea_x' (resolved from 'GFX_idea_x')"}}},
        // A value beginning "idea_" also names "GFX_" and the value.
        Row{"idea_picture_idea_value_gfx_form", "/mod/common/ideas/x.txt",
            "ideas = { country = { a = { picture = idea_BOL_rail } } }\n", {}},
        Row{"idea_picture_idea_value_gfx_idea_form", "/mod/common/ideas/x.txt",
            "ideas = { country = { a = { picture = idea_doubled } } }\n", {}},
        Row{"idea_picture_idea_value_neither_form", "/mod/common/ideas/x.txt",
            "ideas = { country = { a = { picture = idea_none } } }\n",
            {{"QMK002", 0, 38, 0, 47, "Unknown sprite/GFX: 'GFX_idea_idea_none' (resolved from 'idea_none')"}}},
        Row{"idea_picture_gfx_form_only_for_idea_values", "/mod/common/ideas/x.txt",
            "ideas = { country = { a = { picture = plain_pic } } }\n",
            {{"QMK002", 0, 38, 0, 47, "Unknown sprite/GFX: 'GFX_idea_plain_pic' (resolved from 'plain_pic')"}}},
        Row{"icon_not_gfx", "/mod/common/x.txt", "icon = some_icon\n", {}},
        Row{"icon_missing", "/mod/common/x.txt", "icon = GFX_missing\n",
            {{"QMK002", 0, 7, 0, 18, "Unknown sprite/GFX: 'GFX_missing' (resolved from 'GFX_missing')"}}},
        Row{"icon_frame_of_known_sprite", "/mod/common/x.txt", "icon = GFX_known_bg:4\nsprite = GFX_known_bg:12\n", {}},
        Row{"icon_frame_of_missing_sprite", "/mod/common/x.txt",
            "icon = GFX_missing:4\nicon = GFX_known_bg:x\nicon = GFX_known_bg:\n",
            {{"QMK002", 0, 7, 0, 20, "Unknown sprite/GFX: 'GFX_missing:4' (resolved from 'GFX_missing:4')"},
             {"QMK002", 1, 7, 1, 21, "Unknown sprite/GFX: 'GFX_known_bg:x' (resolved from 'GFX_known_bg:x')"},
             {"QMK002", 2, 7, 2, 20, "Unknown sprite/GFX: 'GFX_known_bg:' (resolved from 'GFX_known_bg:')"}}},
        Row{"picture_outside_idea_no_prefix", "/mod/common/x.txt", "picture = shiny\n", {}},
        Row{"focus_filters", "/mod/common/national_focus/x.txt",
            "search_filters = { FOCUS_FILTER_POLITICAL FOCUS_FILTER_MY_OWN \"FOCUS_FILTER_QUOTED\" "
            "FOCUS_FILTER_HAS_SPRITE FOCUS_FILTER_ }\n",
            {{"QMK5010", 0, 42, 0, 61, kFilterMsg}}},
        Row{"focus_filters_scalar", "/mod/common/national_focus/x.txt", "search_filters = FOCUS_FILTER_MY_OWN\n", {}},
        Row{"sound_unknown", "/mod/events/x.txt", "sound_effect = boom\n",
            {{"QMK002", 0, 15, 0, 19, "Unknown sound effect: 'boom'"}}},
        Row{"sound_known_and_number", "/mod/events/x.txt", "sound_effect = click\nsound_effect = 12\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Tests the prefix lookup behind short picture names on its own.
TEST(HasSpriteNamed, NeedsUnderscoreAfterName) {
  IndexFixture fx = make_index();
  // Matches through GFX_idea_shiny_shine, where an underscore follows the asked name.
  EXPECT_TRUE(has_sprite_named(fx.index().sprites, "GFX_idea_shiny"));
  // The next character in the sprite name is "y", not an underscore, so a partial word does not
  // match.
  EXPECT_FALSE(has_sprite_named(fx.index().sprites, "GFX_idea_shin"));
  // An exact name does not count here, so a caller that accepts one has to look it up separately,
  // as the short-name row for my_idea requires.
  EXPECT_FALSE(has_sprite_named(fx.index().sprites, "GFX_idea_my_idea"));
}

}  // namespace
}  // namespace qmk::test
