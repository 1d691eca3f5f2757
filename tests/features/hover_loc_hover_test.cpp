/*
 * Checks the hover built for a cursor position in a localisation document, and the colour map
 * handed to it. The fixture parses one constant document, fills an index with achievements and one
 * referenced key, and passes both to localisation_hover with a position and colours. A cursor on a
 * key should give the long form with context, raw text and preview; one on the quoted text should
 * give the preview alone; other places give nothing. Expected images are built by the test support
 * code and compared as complete Markdown strings.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "features/hover/loc_hover.h"
#include "features/hover/loc_preview_text.h"
#include "support/index_fixture.h"
#include "support/preview_image.h"
#include "utils/base64.h"

namespace qmk {
namespace {

using test::IndexFixture;

// The expected text in KeyOfAnAchievementName spells this path out twice, as link label and as
// file URI, so a change here must be repeated there.
constexpr const char* kAchievementFile = "/nonexistent/common/achievements/a.txt";

// The document under the cursor, line by line:
//  0 l_english:
//  1  my_ach_NAME:0 "Hello $OTHER$"     key at 1..12, text at 16..29
//  2  my_rib_DESC:0 "Ribbon text"
//  3  plain_key:0 "§Yyellow§!"
//  4  my_ach_name:0 "lower"
//  5  k2:0 "ÄÄÄÄ end"                   text at bytes 7..19, UTF-16 7..15
//  6  # comment
constexpr const char* kDocument =
    "l_english:\n"
    " my_ach_NAME:0 \"Hello $OTHER$\"\n"
    " my_rib_DESC:0 \"Ribbon text\"\n"
    " plain_key:0 \"\xC2\xA7Yyellow\xC2\xA7!\"\n"
    " my_ach_name:0 \"lower\"\n"
    " k2:0 \"\xC3\x84\xC3\x84\xC3\x84\xC3\x84 end\"\n"
    " # comment\n";

std::string image_of(const std::string& svg) { return "![preview](data:image/svg+xml;base64," + base64_encode(svg) + ")"; }

// The index is filled in the constructor body, after the document has been parsed, and is read
// only when hover() runs, so a test can still add entries before its first call.
class LocHoverTest : public ::testing::Test {
 protected:
  LocHoverTest() : file(parse_localisation(kDocument, "/mod/localisation/a_l_english.yml")), lines(kDocument) {
    fixture.add(IndexKind::Achievement, "my_ach", kAchievementFile);
    fixture.add(IndexKind::Achievement, "my_rib", kAchievementFile, {}, [](AchievementRecord& r) { r.is_ribbon = 1; });
    // An empty name is indexed too, so a lookup that wrongly fell back to an empty name would find
    // a record and show a context. The lower-case suffix row below expects none.
    fixture.add(IndexKind::Achievement, "", kAchievementFile);
    fixture.add(IndexKind::LocalisationKey, "OTHER", "/game/loc.yml", {}, [](LocEntry& e) { e.text = "x"; });
  }

  std::optional<LocHover> hover(Position at) {
    return localisation_hover(LocHoverInputs{file, kDocument, lines, at, fixture.index(), colours});
  }

  IndexFixture fixture;
  LocFile file;
  LineIndex lines;
  // Deliberately differs from the built-in Y, #FFBD00, so a preview shows which of the two sources
  // was used.
  TextColorHexMap colours = {{"Y", "#FF0000"}};
};

TEST_F(LocHoverTest, KeyOfAnAchievementName) {
  const auto got = hover({1, 4});
  ASSERT_TRUE(got);
  // The outer list holds rows and the inner one {colour, text} pieces, with the blank as a piece
  // of its own. OTHER has the text "x", so the preview draws "Hello x" while the raw line keeps
  // $OTHER$.
  const std::string preview =
      image_of(test::preview_svg_of({{{"#FFFFFF", "Hello"}, {"#FFFFFF", " "}, {"#FFFFFF", "x"}}}));
  EXPECT_EQ(got->text, "### 🌐 Localization: my_ach_NAME\n\n"
                       "**Context:** Name for Achievement `my_ach`\n\n"
                       "Defined in: [/nonexistent/common/achievements/a.txt](file:///nonexistent/common/achievements/a.txt)"
                       "\n\n---\n\n"
                       "**Raw:** `Hello $OTHER$`\n\n"
                       "**Preview:**\n\n" +
                           preview);
  EXPECT_EQ(got->range, (Range{{1, 1}, {1, 12}}));
}

TEST_F(LocHoverTest, TextOfTheSameEntry) {
  const auto got = hover({1, 20});
  ASSERT_TRUE(got);
  EXPECT_EQ(got->text, "### 👁️ Localization Preview\n\n" +
                           image_of(test::preview_svg_of({{{"#FFFFFF", "Hello"}, {"#FFFFFF", " "}, {"#FFFFFF", "x"}}})));
  // The cursor is in the text at 20, yet the range is still that of the key, 1 to 12.
  EXPECT_EQ(got->range, (Range{{1, 1}, {1, 12}}));
}

TEST_F(LocHoverTest, RibbonDescriptionAndColours) {
  const auto ribbon = hover({2, 1});
  ASSERT_TRUE(ribbon);
  // The suffix picks the first word, DESC giving "Description" where NAME gives "Name"; is_ribbon
  // turns "Achievement" into "Ribbon".
  EXPECT_NE(ribbon->text.find("**Context:** Description for Ribbon `my_rib`\n\nDefined in: "), std::string::npos)
      << ribbon->text;
  const auto coloured = hover({3, 15});
  ASSERT_TRUE(coloured);
  EXPECT_EQ(coloured->text, "### 👁️ Localization Preview\n\n" + image_of(test::preview_svg_of({{{"#FF0000", "yellow"}}})))
      << "the request's text colours come before the built-in table";
}

// Which form the cursor gets, or none.
TEST_F(LocHoverTest, FormUnderTheCursor) {
  enum Form { None, Key, Text };
  struct Case {
    const char* name;
    Position at;
    Form form;
    bool context;
  };
  const Case cases[] = {
      {"language header", {0, 3}, None, false},
      {"blank before the key", {1, 0}, None, false},
      {"key start", {1, 1}, Key, true},
      {"key end, inclusive", {1, 12}, Key, true},
      {"version digit", {1, 13}, None, false},
      {"blank before the quote", {1, 14}, None, false},
      {"text start", {1, 16}, Text, false},
      {"text end, inclusive", {1, 29}, Text, false},
      {"after the closing quote", {1, 30}, None, false},
      {"lower-case suffix gets no context", {4, 3}, Key, false},
      {"UTF-16 end of a non-ASCII text", {5, 15}, Text, false},
      {"past a non-ASCII text", {5, 16}, None, false},
      {"comment line", {6, 4}, None, false},
      {"past the last line", {9, 0}, None, false},
  };
  for (const Case& c : cases) {
    const auto got = hover(c.at);
    // A mismatch here leaves the test at once, so later rows are not run; the EXPECT checks below
    // let the loop go on.
    ASSERT_EQ(got.has_value(), c.form != None) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->text.starts_with("### 🌐 Localization: "), c.form == Key) << c.name;
    EXPECT_EQ(got->text.starts_with("### 👁️ Localization Preview\n\n"), c.form == Text) << c.name;
    EXPECT_EQ(got->text.find("**Context:**") != std::string::npos, c.context) << c.name;
  }
}

// Removing the suffix from _NAME leaves an empty achievement name. Context then depends only on
// whether the index holds an entry under that empty name: the first index does and shows empty
// backticks, the second does not and shows no context line.
TEST(LocHoverBareSuffix, KeyNamedOnlyTheSuffix) {
  const std::string doc = "l_english:\n _NAME:0 \"v\"\n";
  const LocFile file = parse_localisation(doc, "/mod/localisation/b_l_english.yml");
  const LineIndex lines(doc);
  const TextColorHexMap colours;
  IndexFixture with, without;
  with.add(IndexKind::Achievement, "", kAchievementFile);
  const auto a = localisation_hover(LocHoverInputs{file, doc, lines, {1, 2}, with.index(), colours});
  const auto b = localisation_hover(LocHoverInputs{file, doc, lines, {1, 2}, without.index(), colours});
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->text.find("**Context:** Name for Achievement ``"), std::string::npos) << a->text;
  EXPECT_EQ(b->text.find("**Context:**"), std::string::npos) << b->text;
}

TEST(TextColorHex, CollectsTheLayerInForce) {
  IndexFixture fixture;
  const auto colour = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Captures by value, because the returned lambda runs after the three parameters have gone out
    // of scope.
    return [=](TextColorRecord& c) {
      c.r = r;
      c.g = g;
      c.b = b;
    };
  };
  fixture.add(IndexKind::TextColour, "Y", "/game/interface/core.gfx", {}, colour(255, 189, 0));
  fixture.add(IndexKind::TextColour, "b", "/game/interface/core.gfx", {}, colour(1, 2, 3));
  fixture.add(IndexKind::TextColour, "R", "/game/interface/core.gfx", {}, colour(0, 0, 0));
  fixture.add(IndexKind::TextColour, "R", "/mod/interface/core.gfx", {}, colour(171, 205, 239));
  // R has two definitions and only the mod's survives: 171, 205, 239 gives #ABCDEF. Digits are
  // upper case and padded to two places, so 1, 2, 3 becomes #010203.
  const TextColorHexMap want = {{"Y", "#FFBD00"}, {"b", "#010203"}, {"R", "#ABCDEF"}};
  EXPECT_EQ(collect_text_color_hex(fixture.index().text_colours), want);
}

}  // namespace
}  // namespace qmk
