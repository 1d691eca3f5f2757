/*
 * Checks how script text becomes portrait records. Most cases go through extract, which parses a
 * script, runs extract_portraits on its items and has describe flatten the result, so a table row
 * needs just a script and its expected text. The other tests call the extractor or
 * collect_portrait_sprites directly, to look at the file, the key range, a list that already has
 * entries, and deep nesting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "extract/path_text.h"
#include "extract/portraits.h"
#include "parser/parser.h"

namespace qmk {
namespace {

std::string join(const std::vector<std::string>& list) {
  std::string s;
  // The comma goes in front of each entry but the first, so an empty list gives an empty string.
  for (std::size_t i = 0; i < list.size(); ++i) s += (i ? "," : "") + list[i];
  return s;
}

// One line per definition, in name order: kind, continent name, the flags
// that are set, political ideologies and sprites.
std::string describe(const ExtractorOutput<PortraitRecord>& out) {
  std::vector<std::string> names;
  for (const auto& [name, record] : out) names.push_back(name);
  // Sorting makes the text independent of the order in which the output iterates.
  std::sort(names.begin(), names.end());
  std::string s;
  for (const std::string& name : names) {
    const PortraitRecord& p = out.at(name);
    // Prints the record's own name, not the key it was found under, so a mismatch between the two
    // shows in the text.
    s += p.name;
    s += p.kind == PortraitKind::Default ? " default" : p.kind == PortraitKind::Continent ? " continent" : " tag";
    if (p.continent_name) s += " continent_name=" + *p.continent_name;
    const std::pair<bool, std::string_view> flags[] = {{p.has_army, "army"},           {p.has_navy, "navy"},
                                                       {p.has_political, "political"}, {p.has_operative, "operative"},
                                                       {p.has_scientist, "scientist"}, {p.has_male, "male"},
                                                       {p.has_female, "female"}};
    for (const auto& [set, label] : flags) {
      if (set) s += " " + std::string(label);
    }
    if (!p.political_ideologies.empty()) s += " ideologies=" + join(p.political_ideologies);
    if (!p.sprites.empty()) s += " sprites=" + join(p.sprites);
    s += '\n';
  }
  return s;
}

std::string extract(std::string_view script) {
  // The items and the text view are both taken from this object, so it has to stay alive until the
  // extraction is done.
  const ParsedFile file = parse_script(script);
  ExtractorOutput<PortraitRecord> out;
  extract_portraits(items_of(file.items), file.text_view(), "portraits/x.txt", out);
  return describe(out);
}

TEST(ExtractPortraits, Records) {
  struct Row {
    std::string_view label, script, expected;
  };
  // In the sprite row GFX_key is a key and is left out, while GFX_, GFX_v and the quoted GFX_q are
  // values and count, and GFX_deep reaches GER's list from two blocks down. In the last row FRA
  // gets GFX_n from inside SOV, but SOV's navy sets no flag on FRA, and SOV gets no record of its
  // own.
  const Row rows[] = {
      {"default set with nested sprites", "default = { army = { male = { GFX_a GFX_b GFX_a } } }",
       "default default army sprites=GFX_a,GFX_b\n"},
      {"named continent", "continent = { name = europe army = { } }", "europe continent continent_name=europe army\n"},
      {"unnamed continent keeps its key as written", "Continent = { }", "Continent continent\n"},
      {"two unnamed continents: the later wins", "continent = { navy = { } } continent = { army = { } }",
       "continent continent army\n"},
      {"name is read in continent blocks only", "GER = { name = x }", "GER tag\n"},
      {"continent name: last text wins", "continent = { name = a name = b name = 3 }",
       "b continent continent_name=b\n"},
      {"political ideologies once each, as written",
       "GER = { political = { communism = { } fascism = { } communism = { } Fascism = { } } }",
       "GER tag political ideologies=communism,fascism,Fascism\n"},
      {"political with no block", "GER = { political = yes }", "GER tag political\n"},
      {"every flag, any value, keys in capitals",
       "DEFAULT = { ARMY = yes navy = 1 operative = { } Scientist = x male = { } female = { } }",
       "DEFAULT default army navy operative scientist male female\n"},
      {"flags only from the block's own items", "GER = { army = { male = { } female = { } } }", "GER tag army\n"},
      {"sprites: exact prefix, values only, tagged blocks visited",
       "GER = { gfx_portrait = GFX_ GFX_key = GFX_v list = tag { \"GFX_q\" } n = 5 army = { x = { GFX_deep } } }",
       "GER tag army sprites=GFX_,GFX_v,GFX_q,GFX_deep\n"},
      {"lower-case gfx_ is not a sprite", "GER = { x = gfx_portrait y = GFX }", "GER tag\n"},
      {"only top-level statements with a block define",
       "{ army = { } } GER = yes ENG = tag { army = { } } FRA = { SOV = { navy = { } GFX_n } }",
       "FRA tag sprites=GFX_n\n"},
  };
  for (const Row& row : rows) EXPECT_EQ(extract(row.script), row.expected) << row.label;
}

TEST(ExtractPortraits, FileFromThePathAndRangeOfTheKey) {
  const ParsedFile file = parse_script("\n  GER = { }\n");
  ExtractorOutput<PortraitRecord> out;
  extract_portraits(items_of(file.items), file.text_view(), path_text(std::filesystem::path("portraits/b\xff.txt")), out);
  const PortraitRecord& p = out.at("GER");
  EXPECT_EQ(p.file, "portraits/b\xef\xbf\xbd.txt");  // the job hands the path with U+FFFD
  EXPECT_EQ(p.range, (LineColRange{1, 2, 1, 5}));
}

TEST(ExtractPortraits, CollectKeepsSpritesAlreadyListed) {
  const ParsedFile file = parse_script("a = GFX_old b = { GFX_new GFX_old }");
  // The list starts with an entry to show that collecting appends to it: GFX_old is met twice and
  // skipped both times, and GFX_new goes behind it.
  std::vector<std::string> sprites{"GFX_old"};
  collect_portrait_sprites(items_of(file.items), file.text_view(), sprites);
  EXPECT_EQ(sprites, (std::vector<std::string>{"GFX_old", "GFX_new"}));
}

TEST(ExtractPortraits, DeepNestingCollectsWithinTheParsersLimit) {
  std::string script = "GER = { ";
  // Each level adds one sprite and leaves its brace open, so the length of the list tells how many
  // levels were read.
  for (int i = 0; i < 5000; ++i) script += "a = { GFX_" + std::to_string(i) + " ";
  const ParsedFile file = parse_script(script);
  ExtractorOutput<PortraitRecord> out;
  extract_portraits(items_of(file.items), file.text_view(), "p.txt", out);
  ASSERT_TRUE(out.contains("GER"));
  EXPECT_EQ(out.at("GER").sprites.front(), "GFX_0");
  EXPECT_LT(out.at("GER").sprites.size(), 300u);
}

}  // namespace
}  // namespace qmk
