/*
 * Checks the steps that turn localisation text into a preview image. References between dollar
 * signs are first expanded through the localisation map, under limits on depth, output size and
 * lookups. The result is then split into coloured runs, with bracket commands, flags, icons and
 * escapes rewritten as readable labels, and finally drawn as an SVG. The tests take expansion,
 * colour lookup and span building separately, then run them together through render_loc_preview.
 * Tests that need a map fill it through loc() before calling the code under test.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "features/hover/loc_preview_text.h"
#include "support/index_fixture.h"
#include "support/preview_image.h"

namespace qmk {
namespace {

using test::IndexFixture;

// White is expected both for text before any colour code and for text after a reset.
constexpr const char* W = "#FFFFFF";

class LocPreview : public ::testing::Test {
 protected:
  void loc(std::string_view key, std::string_view text) {
    fixture.add(IndexKind::LocalisationKey, key, "/game/localisation/english/a_l_english.yml", {},
                [&](LocEntry& e) { e.text = std::string(text); });
  }
  const LocalisationMap& map() { return fixture.index().localisation_keys; }

  IndexFixture fixture;
};

TEST_F(LocPreview, VariableExpansion) {
  loc("B", "x");
  loc("SELF", "a$SELF$");
  loc("CYC_A", "x$CYC_B$");
  loc("CYC_B", "y$CYC_A$");
  loc("TWICE", "$B$$B$");
  loc("ESC", "\\n$B$");
  // A chain of twelve distinct keys: K1 -> K2 -> ... -> K12.
  for (int i = 1; i <= 12; ++i) loc("K" + std::to_string(i), std::to_string(i) + "-$K" + std::to_string(i + 1) + "$");
  struct Case {
    const char* text;
    std::uint32_t depth;
    const char* want;
  };
  // The second column is the depth at which expansion starts. A reference met at depth 10 is still
  // replaced, but its text goes in unexpanded; at 11 nothing is replaced. From 0, K1 is met at
  // depth 0 and K11 at depth 10, so $K12$ remains.
  const Case cases[] = {
      {"$B$ and $C$", 0, "x and $C$"},
      {"$SELF$", 0, "a$SELF$"},                 // a key on its own expansion path stays as written
      {"$CYC_A$", 0, "xy$CYC_A$"},              // so does a cycle through another key
      {"$TWICE$ $B$", 0, "xx x"},               // siblings are not on each other's path
      {"$ESC$", 0, "\\nx"},                     // escapes stay for the preview
      {"$K1$", 0, "1-2-3-4-5-6-7-8-9-10-11-$K12$"},  // the eleventh reference is inserted as written
      {"$K1$", 10, "1-$K2$"},
      {"$K1$", 11, "$K1$"},
      {"5$$ and 3$$", 0, "5$$ and 3$$"},        // tries the key " and 3", which is missing
      {"$b$", 0, "$b$"},                        // keys are case-sensitive
      {"$$B$", 0, "$x"},
      {"no references", 0, "no references"},
      {"", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(expand_loc_variables(c.text, map(), c.depth), c.want) << c.text;
}

// Wide fan-outs through distinct keys stop at the output and lookup caps instead of growing without bound.
TEST_F(LocPreview, ExpansionIsBounded) {
  // Each F or E level refers 16 times to the next. F1 is met at depth 0 and F11 at depth 10, the
  // last depth still replaced, so the depth limit does not stop the growth. Uncapped, refs would
  // yield 16^11 copies of the eight-byte leaf.
  std::string refs, empty_refs;
  for (int k = 0; k < 16; ++k) refs += "$F1$";
  for (int i = 1; i <= 10; ++i) {
    std::string next;
    for (int k = 0; k < 16; ++k) next += "$F" + std::to_string(i + 1) + "$";
    loc("F" + std::to_string(i), next);
    std::string next_empty;
    for (int k = 0; k < 16; ++k) next_empty += "$E" + std::to_string(i + 1) + "$";
    loc("E" + std::to_string(i), next_empty);
  }
  loc("F11", "abcdefgh");
  // An empty leaf adds no output, so the size cap alone would not stop the 16^10 visits to E11.
  // The lookup cap has to, and the references left over show that it did.
  loc("E11", "");
  const std::string big = expand_loc_variables(refs, map(), 0);
  EXPECT_LE(big.size(), kMaxExpandedBytes);
  EXPECT_TRUE(big.starts_with("abcdefghabcdefgh")) << big.substr(0, 40);
  const std::string small = expand_loc_variables("$E1$", map(), 0);
  EXPECT_LE(small.size(), kMaxExpandedBytes);
  EXPECT_NE(small.find("$E"), std::string::npos) << "references past the lookup cap stay as written";
}

TEST_F(LocPreview, CutOnACharacterBoundary) {
  // Twice the cap in bytes, made of two-byte characters. The single "a" in front shifts them to
  // odd offsets, so whole characters always give an odd total: 1 + 2n.
  std::string wide;
  for (std::size_t i = 0; i < kMaxExpandedBytes; ++i) wide += "\xC3\xA9";
  loc("WIDE", wide);
  const std::string out = expand_loc_variables("a$WIDE$", map(), 0);
  EXPECT_LE(out.size(), kMaxExpandedBytes);
  EXPECT_EQ(out.size() % 2, 1u) << "no half character at the end";
}

TEST(LocColorHex, BuiltInTable) {
  // Codes are case-sensitive: B is blue and b is black, while R is red and r is unknown. Unknown,
  // empty and longer codes fall back to white, as does "!".
  const std::pair<const char*, const char*> cases[] = {
      {"0", "#CB00CB"}, {"1", "#8078D3"}, {"2", "#5170F3"}, {"3", "#518FDC"}, {"4", "#5ABEE7"}, {"5", "#3FB5C2"},
      {"6", "#77CCBA"}, {"7", "#99D199"}, {"8", "#CCA333"}, {"9", "#FCA97D"}, {"B", "#0000FF"}, {"C", "#23CEFF"},
      {"G", "#009F03"}, {"H", "#FFBD00"}, {"L", "#C3B091"}, {"O", "#FF7019"}, {"R", "#FF3232"}, {"Y", "#FFBD00"},
      {"b", "#000000"}, {"g", "#B0B0B0"}, {"t", "#FF4C4D"}, {"W", "#FFFFFF"}, {"!", "#FFFFFF"}, {"", "#FFFFFF"},
      {"RR", "#FFFFFF"}, {"r", "#FFFFFF"},
  };
  for (const auto& [code, hex] : cases) EXPECT_EQ(loc_color_hex(code), hex) << code;
}

TEST(LocPreviewSpans, ColourRuns) {
  const TextColorHexMap none;
  // Defines "!" to show that a reset ignores the map and stays white, whereas W does follow it.
  const TextColorHexMap defined = {{"Y", "#FF0000"}, {"!", "#123456"}, {"W", "#00FF00"}};
  struct Case {
    const char* text;
    const TextColorHexMap* colours;
    std::vector<PreviewSpan> want;
  };
  // A null map and an empty one both lead to the built-in table. A section sign followed by a
  // blank is no code and stays in the text, and a code with nothing after it adds no empty run.
  // When adding rows, split the literal if the code letter is a hex digit, such as B or b, or the
  // \xA7 escape will absorb it.
  const std::vector<Case> cases = {
      {"\xC2\xA7Yyellow\xC2\xA7! white", &none, {{"yellow", "#FFBD00"}, {" white", W}}},
      {"\xC2\xA7Yyellow\xC2\xA7! white", &defined, {{"yellow", "#FF0000"}, {" white", W}}},
      {"\xC2\xA7Yyellow", nullptr, {{"yellow", "#FFBD00"}}},
      {"\xC2\xA7R: danger\xC2\xA7!", &none, {{": ", "#FF3232"}, {"danger", "#FF3232"}}},
      {"\xC2\xA7!x", &defined, {{"x", W}}},
      {"\xC2\xA7Wx", &none, {{"x", W}}},
      {"\xC2\xA7Wx", &defined, {{"x", "#00FF00"}}},
      {"\xC2\xA7Y\xC2\xA7!", &none, {}},
      {"", &none, {}},
      {"50\xC2\xA7 off", &none, {{"50\xC2\xA7 off", W}}},
      {"a\xC2\xA7Y", &none, {{"a", W}}},
      // The leading blanks and punctuation of a segment before a code are a run of their own;
      // the last segment stays whole.
      {"\xC2\xA0(x)\xC2\xA7G, y", &none, {{"\xC2\xA0(", W}, {"x)", W}, {", y", "#009F03"}}},
      {"...\xC2\xA7G", &none, {{"...", W}}},
  };
  for (const Case& c : cases) EXPECT_EQ(loc_preview_spans(c.text, nullptr, c.colours), c.want) << c.text;
}

// Drops colours and run boundaries, so the table below checks the rewritten text only.
std::string joined(const std::vector<PreviewSpan>& spans) {
  std::string out;
  for (const PreviewSpan& s : spans) out += s.text;
  return out;
}

TEST(LocPreviewSpans, LabelsAndEscapes) {
  // With a null map no reference is expanded, yet a doubled dollar sign still shrinks to one. A
  // flag takes exactly three letters, leaving MANY behind, and an icon drops a numeric suffix but
  // keeps "|x". In the last row the bracket step first gives "**[Scope: @GER]**", and the flag
  // step then rewrites the @GER inside it.
  const std::pair<const char*, const char*> cases[] = {
      {"[Root.GetName]", "**[Scope: Root.GetName]**"},
      {"[GetDate]", "**[Scope: GetDate]**"},
      {"[date]", "**[date]**"},
      {"[\xC3\x89lan]", "**[Scope: \xC3\x89lan]**"},  // a non-ASCII capital letter
      {"[\xC3\xA9lan]", "**[\xC3\xA9lan]**"},
      {"[?var|%]", "**[Variable: var]**"},
      {"[?var]", "**[Variable: var]**"},
      {"[?x:y]", "**[Condition: ?x:y]**"},
      {"[a:b?]", "**[Condition: a:b?]**"},
      {"[Root.GetName|Y]", "**[Format: Root.GetName|Y]**"},
      {"[] and [[a]", "[] and **[[a]**"},
      {"@GER", "**[Flag: GER]**"},
      {"@GERMANY", "**[Flag: GER]**MANY"},
      {"@GE", "@GE"},
      {"\xC2\xA3pol_power|2", "**[Icon: pol_power]**"},
      {"\xC2\xA3pol_power|x", "**[Icon: pol_power]**|x"},
      {"\xC2\xA3 x", "\xC2\xA3 x"},
      {"a\\r\\nb", "a\nb"},
      {"a\\nb", "a\nb"},
      {"say \\\"hi\\\"", "say \"hi\""},
      {"100$$", "100$"},
      {"5$$ and 3$$", "5$ and 3$"},
      {"[x]@ABC", "**[x]****[Flag: ABC]**"},
      {"[@GER]", "**[Scope: **[Flag: GER]**]**"},  // each step works on the text of the one before
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(joined(loc_preview_spans(text, nullptr, nullptr)), want) << text;
}

TEST_F(LocPreview, RenderExpandsThroughTheMap) {
  // The line break and the colour code both come from the inserted text, so they take effect only
  // if expansion runs before the text is split into runs.
  loc("B", "\\n\xC2\xA7Rx");
  const TextColorHexMap colours;
  const auto svg = test::decode_preview_svg(render_loc_preview("a$B$", &map(), &colours));
  ASSERT_TRUE(svg);
  // The white run is "a" plus a line break, which leaves an empty white piece at the start of the
  // second row, ahead of the red "x".
  EXPECT_EQ(*svg, test::preview_svg_of({{{W, "a"}}, {{W, ""}, {"#FF3232", "x"}}}));
  EXPECT_EQ(render_loc_preview("\xC2\xA7Y\xC2\xA7!", &map(), &colours), "") << "nothing to draw";
  // Without a map the reference is drawn as written, although B is defined in the fixture.
  const auto unexpanded = test::decode_preview_svg(render_loc_preview("$B$", nullptr, nullptr));
  ASSERT_TRUE(unexpanded);
  EXPECT_EQ(*unexpanded, test::preview_svg_of({{{W, "$B$"}}}));
}

}  // namespace
}  // namespace qmk
