/*
 * Runs scripts with sub_units blocks through extract_unit_types and compares the records as text.
 * extract parses a script and returns the output map, describe prints one record with its
 * defaults, and lines sets the map key in front. The table covers which keys, value forms and
 * letter cases are accepted and what repeats do; the last test checks the key range and path,
 * which describe does not print.
 */
#include <gtest/gtest.h>

#include "extract/unit_types.h"
#include "record_lines.h"

namespace qmk {
namespace {

using testing_lines::join;
using testing_lines::lines;
using testing_lines::opt;

ExtractorOutput<UnitTypeRecord> extract(std::string_view script) {
  const ParsedFile file = parse_script(script);
  ExtractorOutput<UnitTypeRecord> out;
  extract_unit_types(items_of(file.items), file.text_view(), "common/units/x.txt", out);
  return out;
}

// The name printed here is the record's own, while lines prints the map key, so "infantry:
// infantry" checks that both agree. The width has no absent form: a unit type without combat_width
// shows width=0, just as one with a width of zero would.
std::string describe(const UnitTypeRecord& r) {
  return r.name + " types[" + join(r.types) + "] cats[" + join(r.categories) + "] abbr=" + opt(r.abbreviation) +
         " group=" + opt(r.group) + " width=" + format_f64(r.combat_width) + (r.is_support ? " support" : "");
}

TEST(ExtractUnitTypes, SubUnits) {
  struct Row {
    std::string_view what, script;
    std::vector<std::string> expected;
  };
  // Both list keys append: c1 c2 = yes and a second block with c1 give c1,c2,c1, with the
  // duplicate kept and the quoted word and the number 7 dropped. A technology's categories are
  // replaced by a later block instead. Keys such as GROUP match in any case, but the value must be
  // exactly support to set the flag; quotes round it make no difference.
  const Row rows[] = {
      {"game-style unit type",
       "sub_units = {\n infantry = {\n  abbreviation = \"INF\"\n  sprite = infantry\n  type = { infantry }\n"
       "  group = infantry\n  categories = { category_front_line category_army }\n  combat_width = 2\n }\n}",
       {"infantry: infantry types[infantry] cats[category_front_line,category_army] abbr='INF' group='infantry' "
        "width=2"}},
      {"empty block gives the defaults", "sub_units = { empty = {} }",
       {"empty: empty types[] cats[] abbr=- group=- width=0"}},
      {"word and number entries yield nothing", "sub_units = { a = word b = 3 c = tag { group = x } d }", {}},
      {"keys differing in case are two unit types", "sub_units = { Tank = {} tank = {} }",
       {"Tank: Tank types[] cats[] abbr=- group=- width=0", "tank: tank types[] cats[] abbr=- group=- width=0"}},
      {"structural keys in any case",
       "Sub_Units = { a = { GROUP = support Combat_Width = 1.5 TYPE = { x = yes } Categories = { c = yes }"
       " Abbreviation = A } }",
       {"a: a types[x] cats[c] abbr='A' group='support' width=1.5 support"}},
      {"support only when written in small letters",
       "sub_units = { s = { group = support } u = { group = Support } v = { group = SUPPORT } w = { group = \"support\" } }",
       {"s: s types[] cats[] abbr=- group='support' width=0 support",
        "u: u types[] cats[] abbr=- group='Support' width=0",
        "v: v types[] cats[] abbr=- group='SUPPORT' width=0",
        "w: w types[] cats[] abbr=- group='support' width=0 support"}},
      {"lists take statement keys and bare words in order, appending across blocks",
       "sub_units = { a = { categories = { c1 c2 = yes \"quoted\" 7 } categories = { c1 } type = { t1 } type = { T2 } } }",
       {"a: a types[t1,T2] cats[c1,c2,c1] abbr=- group=- width=0"}},
      {"quoted width ignored, later width wins, later texts win",
       "sub_units = { a = { combat_width = \"2\" } b = { combat_width = 1 combat_width = 3 group = g1 group = g2"
       " abbreviation = x abbreviation = \"\" } }",
       {"a: a types[] cats[] abbr=- group=- width=0", "b: b types[] cats[] abbr='' group='g2' width=3"}},
      {"wrong value forms ignored",
       "sub_units = { a = { type = infantry categories = tag { c } group = { x } group = 3 abbreviation = yes } }",
       {"a: a types[] cats[] abbr=- group=- width=0"}},
      {"nested sub_units not read, several top-level ones are",
       "x = { sub_units = { hidden = {} } }\nsub_units = { a = {} }\nsub_units = { b = {} }",
       {"a: a types[] cats[] abbr=- group=- width=0", "b: b types[] cats[] abbr=- group=- width=0"}},
      {"empty keys inside a unit type skipped", "sub_units = { a = { \"\" = 5 group = g } }",
       {"a: a types[] cats[] abbr=- group='g' width=0"}},
      {"later unit type of one name wins", "sub_units = { a = { group = one } }\nsub_units = { a = { group = two } }",
       {"a: a types[] cats[] abbr=- group='two' width=0"}},
  };
  for (const Row& row : rows) EXPECT_EQ(lines(extract(row.script), describe), row.expected) << row.what;
}

TEST(ExtractUnitTypes, RecordCarriesKeyRangeAndPath) {
  const auto out = extract("sub_units = {\n\tinfantry = {}\n}");
  const UnitTypeRecord& r = out.at("infantry");
  // The tab counts as one column, so the eight letters of infantry span 1 to 9, end exclusive. The
  // outer parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(r.range, (LineColRange{1, 1, 1, 9}));
  EXPECT_EQ(r.file, "common/units/x.txt");
}

}  // namespace
}  // namespace qmk
