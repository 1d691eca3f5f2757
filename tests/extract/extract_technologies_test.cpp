/*
 * Feeds short scripts through parse_script and extract_technologies and compares the records,
 * flattened to text, with expected strings. extract runs parser and extractor and hands back the
 * output map, describe turns one record into text, and lines joins the two into the strings a
 * table row lists. A new field therefore goes unseen by the table until describe prints it. Two
 * further tests look at the key range and file path, which describe leaves out, and at
 * collect_bare_scalars by itself.
 */
#include <gtest/gtest.h>

#include "extract/technologies.h"
#include "record_lines.h"

namespace qmk {
namespace {

using testing_lines::join;
using testing_lines::lines;
using testing_lines::opt;

// The parsed file is local and ends with this call, so a record that pointed into its text would
// dangle in the tests' checks.
ExtractorOutput<TechnologyRecord> extract(std::string_view script) {
  const ParsedFile file = parse_script(script);
  ExtractorOutput<TechnologyRecord> out;
  extract_technologies(items_of(file.items), file.text_view(), "common/technologies/x.txt", out);
  return out;
}

// The key is not printed here: the "a: " in front of each expected string comes from lines. An
// absent cost or year prints as "-", which keeps it apart from a real zero, as in the row where
// start_year = nan gives year=0.
std::string describe(const TechnologyRecord& r) {
  std::string out = "cost=" + opt(r.research_cost) + " year=" + (r.start_year ? std::to_string(*r.start_year) : "-");
  // The order of this table is the order of the labels in the expected strings.
  const std::pair<std::string_view, const std::vector<std::string>*> lists[] = {
      {"cat", &r.categories},          {"path", &r.path},
      {"xor", &r.xor_},                {"deps", &r.dependencies},
      {"units", &r.enable_subunits},   {"equip", &r.enable_equipments},
      {"mods", &r.enable_equipment_modules}, {"subs", &r.sub_technologies},
  };
  // An empty list leaves no trace, so xor = { x1 } followed by xor = {} shows no xor part: the
  // second block has replaced the first.
  for (const auto& [label, list] : lists)
    if (!list->empty()) out += " " + std::string(label) + "[" + join(*list) + "]";
  if (r.folder) out += " folder=" + *r.folder;
  if (r.enable_building) out += " building=" + r.enable_building->building + ":" + std::to_string(r.enable_building->level);
  return out;
}

TEST(ExtractTechnologies, Fields) {
  struct Row {
    std::string_view what, script;
    std::vector<std::string> expected;
  };
  // Traced: 1936.9 is cut to 1936, and 3000000000 is held at 2147483647, the largest 32-bit signed
  // value. Among dependencies d1 = 1 and d4 = 1.0 count, while 2, yes and the quoted "1" do not.
  // In the enable_building row, technology d keeps x:2 since its second block has no level, and e
  // ends at 4 because Level = 9 is not the exact key.
  const Row rows[] = {
      {"game-style technology",
       "technologies = {\n @1936 = 2\n infantry_weapons = {\n  enable_equipments = { infantry_equipment_0 }\n"
       "  enable_equipment_modules = { hmg }\n  enable_subunits = { infantry }\n"
       "  path = { leads_to_tech = infantry_weapons1 research_cost_coeff = 1 }\n  research_cost = 1.5\n"
       "  start_year = 1918\n  folder = { name = infantry_folder position = { x = 0 y = -1 } }\n"
       "  categories = { infantry_weapons }\n  xor = { other }\n  sub_technologies = { sub }\n"
       "  dependencies = { base_tech = 1 }\n  enable_building = { building = radar level = 2 }\n"
       "  ai_will_do = { factor = 1 }\n }\n}",
       {"infantry_weapons: cost=1.5 year=1918 cat[infantry_weapons] path[infantry_weapons1] xor[other] deps[base_tech] "
        "units[infantry] equip[infantry_equipment_0] mods[hmg] subs[sub] folder=infantry_folder building=radar:2"}},
      {"technologies key in any case; nested block not read",
       "Technologies = { a = {} }\nTECHNOLOGIES = { b = {} }\nx = { technologies = { hidden = {} } }",
       {"a: cost=- year=-", "b: cost=- year=-"}},
      {"plain assignments and tagged blocks are no technologies",
       "technologies = { a = 1 b = word c = tag { research_cost = 1 } }\ntechnologies = tag { d = {} }", {}},
      {"inner keys are exact except leads_to_tech and folder name",
       "technologies = { t = { Research_Cost = 5 Start_Year = 1 Categories = { c } path = { LEADS_TO_TECH = u }"
       " folder = { NAME = f } } }",
       {"t: cost=- year=- path[u] folder=f"}},
      {"research cost from a numeric word, not from quotes",
       "technologies = { a = { research_cost = .5 } b = { research_cost = \"2\" } c = { research_cost = abc }"
       " d = { research_cost = 2 research_cost = yes } }",
       {"a: cost=0.5 year=-", "b: cost=- year=-", "c: cost=- year=-", "d: cost=2 year=-"}},
      {"start year truncates and saturates",
       "technologies = { a = { start_year = 1936.9 } b = { start_year = 3000000000 } c = { start_year = -1e12 }"
       " d = { start_year = \"1936\" } e = { start_year = nan } }",
       {"a: cost=- year=1936", "b: cost=- year=2147483647", "c: cost=- year=-2147483648", "d: cost=- year=-",
        "e: cost=- year=0"}},
      {"plain lists keep unquoted words only; a later block replaces",
       "technologies = { a = { categories = { one \"two\" 3 yes four = x five } categories = { six six }"
       " xor = { x1 } xor = {} } }",
       {"a: cost=- year=- cat[six,six]"}},
      {"path and dependencies blocks append",
       "technologies = { a = { path = { leads_to_tech = p1 leads_to_tech = \"p2\" leads_to_tech = 3 other = p9 }"
       " path = { leads_to_tech = p3 } dependencies = { d1 = 1 d2 = 2 d3 = yes d4 = 1.0 d5 = \"1\" }"
       " dependencies = { d6 = 1 } } }",
       {"a: cost=- year=- path[p1,p2,p3] deps[d1,d4,d6]"}},
      {"enable_building needs both parts",
       "technologies = { a = { enable_building = { building = radar } } b = { enable_building = { level = 2 } }"
       " c = { enable_building = { building = x level = \"3\" } } d = { enable_building = { building = \"x\" level = 2.7 }"
       " enable_building = { building = y } } e = { enable_building = { building = x level = 1 level = 4 Level = 9 } } }",
       {"a: cost=- year=-", "b: cost=- year=-", "c: cost=- year=-", "d: cost=- year=- building=x:2",
        "e: cost=- year=- building=x:4"}},
      {"enable_building level from a numeric word", "technologies = { a = { enable_building = { building = b level = 3e0 } } }",
       {"a: cost=- year=- building=b:3"}},
      {"last folder name wins across blocks",
       "technologies = { a = { folder = { name = f1 name = f2 } folder = { name = 3 } folder = { name = \"f3\" x = 1 } } }",
       {"a: cost=- year=- folder=f3"}},
      {"nothing deeper than the named blocks",
       "technologies = { a = { ai_will_do = { research_cost = 9 } path = { x = { leads_to_tech = deep } } } }",
       {"a: cost=- year=-"}},
      {"later technology of one name wins", "technologies = { a = { research_cost = 1 } a = { start_year = 2 } }",
       {"a: cost=- year=2"}},
  };
  for (const Row& row : rows) EXPECT_EQ(lines(extract(row.script), describe), row.expected) << row.what;
}

TEST(ExtractTechnologies, RecordCarriesKeyRangeAndPath) {
  const auto out = extract("technologies = {\n    radar = {}\n}");
  const TechnologyRecord& r = out.at("radar");
  EXPECT_EQ(r.name, "radar");
  // Lines and columns count from zero and the end is exclusive: radar follows four blanks on the
  // second line, so its five letters span 4 to 9. The range covers the key, not the block after
  // it.
  EXPECT_EQ(r.range, (LineColRange{1, 4, 1, 9}));
  EXPECT_EQ(r.file, "common/technologies/x.txt");
}

TEST(ExtractTechnologies, CollectBareScalars) {
  const ParsedFile file = parse_script("a \"b\" 1 yes { c } d = e f");
  // Of these items a and f remain: the quoted "b", the number, yes, the nested block and the
  // statement d = e are passed over.
  EXPECT_EQ(collect_bare_scalars(items_of(file.items), file.text_view()), (std::vector<std::string>{"a", "f"}));
}

}  // namespace
}  // namespace qmk
