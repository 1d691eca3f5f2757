/*
 * Checks how top-level blocks become balance of power records with optional settings, ranges of
 * their own and sides that carry further ranges. Each script is parsed and extracted, and
 * `describe` renders every record as one line that the table compares as text. Ranges are rendered
 * by the same helper at both levels, so a range attached to the wrong level shows up in the wrong
 * brackets.
 */
#include <gtest/gtest.h>

#include "extract/balance_of_power.h"
#include "record_lines.h"

namespace qmk {
namespace {

using testing_lines::lines;
using testing_lines::opt;

ExtractorOutput<BopRecord> extract(std::string_view script) {
  const ParsedFile file = parse_script(script);
  ExtractorOutput<BopRecord> out;
  extract_bop_definitions(items_of(file.items), file.text_view(), "common/bop/X.txt", out);
  return out;
}

// Ids are quoted so that an empty id stays visible as ''. Each range brings its own leading space,
// so an empty list adds nothing and the caller's text closes as "ranges[ ]".
std::string describe_ranges(const std::vector<BopRange>& ranges) {
  std::string out;
  for (const BopRange& r : ranges) out += " '" + r.id + "':" + format_f64(r.min) + ".." + format_f64(r.max);
  return out;
}

std::string describe(const BopRecord& r) {
  // An unset optional shows as "-", which keeps it distinct from a value that was read: `icon=-`
  // against `icon='i'`.
  std::string out = r.name + " init=" + opt(r.initial_value) + " left=" + opt(r.left_side) +
                    " right=" + opt(r.right_side) + " cat=" + opt(r.decision_category) + " ranges[" +
                    describe_ranges(r.ranges) + " ] sides[";
  for (const BopSide& s : r.sides) out += " '" + s.id + "' icon=" + opt(s.icon) + " (" + describe_ranges(s.ranges) + " )";
  return out + " ]";
}

TEST(ExtractBalanceOfPower, Definitions) {
  struct Row {
    std::string_view what, script;
    std::vector<std::string> expected;
  };
  // A range needs an id and numeric bounds, so `min = "0"` drops it, but the bounds are not put in
  // order: 1 to -1 is kept. Within a range the last value wins, so ids a, b with min 0, 1 and max
  // 5, 6 give 'b':1..6. A side without an id is dropped along with its ranges, which do not move
  // up to the definition.
  const Row rows[] = {
      {"full definition",
       "bop = {\n initial_value = 0.25\n left_side = L\n right_side = \"R\"\n decision_category = cat\n"
       " range = { id = mid min = -0.1 max = 0.1 modifier = { stability_factor = 0.1 } }\n"
       " side = { id = L icon = GFX_l range = { id = low min = -1 max = -0.5 } }\n"
       " side = { id = R range = { id = high min = 0.5 max = 1 } }\n}",
       {"bop: bop init=0.25 left='L' right='R' cat='cat' ranges[ 'mid':-0.1..0.1 ] sides[ 'L' icon='GFX_l' ( "
        "'low':-1..-0.5 ) 'R' icon=- ( 'high':0.5..1 ) ]"}},
      {"empty block still a definition", "empty = {}",
       {"empty: empty init=- left=- right=- cat=- ranges[ ] sides[ ]"}},
      {"non-block values and tagged blocks yield nothing", "word = x\nnum = 3\ntagged = rgb { initial_value = 1 }\n"
       "bare_word", {}},
      {"keys differing in case are two definitions",
       "Bop = {}\nbop = {}",
       {"Bop: Bop init=- left=- right=- cat=- ranges[ ] sides[ ]",
        "bop: bop init=- left=- right=- cat=- ranges[ ] sides[ ]"}},
      {"inner keys in any case",
       "b = { Initial_Value = 0.5 LEFT_SIDE = l Right_Side = r Decision_Category = c RANGE = { ID = x Min = 0 MAX = 1 }"
       " SIDE = { Id = s Icon = i Range = { iD = y mIn = 1 mAx = 2 } } }",
       {"b: b init=0.5 left='l' right='r' cat='c' ranges[ 'x':0..1 ] sides[ 's' icon='i' ( 'y':1..2 ) ]"}},
      {"incomplete ranges dropped; empty id and reversed bounds kept",
       "b = {\n range = { min = 0 max = 1 }\n range = { id = a max = 1 }\n range = { id = a min = 0 }\n"
       " range = { id = q min = \"0\" max = 1 }\n range = { id = \"\" min = 1 max = -1 }\n}",
       {"b: b init=- left=- right=- cat=- ranges[ '':1..-1 ] sides[ ]"}},
      {"a side without an id loses its ranges; empty id counts",
       "b = { side = { icon = i range = { id = lost min = 0 max = 1 } } side = { id = \"\" } }",
       {"b: b init=- left=- right=- cat=- ranges[ ] sides[ '' icon=- ( ) ]"}},
      {"ranges nested deeper are not read",
       "b = { range = { id = a min = 0 max = 1 on_activate = { range = { id = deep min = 0 max = 1 } } }"
       " other = { range = { id = deep2 min = 0 max = 1 } } }",
       {"b: b init=- left=- right=- cat=- ranges[ 'a':0..1 ] sides[ ]"}},
      {"quoted initial value ignored; later number wins; later texts win",
       "a = { initial_value = \"0.5\" left_side = 3 }\nb = { initial_value = 0.1 initial_value = 0.2 left_side = x"
       " left_side = y }",
       {"a: a init=- left=- right=- cat=- ranges[ ] sides[ ]",
        "b: b init=0.2 left='y' right=- cat=- ranges[ ] sides[ ]"}},
      {"later range entries replace earlier ones",
       "b = { range = { id = a id = b min = 0 min = 1 max = 5 max = 6 } }",
       {"b: b init=- left=- right=- cat=- ranges[ 'b':1..6 ] sides[ ]"}},
      {"blocks of the wrong key forms are ignored",
       "b = { range = tag { id = a min = 0 max = 1 } side = x left_side = { a } }",
       {"b: b init=- left=- right=- cat=- ranges[ ] sides[ ]"}},
      {"empty keys skipped inside a definition",
       "b = { \"\" = { id = a min = 0 max = 1 } range = { id = a \"\" = 3 min = 0 max = 1 } }",
       {"b: b init=- left=- right=- cat=- ranges[ 'a':0..1 ] sides[ ]"}},
      {"later definition of a key wins", "b = { initial_value = 1 }\nb = { initial_value = 2 }",
       {"b: b init=2 left=- right=- cat=- ranges[ ] sides[ ]"}},
  };
  // `lines` puts the map key before each description, so "b: b init=..." shows the key and the
  // stored name side by side and a mismatch between them would fail the row.
  for (const Row& row : rows) EXPECT_EQ(lines(extract(row.script), describe), row.expected) << row.what;
}

TEST(ExtractBalanceOfPower, RecordCarriesKeyRangeAndPath) {
  const auto out = extract("\n  my_bop = { }\n");
  const BopRecord& r = out.at("my_bop");
  EXPECT_EQ(r.range, (LineColRange{1, 2, 1, 8}));
  EXPECT_EQ(r.file, "common/bop/X.txt");
}

}  // namespace
}  // namespace qmk
