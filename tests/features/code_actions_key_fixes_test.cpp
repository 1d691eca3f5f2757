// Key casing, unit-type casing and texture path fixes computed from small texts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/code_actions/key_fixes.h"
#include "features/code_actions_apply.h"
#include "parser/parser.h"
#include "utils/ascii_case.h"

namespace qmk {
namespace {

using test::slice_of;
using Replaced = std::vector<std::pair<std::string, std::string>>;

// Each edit is reduced to the source text it replaces and its new text, in the order compute
// pushed them, so the expected lists below depend on order but not on columns. The parsed file is
// a local here because compute reads its items and its text view while it runs.
template <class Compute>
Replaced run(const std::string& text, Compute&& compute) {
  const ParsedFile parsed = parse_script(text);
  FormattingEdits edits;
  compute(parsed, edits);
  Replaced out;
  for (const auto& e : edits) out.emplace_back(slice_of(text, e.range), e.text);
  return out;
}

// An empty edit list is an expectation too: the text must come back with no edit at all.
struct Case {
  const char* text;
  Replaced edits;
};

TEST(CodeActionsKeyFixes, CasingConventions) {
  // A key matches as a whole and without regard to case, so "Names" stays although it begins with
  // "Name". The target spelling may raise letters as well as lower them: "spritetypes" gains a
  // capital T, while "TextureFile" becomes all lower case. Nested keys are reported outermost
  // first.
  const Case cases[] = {
      {"Name = x", {{"Name", "name"}}},
      {"NAME = x", {{"NAME", "name"}}},
      {"name = x", {}},
      {"spritetypes = {\n}", {{"spritetypes", "spriteTypes"}}},
      {"ButtonType = x", {{"ButtonType", "buttonType"}}},
      {"Names = x", {}},
      {"TextureFile = gfx/a.dds", {{"TextureFile", "texturefile"}}},
      {"SpriteTypes = { SpriteType = { NAME = a } }",
       {{"SpriteTypes", "spriteTypes"}, {"SpriteType", "spriteType"}, {"NAME", "name"}}},
      {"{ ORIGO = x }", {{"ORIGO", "origo"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(run(c.text, [](const ParsedFile& p, FormattingEdits& e) { fix_casing_conventions(p.items, e, p.text_view()); }),
              c.edits);
  }
  // Names of the mod's own keep their spelling.
  const auto defined = [](std::string_view name) { return name == "Name" || name == "my_effect"; };
  // "Country" is rewritten at the top level but kept inside set_variable, check_variable and a
  // block whose key the callback reports as defined, here my_effect. "Set_Variable" shows that the
  // enclosing key is matched without regard to case, and the x block shows that the protection
  // reaches deeper levels. The "Country" and "Types" row shows that passing a callback does not
  // switch the casing edits off elsewhere.
  const Case own[] = {
      {"set_variable = { Country = 1 }", {}},
      {"check_variable = { Country > 1 }", {}},
      {"add_to_temp_variable = { x = { Name = 1 } }", {}},
      {"Set_Variable = { Country = 1 }", {}},
      {"country_event = { Name = x }", {}},
      {"my_effect = { Country = GER }", {}},
      {"Country = { Types = x }", {{"Country", "country"}, {"Types", "types"}}},
      {"characters = { Name = { Name = x } }", {}},
  };
  for (const auto& c : own) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(run(c.text, [&](const ParsedFile& p, FormattingEdits& e) {
                fix_casing_conventions(p.items, e, p.text_view(), defined);
              }),
              c.edits);
  }

  // No two spellings fold to the same text.
  const auto spellings = conventional_key_spellings();
  // The count is pinned, so adding or removing a spelling means changing this number as well.
  ASSERT_EQ(spellings.size(), 17u);
  // Starting j at i + 1 compares each pair once and never a spelling with itself. Two entries
  // equal but for case would give one key two conventional forms.
  for (std::size_t i = 0; i < spellings.size(); ++i)
    for (std::size_t j = i + 1; j < spellings.size(); ++j) EXPECT_FALSE(equals_ignore_ascii_case(spellings[i], spellings[j]));
}

TEST(CodeActionsKeyFixes, PathSeparators) {
  // The C++ literals double each backslash, so the first row's script holds two between folders
  // and the fifth holds four; either run becomes one slash. The edit covers the whole value with
  // its quotes, and an unquoted path gains quotes when it is rewritten. An unquoted path whose
  // separators are already right stays unquoted, as in gfx/a.dds.
  const Case cases[] = {
      // Backslashes survive only escaped inside quotes.
      {"texturefile = \"gfx\\\\interface\\\\a.dds\"", {{"\"gfx\\\\interface\\\\a.dds\"", "\"gfx/interface/a.dds\""}}},
      {"texturefile = \"gfx//a.dds\"", {{"\"gfx//a.dds\"", "\"gfx/a.dds\""}}},
      {"texturefile = gfx///a.dds", {{"gfx///a.dds", "\"gfx/a.dds\""}}},
      {"texturefile = gfx////a.dds", {{"gfx////a.dds", "\"gfx/a.dds\""}}},
      {"texturefile = \"gfx\\\\\\\\a.dds\"", {{"\"gfx\\\\\\\\a.dds\"", "\"gfx/a.dds\""}}},
      {"TEXTUREFILE = gfx//a.dds", {{"gfx//a.dds", "\"gfx/a.dds\""}}},
      {"texturefile = gfx/a.dds", {}},
      {"texturefile = 5", {}},
      {"texturefiles = gfx//a.dds", {}},
      {"spriteType = { texturefile = gfx//a.dds }", {{"gfx//a.dds", "\"gfx/a.dds\""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(run(c.text, [](const ParsedFile& p, FormattingEdits& e) { fix_path_separators(p.items, e, p.text_view()); }),
              c.edits);
  }
}

TEST(CodeActionsKeyFixes, UnitTypeCasing) {
  // The index holds "infantry" and "artillery".
  const UnitTypeSpelling spelling = [](std::string_view name) -> std::optional<std::string> {
    // The exact comparison has to come first, since the comparison that ignores case also accepts
    // identical text and would offer "infantry" as a replacement for itself. No value therefore
    // means either already right or unknown, which is how "Cavalry" ends up unchanged.
    for (const std::string known : {"infantry", "artillery"}) {
      if (name == known) return std::nullopt;
      if (equals_ignore_ascii_case(name, known)) return known;
    }
    return std::nullopt;
  };
  // With no filter every misspelt unit type is edited. With "artillery" the "Infantry" beside it
  // is left, and the filter still matches the key written "ARTILLERY".
  struct UnitCase {
    const char* text;
    std::optional<std::string_view> filter;
    Replaced edits;
  };
  // A key counts when it sits directly in a regiments or support block and has a block as its
  // value, so "Infantry = 1" and a top-level "Infantry" stay. A tag matters on one level and not
  // the other: "support = rgb { ... }" is skipped, but "Artillery = rgb { }" is still edited.
  const UnitCase cases[] = {
      {"regiments = { Infantry = { x = 0 y = 0 } }", std::nullopt, {{"Infantry", "infantry"}}},
      {"regiments = { infantry = { x = 0 y = 0 } }", std::nullopt, {}},
      {"regiments = { Infantry = 1 }", std::nullopt, {}},
      {"regiments = { Cavalry = { } }", std::nullopt, {}},
      {"regiments = { Infantry = { } ARTILLERY = { } }", "artillery", {{"ARTILLERY", "artillery"}}},
      {"Support = { ARTILLERY = { } }", std::nullopt, {{"ARTILLERY", "artillery"}}},
      {"support = rgb { Infantry = { } }", std::nullopt, {}},
      {"Infantry = { }", std::nullopt, {}},
      {"t = { a = { regiments = { INFANTRY = { } } } support = { Artillery = rgb { } } }", std::nullopt,
       {{"INFANTRY", "infantry"}, {"Artillery", "artillery"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(run(c.text,
                  [&](const ParsedFile& p, FormattingEdits& e) {
                    fix_unit_type_casing(spelling, p.items, e, p.text_view(), c.filter);
                  }),
              c.edits);
  }
}

}  // namespace
}  // namespace qmk
