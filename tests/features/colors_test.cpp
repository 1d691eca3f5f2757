/*
 * Checks both directions of colour support: finding colours in script text, and writing a chosen
 * colour back as text. The first two tests parse small scripts and compare the colours found and
 * their ranges. The last two turn colours into RGB and HSV texts after saturation and brightness
 * modifiers, and read those modifiers from a table of defines. The tests share no state, and each
 * one walks a table of cases.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "features/colors/color_presentation.h"
#include "features/colors/document_colors.h"
#include "parser/parser.h"

namespace qmk {
namespace {

std::vector<ColorInformation> colours_of(const std::string& text, std::uint32_t shift = 0) {
  return document_colors(parse_script(text), shift);
}

// Takes doubles so that the tables can write fractions such as 128.0 / 255. Alpha is fixed at 1,
// which is also what each colour found is expected to have.
RgbaColor rgb(double r, double g, double b) {
  return {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1.0F};
}

// A key that contains "color" in any case introduces a colour, and so does a block tagged rgb or
// hsv under any key or none. Blocks directly under "textcolors" count too, but that name must be
// in lower case.
TEST(DocumentColors, BlocksUnderColourKeysAndTaggedBlocks) {
  // An untagged block is scaled by 255 as soon as one component exceeds 1: { 0.5 2 0.5 } is
  // divided throughout, while { .5 .5 .5 } is kept. The rgb tag always divides. Exactly three
  // plain numbers must remain after other entries are skipped, so "abc" between them does no harm
  // but a fourth number rejects the block. For hsv the hue is a fraction of a full turn: 0.25 is
  // 1.5 sixths, halfway from yellow to green, giving red 0.5, green 1 and blue 0.
  const struct Case {
    const char* text;
    std::optional<RgbaColor> colour;  // none: no colour at all
  } cases[] = {
      {"color = { 255 128 0 }", rgb(1, 128.0 / 255, 0)},
      {"color = { 1 1 1 }", rgb(1, 1, 1)},
      {"color = { 0.5 2 0.5 }", rgb(0.5 / 255, 2.0 / 255, 0.5 / 255)},
      {"color = { 1 2 3 4 }", std::nullopt},
      {"color = { 10 20 30 alpha = 5 }", rgb(10.0 / 255, 20.0 / 255, 30.0 / 255)},
      {"color = { 10 20 abc 30 }", rgb(10.0 / 255, 20.0 / 255, 30.0 / 255)},
      {"color = { \"10\" 20 30 }", std::nullopt},
      {"color_ui = { 0 0 1 }", rgb(0, 0, 1)},
      {"COLOR = { 0 0 1 }", rgb(0, 0, 1)},
      {"textcolor_shadow = { 0 0 1 }", rgb(0, 0, 1)},
      {"colour = { 0 0 1 }", std::nullopt},
      {"textcolors = { R = { 255 0 0 } }", rgb(1, 0, 0)},
      {"TextColors = { R = { 255 0 0 } }", std::nullopt},
      {"color = { r = { 1 2 3 } }", std::nullopt},
      {"rgb { 255 0 0 }", rgb(1, 0, 0)},
      {"x = RGB { 255 0 0 }", rgb(1, 0, 0)},
      {"color = rgb { 0.5 0.5 0.5 }", rgb(0.5 / 255, 0.5 / 255, 0.5 / 255)},
      {"hsv { 0 1 1 }", rgb(1, 0, 0)},
      {"hsv { 0.5 1 1 }", rgb(0, 1, 1)},
      {"hsv { 0 0 0.5 }", rgb(0.5, 0.5, 0.5)},
      {"a = hsv { 0.25 1 1 }", rgb(0.5, 1, 0)},
      {"color = rgb { 1 2 3 4 }", std::nullopt},
      {"color = hsl { 1 2 3 }", std::nullopt},
      {"color = { 1 2 3 rgb { 4 5 6 } }", rgb(1.0 / 255, 2.0 / 255, 3.0 / 255)},
      {"color = { -1 0 0 }", rgb(-1, 0, 0)},
      {"color = { .5 .5 .5 }", rgb(0.5, 0.5, 0.5)},
      {"color = { r = 255 g = 0 b = 0 }", std::nullopt},
      {"color = { yes 1 1 }", std::nullopt},
      // No JSON form: infinite and undefined components are not counted,
      // a colour beyond the float range is dropped.
      {"color = { inf 0 0 }", std::nullopt},
      {"color = { nan 0 0 }", std::nullopt},
      {"color = { 1e300 0 0 }", std::nullopt},
      {"hsv { 0 1 1e300 }", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto found = colours_of(c.text);
    if (!c.colour) {
      EXPECT_TRUE(found.empty()) << c.text;
      continue;
    }
    // Stops the test on a wrong count, because the lines below read the first colour.
    ASSERT_EQ(found.size(), 1U) << c.text;
    EXPECT_FLOAT_EQ(found[0].color.red, c.colour->red) << c.text;
    EXPECT_FLOAT_EQ(found[0].color.green, c.colour->green) << c.text;
    EXPECT_FLOAT_EQ(found[0].color.blue, c.colour->blue) << c.text;
    EXPECT_EQ(found[0].color.alpha, 1.0F) << c.text;
  }
}

TEST(DocumentColors, RangesInProtocolUnits) {
  const struct Case {
    const char* name;
    std::string text;
    std::uint32_t shift;
    std::vector<Range> ranges;
  } cases[] = {
      {"block with both braces", "color = { 255 128 0 }", 0, {{{0, 8}, {0, 21}}}},
      {"nested and in order", "a = {\n\tcolor = { 1 2 3 }\n\tb = rgb { 1 2 3 }\n}", 0,
       {{{1, 9}, {1, 18}}, {{2, 5}, {2, 18}}}},
      {"tagged range starts at the tag, UTF-16 columns", "\xC3\xA4x = rgb { 255 0 0 }", 0, {{{0, 5}, {0, 20}}}},
      {"lone carriage return ends a line", "a = 1\rcolor = { 1 1 1 }", 0, {{{1, 8}, {1, 17}}}},
      {"dropped byte-order mark moves line 0", "\xEF\xBB\xBF" "color = { 1 1 1 }\ncolor = { 1 1 1 }", 1,
       {{{0, 9}, {0, 18}}, {{1, 8}, {1, 17}}}},
      {"multi-line block", "color = {\n 1 2 3\n}", 0, {{{0, 8}, {2, 1}}}},
  };
  for (const auto& c : cases) {
    std::vector<Range> got;
    // Ranges are kept in the order returned, so the comparison also checks that colours come in
    // text order.
    for (const auto& info : colours_of(c.text, c.shift)) got.push_back(info.range);
    EXPECT_EQ(got, c.ranges) << c.name;
  }
}

// The texts undo the modifiers by dividing saturation and brightness by them, then limit the
// result to 0 to 1. For (0.5, 0.25, 0.25) both start at 0.5: 0.5 / 0.6 is 0.833 and 0.5 / 0.9 is
// 0.556, which gives 142 24 24 after rounding. A modifier of 0 leaves its value as it was, and a
// hue below 0 wraps round, as -0.083 does to 0.917.
TEST(ColorPresentations, RgbAndHsvTextsAfterTheModifiers) {
  const CountryColorModifiers defaults;
  const CountryColorModifiers zero{0, 0, 0, 0};
  // The two pairs differ on purpose, so the same colour gives different texts depending on whether
  // the ui flag picks the second pair.
  const CountryColorModifiers ui_apart{0.6, 0.9, 1.0, 1.0};
  const struct Case {
    RgbaColor colour;
    bool ui;
    CountryColorModifiers modifiers;
    const char* rgb_text;
    const char* hsv_text;
  } cases[] = {
      {rgb(1, 0, 0), false, defaults, "{ 255 0 0 }", "hsv { 0.000 1.000 1.000 }"},
      {rgb(0.5, 0.25, 0.25), false, defaults, "{ 142 24 24 }", "hsv { 0.000 0.833 0.556 }"},
      {rgb(0.1, 0.5, 0.8), false, defaults, "{ 0 130 227 }", "hsv { 0.571 1.000 0.889 }"},
      {rgb(0, 0, 0), false, defaults, "{ 0 0 0 }", "hsv { 0.000 0.000 0.000 }"},
      {rgb(0.2, 0.2, 0.2), false, defaults, "{ 57 57 57 }", "hsv { 0.000 0.000 0.222 }"},
      {rgb(0.5, 0.25, 0.25), false, zero, "{ 128 64 64 }", "hsv { 0.000 0.500 0.500 }"},
      {rgb(0.5, 0.25, 0.25), true, ui_apart, "{ 128 64 64 }", "hsv { 0.000 0.500 0.500 }"},
      {rgb(0.5, 0.25, 0.25), false, ui_apart, "{ 142 24 24 }", "hsv { 0.000 0.833 0.556 }"},
      {rgb(0, 0.5, 0), false, zero, "{ 0 128 0 }", "hsv { 0.333 1.000 0.500 }"},
      {rgb(0.5, 0, 0.25), false, zero, "{ 128 0 64 }", "hsv { 0.917 1.000 0.500 }"},
      {rgb(-0.5, 0, 0), false, zero, "{ 0 0 0 }", "hsv { 0.000 0.000 0.000 }"},
  };
  const Range range{{3, 4}, {3, 17}};
  for (const auto& c : cases) {
    const auto got = color_presentations(c.colour, range, c.ui, c.modifiers);
    // Both entries replace the same range, RGB first, and the title is the inserted text with a
    // prefix.
    const std::vector<ColorPresentation> expected = {
        {std::string("RGB: ") + c.rgb_text, range, c.rgb_text},
        {std::string("HSV: ") + c.hsv_text, range, c.hsv_text},
    };
    EXPECT_EQ(got, expected) << c.rgb_text << " " << c.colour.red << "," << c.colour.green << "," << c.colour.blue;
  }
}

// Each field falls back to its own default, so a table that sets two of them leaves the other two
// alone. A define is found by its bare name or under NGraphics; a different prefix or different
// letter case is ignored.
TEST(ColorPresentations, ModifiersFromTheDefines) {
  const struct Case {
    const char* name;
    DefinesTable defines;
    CountryColorModifiers expected;
  } cases[] = {
      {"empty table: defaults", {}, {0.6, 0.9, 0.6, 0.9}},
      {"bare names", {{"COUNTRY_COLOR_SATURATION_MODIFIER", 0.5}, {"COUNTRY_UI_COLOR_BRIGHTNESS_MODIFIER", 1.0}},
       {0.5, 0.9, 0.6, 1.0}},
      {"the game's graphics defines",
       {{"NGraphics.COUNTRY_COLOR_BRIGHTNESS_MODIFIER", 0.8}, {"NGraphics.COUNTRY_UI_COLOR_SATURATION_MODIFIER", 1.0}},
       {0.6, 0.8, 1.0, 0.9}},
      {"names match exactly", {{"country_color_saturation_modifier", 0.1}, {"NOther.COUNTRY_COLOR_SATURATION_MODIFIER", 0.2}},
       {0.6, 0.9, 0.6, 0.9}},
  };
  for (const auto& c : cases) {
    const CountryColorModifiers got = read_country_color_modifiers(c.defines);
    // The comparison is exact, so a value must come through without any rounding.
    EXPECT_EQ(got.saturation, c.expected.saturation) << c.name;
    EXPECT_EQ(got.brightness, c.expected.brightness) << c.name;
    EXPECT_EQ(got.ui_saturation, c.expected.ui_saturation) << c.name;
    EXPECT_EQ(got.ui_brightness, c.expected.ui_brightness) << c.name;
  }
}

}  // namespace
}  // namespace qmk
