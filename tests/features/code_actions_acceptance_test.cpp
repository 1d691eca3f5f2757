// Every whole-file fix applied once to fixture files and their messy
// variants: no finding of its kinds is left, the tree is the same apart from
// layout and the declared casing, and every comment stays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fix_acceptance.h"
#include "support/paths.h"

namespace qmk {
namespace {

namespace fa = test::fix_acceptance;

TEST(CodeActionsAcceptance, FixturesAndTheirMessyVariants) {
  for (const char* name : {"messy.txt", "commented.txt"}) {
    const std::string text = test::read_file(test::fixtures_dir() / "code_actions" / name);
    for (const auto& [variant, variant_text] : fa::variants(text)) {
      SCOPED_TRACE(std::string(name) + ", " + variant);
      EXPECT_EQ(fa::check_fixes("file:///mod/events/x.txt", variant_text), std::vector<std::string>());
    }
  }
}

// The variants themselves are what they claim, and change no tree or comment.
TEST(CodeActionsAcceptance, VariantsKeepTheTree) {
  const std::string text = test::read_file(test::fixtures_dir() / "code_actions" / "commented.txt");
  for (const auto& [variant, variant_text] : fa::variants(text)) {
    SCOPED_TRACE(variant);
    // Line ends inside quoted text are part of it.
    if (variant != "CR LF") EXPECT_EQ(fa::tree_stream(variant_text), fa::tree_stream(text));
    auto kept = fa::comments(variant_text);
    std::erase(kept, "# note");  // what the brace variant adds
    EXPECT_EQ(kept, fa::comments(text));
  }
  EXPECT_EQ(fa::without_spacing("a = { b = \"x = y\" } # c = d\n"), "a={b=\"x = y\"}# c = d\n");
  EXPECT_EQ(fa::braces_on_next_lines("a = {\n\tb = {\n\t}\n}\n"), "a = # note\n{\n\tb = # note\n\t{\n\t}\n}\n");
  EXPECT_EQ(fa::tabs_as_spaces_with_trailing_blanks("a = {\n\tb = \"x\ny\"\n}"), "a = {  \n    b = \"x\ny\"  \n}");
}

}  // namespace
}  // namespace qmk
