/*
 * Checks which add_namespace assignments become namespace records, and with what key, name, file
 * and range. Each table row gives one or more sources, which are parsed in turn and read into a
 * single output map, so a row can also show what happens when two files declare the same name. The
 * map is then flattened into a sorted list that is compared and printed as a whole.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "extract/event_namespaces.h"
#include "parser/parser.h"

namespace qmk {
namespace {

struct Expected {
  std::string key;
  std::string name;
  std::string file;
  LineColRange range;
  friend bool operator==(const Expected&, const Expected&) = default;
};

std::ostream& operator<<(std::ostream& os, const Expected& e) {
  return os << e.key << "=" << e.name << "@" << e.file << ":" << e.range.start_line << ":" << e.range.start_col << "-"
            << e.range.end_line << ":" << e.range.end_col;
}

std::vector<Expected> extract(const std::vector<std::string_view>& files) {
  ExtractorOutput<DefinitionRecord> out;
  int n = 0;
  for (std::string_view source : files) {
    // The parsed file and the path text built below end with each loop pass, so records read after
    // the loop must not depend on either.
    const ParsedFile file = parse_script(source);
    extract_event_namespaces(items_of(file.items), file.text_view(), "f" + std::to_string(n++), out);
  }
  std::vector<Expected> got;
  for (const auto& [key, r] : out) got.push_back({key, r.name, std::string(r.file.view()), r.range});
  // Sorting by key makes the comparison independent of the map's iteration order, so rows list
  // their records by key.
  std::sort(got.begin(), got.end(), [](const Expected& a, const Expected& b) { return a.key < b.key; });
  return got;
}

TEST(ExtractEventNamespaces, Declarations) {
  struct Row {
    const char* name;
    std::vector<std::string_view> files;
    std::vector<Expected> expected;
  };
  // Columns count bytes from 0 and the end is exclusive. The value after the key and equals sign
  // starts at 16, so MyMod ends at 21 and its quoted form at 23; the accented letter takes two
  // bytes, which puts the end of that row at 22.
  const Row rows[] = {
      {"plain", {"add_namespace = MyMod"}, {{"mymod", "MyMod", "f0", {0, 16, 0, 21}}}},
      {"quoted: the range of the quoted value", {"add_namespace = \"MyMod\""}, {{"mymod", "MyMod", "f0", {0, 16, 0, 23}}}},
      {"the first declaration of a key wins, whatever its case",
       {"add_namespace = MyMod\nadd_namespace = mymod"},
       {{"mymod", "MyMod", "f0", {0, 16, 0, 21}}}},
      {"names differing in more than case are two", {"add_namespace = a add_namespace = b"},
       {{"a", "a", "f0", {0, 16, 0, 17}}, {"b", "b", "f0", {0, 34, 0, 35}}}},
      {"only A-Z are lower-cased", {"add_namespace = \xc3\x89VENT"},
       {{"\xc3\x89vent", "\xc3\x89VENT", "f0", {0, 16, 0, 22}}}},
      {"no block, number or boolean value", {"add_namespace = { a } add_namespace = 5 add_namespace = yes"}, {}},
      {"the key is exact", {"ADD_NAMESPACE = a Add_Namespace = b"}, {}},
      {"never inside a block", {"country_event = { add_namespace = a } { add_namespace = b }"}, {}},
      {"the first file keeps a namespace both declare", {"add_namespace = ns", "\nadd_namespace = NS"},
       {{"ns", "ns", "f0", {0, 16, 0, 18}}}},
  };
  for (const Row& row : rows) EXPECT_EQ(extract(row.files), row.expected) << row.name;
}

}  // namespace
}  // namespace qmk
