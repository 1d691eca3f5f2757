/*
 * Feeds semicolon-separated text to read_province_definitions and compares the resulting map,
 * flattened by show and ordered by id, with the expected rows. The table fixes which lines give a
 * province and what an unreadable field turns into. A line whose first field does not read as an
 * id gives nothing, whereas bad later fields fall back to 0, inland or empty text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extract/province_definitions.h"

namespace qmk {
namespace {

std::string show(const ProvinceRecord& r) {
  return std::to_string(r.id) + " (" + std::to_string(r.red) + "," + std::to_string(r.green) + "," +
         std::to_string(r.blue) + ") " + r.province_type + (r.coastal ? " coastal " : " inland ") + r.terrain +
         " c" + std::to_string(r.continent) + " @" + std::to_string(r.range.start_line) + ":" +
         std::to_string(r.range.start_col) + "-" + std::to_string(r.range.end_line) + ":" +
         std::to_string(r.range.end_col);
}

TEST(ProvinceDefinitions, Rows) {
  struct Row {
    std::string_view text;
    std::vector<std::string> expected;  // by id
  };
  // A line with too few fields keeps its id alone: 4;1;2 gives colour 0,0,0 although 1 and 2 are
  // present. Columns count bytes, so the two-byte ä ends row 9 at 28 rather than 27, and the range
  // stops before a carriage return. The continent 4294967296 is one past the 32-bit limit and
  // becomes 0.
  const Row rows[] = {
      {"1;10;20;30;land;false;plains;1", {"1 (10,20,30) land inland plains c1 @0:0-0:30"}},
      {"2;0;0;255;sea;TRUE;ocean;0", {"2 (0,0,255) sea coastal ocean c0 @0:0-0:26"}},
      {"3;300;-1;x;land;yes;hills;none", {"3 (0,0,0) land inland hills c0 @0:0-0:30"}},
      {"4;1;2", {"4 (0,0,0)  inland  c0 @0:0-0:5"}},
      {"0;1;2;3;lake;True;lakes;2;extra;more", {"0 (1,2,3) lake coastal lakes c2 @0:0-0:36"}},
      {" 5;1;2;3;land;false;plains;1", {}},
      {"province;red;green;blue;x;x;x;x", {}},
      {"-1;;;;;;;", {}},
      {"", {}},
      {"+6;+1;+2;+3;land; true;plains;+4", {"6 (1,2,3) land inland plains c4 @0:0-0:32"}},
      {"7;1;1;1;land;false;a;1\n7;2;2;2;sea;true;b;2", {"7 (2,2,2) sea coastal b c2 @1:0-1:20"}},
      {"h\r\n\r\n8;1;1;1;land;false;plains;1\r\n", {"8 (1,1,1) land inland plains c1 @2:0-2:27"}},
      {"9;1;1;1;land;false;pl\u00e4ins;1", {"9 (1,1,1) land inland pl\u00e4ins c1 @0:0-0:28"}},
      {"4294967295;1;1;1;land;false;x;4294967296", {"4294967295 (1,1,1) land inland x c0 @0:0-0:40"}},
  };
  for (const Row& row : rows) {
    ProvinceMap out;
    read_province_definitions(row.text, "map/definition.csv", out);
    std::vector<std::pair<std::uint32_t, std::string>> by_id;
    for (const auto& [id, r] : out) {
      EXPECT_EQ(id, r.id);
      EXPECT_EQ(r.file, "map/definition.csv");
      by_id.emplace_back(id, show(r));
    }
    // Ids are unique map keys, so the pairs sort by id alone.
    std::sort(by_id.begin(), by_id.end());
    std::vector<std::string> got;
    for (auto& [id, s] : by_id) got.push_back(std::move(s));
    EXPECT_EQ(got, row.expected) << row.text;
  }
}

}  // namespace
}  // namespace qmk
