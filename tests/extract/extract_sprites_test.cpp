/*
 * Checks how interface scripts yield sprite records, each a name with its texture file. Most cases
 * run extract, which parses a source and calls extract_sprite_types, and then summarise, which
 * checks the name and file of each record and keeps the texture for comparison. Separate tests
 * cover the key range and the deepest nesting the parser reads. The last ones cover
 * parse_sprite_file, which takes raw text, fills the same kind of output and returns report lines,
 * and the wording of such a line.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "extract/sprites.h"
#include "parser/parser.h"

namespace qmk {
namespace {

constexpr std::string_view kPath = "/game/interface/ideas.gfx";

ExtractorOutput<SpriteRecord> extract(std::string_view source) {
  const ParsedFile file = parse_script(source);
  ExtractorOutput<SpriteRecord> out;
  extract_sprite_types(items_of(file.items), file.text_view(), kPath, out);
  return out;
}

// Name -> texture file.
using Summary = std::map<std::string, std::string>;

// Leaves out the range, so a wrong range does not fail the tables; a test below compares it.
Summary summarise(const ExtractorOutput<SpriteRecord>& out) {
  Summary summary;
  for (const auto& [name, record] : out) {
    EXPECT_EQ(record.name, name);
    EXPECT_EQ(record.file, kPath);
    summary[name] = record.texture_file;
  }
  return summary;
}

TEST(ExtractSpriteTypes, WhichBlocksAreSprites) {
  struct Row {
    std::string_view name;
    std::string_view source;
    Summary expected;
  };
  // A key marks a sprite when it ends in spritetype in any case; pritetype is one letter short,
  // and spriteTypes ends in s and is walked as a plain container. Untagged blocks are searched in
  // file order, going into each before moving on: a level-by-level walk would let deep.dds win
  // over the later top.dds. A sprite's own block is read but not searched, so inner gives no
  // record. The script's doubled backslash is read as one.
  const Row rows[] = {
      {"a sprite in spriteTypes", "spriteTypes = { spriteType = { name = \"GFX_a\" textureFile = \"gfx/a.dds\" } }",
       {{"GFX_a", "gfx/a.dds"}}},
      {"keys in any case", "spriteTypes = { SpriteType = { NAME = GFX_b TEXTUREFILE = b.dds } }", {{"GFX_b", "b.dds"}}},
      {"every kind of sprite type",
       "spriteTypes = { frameAnimatedSpriteType = { name = f texturefile = f.dds } "
       "textSpriteType = { name = t texturefile = t.dds } corneredTileSpriteType = { name = c texturefile = c.dds } "
       "spritetype = { name = s texturefile = s.dds } }",
       {{"f", "f.dds"}, {"t", "t.dds"}, {"c", "c.dds"}, {"s", "s.dds"}}},
      {"at the top level and in any block",
       "spriteType = { name = top texturefile = top.dds }\nx = { y = { spriteType = { name = deep texturefile = d.dds } } }"
       "\n{ spriteType = { name = bare texturefile = b.dds } }",
       {{"top", "top.dds"}, {"deep", "d.dds"}, {"bare", "b.dds"}}},
      {"missing texture or name", "spriteType = { name = a }\nspriteType = { texturefile = b.dds }", {}},
      {"the second name wins", "spriteType = { name = first name = second texturefile = t.dds }", {{"second", "t.dds"}}},
      {"the later sprite of one name wins", "spriteType = { name = a texturefile = 1.dds }\nspriteType = { name = a texturefile = 2.dds }",
       {{"a", "2.dds"}}},
      {"file order decides across depths (deeper first)",
       "w = { v = { spriteType = { name = a texturefile = deep.dds } } }\nspriteType = { name = a texturefile = top.dds }",
       {{"a", "top.dds"}}},
      {"file order decides across depths (deeper last)",
       "spriteType = { name = a texturefile = top.dds }\nw = { v = { spriteType = { name = a texturefile = deep.dds } } }",
       {{"a", "deep.dds"}}},
      {"a numeric name is no text", "spriteType = { name = 12 texturefile = t.dds }", {}},
      {"a non-text value does not replace an earlier text",
       "spriteType = { name = a name = { x } texturefile = t.dds texturefile = 3 }", {{"a", "t.dds"}}},
      {"texture kept as written", "spriteType = { name = a texturefile = \"GFX\\\\Mixed Case.DDS\" }",
       {{"a", "GFX\\Mixed Case.DDS"}}},
      {"sprite blocks are not searched", "spriteType = { name = outer texturefile = o.dds spriteType = { name = inner texturefile = i.dds } }",
       {{"outer", "o.dds"}}},
      {"tagged blocks and scalars are no sprites",
       "spriteType = tag { name = a texturefile = a.dds }\nspriteType = b\nspriteTypes = tag { spriteType = { name = c texturefile = c.dds } }",
       {}},
      {"a key shorter than the suffix or ending otherwise",
       "pritetype = { name = a texturefile = a.dds }\nspriteTypes_x = { name = b texturefile = b.dds }", {}},
      {"name and texture deeper in the sprite are not read", "spriteType = { x = { name = a texturefile = a.dds } }", {}},
  };
  for (const Row& row : rows) EXPECT_EQ(summarise(extract(row.source)), row.expected) << row.name;
}

TEST(ExtractSpriteTypes, RangeIsTheSpriteKey) {
  const auto out = extract("spriteTypes = {\n\tspriteType = {\n\t\tname = \"GFX_a\"\n\t\ttexturefile = \"gfx/a.dds\"\n\t}\n}");
  ASSERT_EQ(out.size(), 1u);
  // A tab counts as one column, so the key starts at 1 and its ten letters end at 11; the braces
  // and the body are not part of the range.
  EXPECT_EQ(out.at("GFX_a").range, (LineColRange{1, 1, 1, 11}));
}

TEST(ExtractSpriteTypes, FoundAtTheDeepestReadNesting) {
  std::string source;
  // The sprite's own block takes the last level, which leaves one less for the wrappers.
  const std::uint32_t wrappers = kMaxBlockDepth - 1;
  // Keyed and bare blocks take turns, so the search has to pass through both kinds; each opens one
  // brace, which the second loop closes.
  for (std::uint32_t i = 0; i < wrappers; ++i) source += i % 2 ? "{ " : "w = { ";
  source += "spriteType = { name = deep texturefile = d.dds }";
  for (std::uint32_t i = 0; i < wrappers; ++i) source += " }";
  EXPECT_EQ(summarise(extract(source)), (Summary{{"deep", "d.dds"}}));
}

// A finding that lost part of the file gets a line; a block left open at the
// end or a closing brace too many loses nothing and gets none.
TEST(ParseSpriteFile, ExtractsAndReportsFindingsThatLosePartOfTheFile) {
  struct Row {
    std::string_view name;
    std::string source;
    Summary sprites;
    std::vector<std::size_t> reported;  // indexes into the parse's findings
  };
  // In the fourth row = = cannot be read as a statement, and its finding, the first of the parse,
  // is the one reported.
  const Row rows[] = {
      {"clean file", "spriteTypes = { spriteType = { name = a texturefile = a.dds } }", {{"a", "a.dds"}}, {}},
      {"unclosed brace keeps the parsed sprites",
       "spriteTypes = {\n spriteType = { name = a texturefile = a.dds }\n spriteType = { name = b texturefile = b.dds }\n",
       {{"a", "a.dds"}, {"b", "b.dds"}}, {}},
      {"closing brace too many",
       "spriteTypes = { spriteType = { name = a texturefile = a.dds } }\n}\n", {{"a", "a.dds"}}, {}},
      {"statement that cannot be read",
       "spriteTypes = {\n spriteType = { name = a texturefile = a.dds }\n = = \n}\n", {{"a", "a.dds"}}, {0}},
      {"byte-order mark", "\xEF\xBB\xBF" "spriteType = { name = a texturefile = a.dds }", {{"a", "a.dds"}}, {}},
  };
  for (const Row& row : rows) {
    ExtractorOutput<SpriteRecord> out;
    const std::vector<std::string> lines = parse_sprite_file(kPath, row.source, out);
    EXPECT_EQ(summarise(out), row.sprites) << row.name;
    // Each line is what the parse reports for the same text.
    const ParsedFile file = parse_script(row.source);
    std::vector<std::string> want;
    for (std::size_t i : row.reported) {
      // Stops before the access below when the parse has fewer findings than the row names.
      ASSERT_LT(i, file.errors.size()) << row.name;
      want.push_back(gfx_parse_failure_line(kPath, file.errors[i]));
    }
    // Comparing whole lists also fails on a line too many, which is how the rows without an index
    // show that nothing was reported.
    EXPECT_EQ(lines, want) << row.name;
  }
}

TEST(ParseSpriteFile, FailureLineText) {
  const ParseError error{ParseMessage("QMK6000 Unexpected token"), LineColRange{3, 7, 3, 9}};
  // The line gives just the start of the range, with the counts as stored: 3:7 out of 3,7 to 3,9.
  EXPECT_EQ(gfx_parse_failure_line("C:\\mod\\interface\\a.gfx", error),
            "Failed to parse GFX file C:\\mod\\interface\\a.gfx at 3:7: QMK6000 Unexpected token");
}

}  // namespace
}  // namespace qmk
