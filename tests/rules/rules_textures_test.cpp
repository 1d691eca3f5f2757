/*
 * Checks which texture paths in script text count as found and what is reported for the rest. Each
 * table row goes through run_pass, which parses the text, gives texture_path_rule a document path
 * under "mod" and a "game" folder, and reduces the diagnostics to code and message for an ordered
 * comparison. Two further tests cover what that reduction drops (data, severity, range) and how
 * TextureProber::contained_parts splits a path. The expectations depend on real files below
 * textures_dir().
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "rules/gfx_textures.h"
#include "rules/rules_harness.h"
#include "support/index_fixture.h"
#include "support/paths.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;
using test::IndexFixture;
using test::RuleHarness;

fs::path textures_dir() { return test::fixtures_dir() / "rules" / "textures"; }

struct Finding {
  std::string code;  // "" for the not-found warning
  std::string message;
  friend bool operator==(const Finding&, const Finding&) = default;
};

std::ostream& operator<<(std::ostream& os, const Finding& f) { return os << "[" << f.code << "] " << f.message; }

// Builds a new index and harness on every call, so no case sees another's state. Findings keep the
// order in which the rule emits them, and expected lists must follow it.
std::vector<Finding> run_pass(const std::string& text, bool styling) {
  IndexFixture fx;
  RuleHarness h(text, "file:///x.gfx", fx.index(), false, styling, {(textures_dir() / "game").string()});
  std::vector<Diagnostic> out;
  texture_path_rule((textures_dir() / "mod" / "interface" / "x.gfx").string(), h.parsed.items, h.context, out);
  std::vector<Finding> found;
  // A diagnostic without a code becomes "", so an absent code and an empty one look alike here;
  // SuggestionDataAndRange checks that it is really absent.
  for (const Diagnostic& d : out) found.push_back({d.code.value_or(""), d.message});
  return found;
}

Finding missing(const std::string& path) { return {"", "Texture file not found: '" + path + "'"}; }
Finding separator(const std::string& suggestion) {
  return {"styling_path_separator", "Use single forward slashes in texture paths. Suggestion: '" + suggestion + "'."};
}

struct TextureCase {
  std::string name;
  std::string text;
  bool styling;
  std::vector<Finding> expected;
};

class RulesTextures : public ::testing::TestWithParam<TextureCase> {};

TEST_P(RulesTextures, Findings) {
  const TextureCase& c = GetParam();
  EXPECT_EQ(run_pass(c.text, c.styling), c.expected) << c.text;
}

// The doubled-slash rows expect the separator finding alone, so the file must still be found. Seen
// from mod/interface, "../../outside.dds" leads to the file that AbsolutePathNeverProbed asserts
// to exist, yet it has to be reported as missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, RulesTextures,
    ::testing::Values(
        TextureCase{"found_under_root", "s = { texturefile = \"gfx/interface/Icon_Big.dds\" }", true, {}},
        TextureCase{"letter_case_differs", "s = { textureFile = gfx/Interface/icon_big.DDS }", true, {}},
        TextureCase{"doubled_slashes", "s = { texturefile = \"gfx//interface//Icon_Big.dds\" }", true,
                    {separator("gfx/interface/Icon_Big.dds")}},
        TextureCase{"backslashes", "s = { texturefile = \"gfx\\\\interface\\\\Icon_Big.dds\" }", true,
                    {separator("gfx/interface/Icon_Big.dds")}},
        TextureCase{"run_of_slashes_collapsed", "s = { texturefile = \"gfx///interface/Icon_Big.dds\" }", true,
                    {separator("gfx/interface/Icon_Big.dds")}},
        TextureCase{"styling_off", "s = { texturefile = \"gfx//interface//Icon_Big.dds\" }", false, {}},
        TextureCase{"empty_path_means_no_texture", "s = { textureFile = \"\" }", true, {}},
        TextureCase{"missing_upper_key", "TEXTUREFILE = missing.dds", false, {missing("missing.dds")}},
        TextureCase{"document_folder", "a = { b = { c = { texturefile = local.dds } } }", false, {}},
        TextureCase{"climbing_out_not_probed", "texturefile = \"../../outside.dds\"", false,
                    {missing("../../outside.dds")}},
        TextureCase{"dot_dot_inside_root", "texturefile = \"gfx/other/../interface/Icon_Big.dds\"", false, {}},
        TextureCase{"block_value_visited", "texturefile = { texturefile = nope.dds }", false, {missing("nope.dds")}}),
    [](const auto& info) { return info.param.name; });

TEST(RulesTextures, AbsolutePathNeverProbed) {
  const std::string absolute = (textures_dir() / "outside.dds").generic_string();
  // The file has to exist, or the missing report expected below would prove nothing about probing.
  ASSERT_TRUE(fs::exists(absolute));
  EXPECT_EQ(run_pass("texturefile = \"" + absolute + "\"", false), std::vector<Finding>{missing(absolute)});
}

TEST(RulesTextures, SuggestionDataAndRange) {
  IndexFixture fx;
  RuleHarness h("texturefile = \"a//b.dds\"", "file:///x.gfx", fx.index(), false, true);
  std::vector<Diagnostic> out;
  texture_path_rule("/nonexistent/x.gfx", h.parsed.items, h.context, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].data, Json("a/b.dds"));
  EXPECT_EQ(out[0].severity, DiagnosticSeverity::Information);
  // The range includes both quotes: 'texturefile = ' fills columns 0 to 13, and the quoted value's
  // ten characters end before column 24.
  EXPECT_EQ(out[0].range, (Range{{0, 14}, {0, 24}}));
  EXPECT_EQ(out[1].severity, DiagnosticSeverity::Warning);
  EXPECT_FALSE(out[1].code.has_value());
}

TEST(RulesTextures, ContainedParts) {
  using P = std::vector<std::string>;
  EXPECT_EQ(TextureProber::contained_parts("a/./b//c"), (P{"a", "b", "c"}));
  EXPECT_EQ(TextureProber::contained_parts("a/../b"), (P{"b"}));
  // Depth decides this: "a" gives 1, the first ".." returns to 0 and the second would leave the
  // root, so there is no result.
  EXPECT_FALSE(TextureProber::contained_parts("a/../../b"));
  EXPECT_FALSE(TextureProber::contained_parts("/etc/passwd"));
  EXPECT_FALSE(TextureProber::contained_parts("C:\\x.dds"));
  EXPECT_FALSE(TextureProber::contained_parts(""));
}

}  // namespace
}  // namespace qmk
