/*
 * Checks how coloured text runs are broken into lines and drawn as an SVG picture encoded in
 * base64. The line tests call the breaking step directly, while the picture tests go through the
 * full renderer and decode its result before comparing. One test spells out the complete SVG,
 * others compare with a helper that builds the expected markup, and the last reads single
 * attributes to check the background and its contrast.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/hover/loc_preview_image.h"
#include "support/preview_image.h"

namespace qmk {
namespace {

constexpr const char* W = "#FFFFFF";
constexpr const char* R = "#FF3232";

// Each line as its run texts, "|" between runs; colours are checked separately.
std::vector<std::string> line_texts(const std::vector<PreviewLine>& lines) {
  std::vector<std::string> out;
  for (const PreviewLine& line : lines) {
    std::string joined;
    // The bar goes only between runs, so a space run shows as "| |" and an empty run between two
    // others as "||".
    for (std::size_t i = 0; i < line.size(); ++i) joined += (i ? "|" : "") + line[i].text;
    out.push_back(joined);
  }
  return out;
}

TEST(PreviewImage, LineBreaking) {
  // The lengths sit around a limit of 83 characters: 41 + 1 + 41 is 83 and fits, while 41 + 1 + 42
  // is 84 and breaks. The word of 100 goes past the limit by itself.
  const std::string a41(41, 'a'), a42(42, 'a'), a81(81, 'x'), a100(100, 'z');
  // These 83 characters take 166 bytes and fill a line exactly, so the space and the letter after
  // them must move on.
  std::string e83;
  for (int i = 0; i < 83; ++i) e83 += "\xC3\xA9";  // é, two bytes, one character
  struct Case {
    const char* name;
    std::vector<PreviewSpan> runs;
    std::vector<std::string> lines;
  };
  // A break at a space removes that space, but a single word is never split, even at 100
  // characters. A new run may start a line in the middle of a word: 81 plus ab makes 83, so cd
  // goes to the next line without any space before it. A final line feed leaves an empty last
  // line, and two spaces in a row keep an empty word between them.
  const std::vector<Case> cases = {
      {"one word", {{"Hello", W}}, {"Hello"}},
      {"41 + space + 41 fills one line", {{a41 + " " + a41, W}}, {a41 + "| |" + a41}},
      {"41 + space + 42 breaks", {{a41 + " " + a42, W}}, {a41, a42}},
      {"a long word stays whole", {{a100, W}}, {a100}},
      {"a run continuing a word at the limit", {{a81, W}, {"ab", R}, {"cd", W}}, {a81 + "|ab", "cd"}},
      {"a trailing line feed", {{"abc\n", W}}, {"abc", ""}},
      {"an empty line between", {{"a\n\nb", W}}, {"a", "", "b"}},
      {"two spaces keep an empty word", {{"x  y", W}}, {"x| || |y"}},
      {"characters, not bytes", {{e83 + " \xC3\xA9", W}}, {e83, "\xC3\xA9"}},
      {"a line feed in a later run", {{"ab", W}, {"c\nd", R}}, {"ab|c", "d"}},
      {"a break drops the space", {{a81 + " abc def", W}}, {a81, "abc| |def"}},
      {"an empty run", {{"", W}}, {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(line_texts(break_preview_lines(c.runs)), c.lines) << c.name;
}

TEST(PreviewImage, RunsKeepTheirColour) {
  const auto lines = break_preview_lines({{"a b", R}, {"c", W}});
  // Has to stop the test on failure, because the first line is indexed next.
  ASSERT_EQ(lines.size(), 1u);
  // A space takes the colour of the run it came from. The c follows b directly, since the boundary
  // between two runs adds no space.
  const PreviewLine want = {{"a", R}, {" ", R}, {"b", R}, {"c", W}};
  EXPECT_EQ(lines[0], want);
}

TEST(PreviewImage, SvgDecodedFromBase64) {
  const std::string image = render_preview_image({{"Hello", W}});
  const auto svg = test::decode_preview_svg(image);
  // Ends the test when decoding fails, since the optional is dereferenced right after, and prints
  // the raw image to show what came back.
  ASSERT_TRUE(svg) << image;
  // Written out in full instead of built by the helper, so that the exact markup is pinned in one
  // place independently of it. A single line gives a height of 20 with the text baseline at 16.
  EXPECT_EQ(*svg,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"600\" height=\"20\" viewBox=\"0 0 600 20\">"
            "<rect x=\"0\" y=\"0\" width=\"600\" height=\"20\" fill=\"#1A1D22\"/>"
            "<text x=\"2\" y=\"16\" font-family=\"monospace\" font-size=\"12\" font-weight=\"bold\" "
            "xml:space=\"preserve\"><tspan fill=\"#FFFFFF\">Hello</tspan></text></svg>");
}

TEST(PreviewImage, SvgLinesAndEscapes) {
  struct Case {
    const char* name;
    std::vector<PreviewSpan> runs;
    std::string svg;
  };
  // Text is escaped as raw characters, so an existing &lt; must become &amp;lt; and appear
  // literally in the picture. An empty line still gets an empty run, with the colour of the text
  // that led to it. Colours are copied into the markup without being converted, as red shows.
  const std::vector<Case> cases = {
      {"second line with an empty run", {{"abc\n", R}}, test::preview_svg_of({{{R, "abc"}}, {{R, ""}}})},
      {"three lines", {{"a\n\nb", W}}, test::preview_svg_of({{{W, "a"}}, {{W, ""}}, {{W, "b"}}})},
      {"less-than", {{"a<b", W}}, test::preview_svg_of({{{W, "a&lt;b"}}})},
      {"apostrophes", {{"'c'", W}}, test::preview_svg_of({{{W, "&apos;c&apos;"}}})},
      {"ampersand", {{"&", W}}, test::preview_svg_of({{{W, "&amp;"}}})},
      {"quote and greater-than", {{"\">", W}}, test::preview_svg_of({{{W, "&quot;&gt;"}}})},
      {"an entity is escaped once more", {{"&lt;", W}}, test::preview_svg_of({{{W, "&amp;lt;"}}})},
      {"colour written as given", {{"x", "red"}}, test::preview_svg_of({{{"red", "x"}}})},
      {"non-ASCII text", {{"\xC3\xA9\xC2\xA7", W}}, test::preview_svg_of({{{W, "\xC3\xA9\xC2\xA7"}}})},
  };
  for (const Case& c : cases) {
    const auto svg = test::decode_preview_svg(render_preview_image(c.runs));
    ASSERT_TRUE(svg) << c.name;
    EXPECT_EQ(*svg, c.svg) << c.name;
  }
}

// The value of `name="..."` in the first tag of `svg` that starts with `tag`.
std::optional<std::string> attribute(const std::string& svg, std::string_view tag, std::string_view name) {
  const std::size_t open = svg.find(std::string(tag));
  if (open == std::string::npos) return std::nullopt;
  // Cuts the tag off before its closing bracket, so that an attribute of a later element cannot be
  // found by mistake.
  const std::string element = svg.substr(open, svg.find('>', open) - open);
  // The leading space makes the name match as a whole. Without it, a search for opacity would also
  // hit the end of fill-opacity.
  const std::string key = " " + std::string(name) + "=\"";
  const std::size_t at = element.find(key);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t start = at + key.size();
  return element.substr(start, element.find('"', start) - start);
}

// Relative luminance (WCAG) of "#RRGGBB".
double luminance(const std::string& hex) {
  // Offsets 1, 3 and 5 select the two hex digits of red, green and blue, after the # sign. For
  // #1A1D22 the red part is 1A, which is 26 of 255 or about 0.102, and becomes about 0.010 once
  // linearised.
  const auto channel = [&](std::size_t at) {
    const double c = std::stoi(hex.substr(at, 2), nullptr, 16) / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  // The weights add up to 1, so white gives 1 and black gives 0.
  return 0.2126 * channel(1) + 0.7152 * channel(3) + 0.0722 * channel(5);
}

// Light editor themes show the picture on white: the picture brings its own
// opaque dark ground, drawn first and covering it whole, on which the
// game's white and yellow text keep a readable contrast.
TEST(PreviewImage, OpaqueDarkBackgroundUnderTheText) {
  // Uses two lines and two colours, so the background has to cover more than the height of one
  // line.
  const std::string image = render_preview_image({{"Hello\nworld", W}, {" yellow", "#FFBD00"}});
  const auto svg = test::decode_preview_svg(image);
  ASSERT_TRUE(svg) << image;
  const std::size_t rect = svg->find("<rect");
  ASSERT_NE(rect, std::string::npos) << *svg;
  // SVG paints elements in document order, so a rectangle placed after the text would hide it.
  EXPECT_LT(rect, svg->find("<text")) << "drawn before the text";
  EXPECT_EQ(attribute(*svg, "<rect", "x"), "0");
  EXPECT_EQ(attribute(*svg, "<rect", "y"), "0");
  // Compared with the size of the root element instead of fixed numbers, so the check holds for
  // any number of lines.
  EXPECT_EQ(attribute(*svg, "<rect", "width"), attribute(*svg, "<svg", "width"));
  EXPECT_EQ(attribute(*svg, "<rect", "height"), attribute(*svg, "<svg", "height"));
  EXPECT_FALSE(attribute(*svg, "<rect", "opacity"));
  EXPECT_FALSE(attribute(*svg, "<rect", "fill-opacity"));
  const auto fill = attribute(*svg, "<rect", "fill");
  ASSERT_TRUE(fill);
  // Seven characters rule out a form with alpha digits, and they also guarantee the digits that
  // luminance reads.
  ASSERT_EQ(fill->size(), 7u) << "#RRGGBB, no alpha: " << *fill;
  ASSERT_EQ(fill->front(), '#');
  EXPECT_LT(luminance(*fill), 0.05) << *fill;
  // The ratio is the WCAG contrast formula, and 7 is its strictest level for normal text. On
  // #1A1D22, whose luminance is about 0.012, white reaches about 17 and the yellow about 10.
  for (const char* text : {"#FFFFFF", "#FFBD00"})
    EXPECT_GT((luminance(text) + 0.05) / (luminance(*fill) + 0.05), 7.0) << text;
}

}  // namespace
}  // namespace qmk
