/*
 * Tests how ideology records are read from ideologies blocks and how sub-ideology records are then
 * derived from them. The first step parses a source and stores, for each ideology, its
 * sub-ideology names in order and a range for each distinct name; the second turns that map into
 * one record per sub-ideology that names its parent. Table rows compare only names and order,
 * while ranges, file paths and replacement across files have separate tests.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "extract/ideologies.h"
#include "parser/parser.h"

namespace qmk {
namespace {

// Written with backslashes so that any change to the separators would show up in the file checks.
constexpr std::string_view kPath = "C:\\game\\common\\ideologies\\00.txt";

ExtractorOutput<IdeologyRecord> extract(std::string_view source) {
  const ParsedFile file = parse_script(source);
  ExtractorOutput<IdeologyRecord> out;
  extract_ideologies(items_of(file.items), file.text_view(), kPath, out);
  return out;
}

// Name -> sub-ideologies in order; the ranges are checked separately.
using Summary = std::map<std::string, std::vector<std::string>>;

// An ideology without sub-ideologies keeps an empty list here, so rows can tell it from an
// ideology that was not found.
Summary summarise(const ExtractorOutput<IdeologyRecord>& out) {
  Summary summary;
  for (const auto& [name, record] : out) summary[name] = record.sub_ideologies;
  return summary;
}

TEST(ExtractIdeologies, WhichBlocksAndEntriesCount) {
  struct Row {
    std::string_view name;
    std::string_view source;
    Summary expected;
  };
  // Two types blocks in one ideology add up, giving x and y, but two definitions of the ideology
  // do not: the later one replaces the earlier and leaves only y.
  const Row rows[] = {
      {"types become sub-ideologies in order",
       "ideologies = { democratic = { types = { conservatism = {} liberalism = {} } color = { 0 0 255 } } }",
       {{"democratic", {"conservatism", "liberalism"}}}},
      {"keys in other case", "IDEOLOGIES = { a = { Types = { x = {} } } }\nIdeologies = { b = {} }",
       {{"a", {"x"}}, {"b", {}}}},
      {"found inside unrelated blocks at any depth", "x = { y = { ideologies = { a = {} } } }", {{"a", {}}}},
      {"found inside a bare braced list", "{ { ideologies = { a = {} } } }", {{"a", {}}}},
      {"not inside an ideology's block", "ideologies = { a = { ideologies = { b = {} } } }", {{"a", {}}}},
      {"plain assignments are ideologies", "ideologies = { a = yes b = 1 c = \"q\" plain }",
       {{"a", {}}, {"b", {}}, {"c", {}}}},
      {"a sub-ideology without a block counts; a bare value does not",
       "ideologies = { a = { types = { x = yes y z = 3 } } }", {{"a", {"x", "z"}}}},
      {"types as a tagged block or a scalar gives nothing",
       "ideologies = { a = { types = rgb { x = {} } } b = { types = x } }", {{"a", {}}, {"b", {}}}},
      {"two types blocks are both read", "ideologies = { a = { types = { x = {} } other = 1 TYPES = { y = {} } } }",
       {{"a", {"x", "y"}}}},
      {"a name listed twice occurs twice", "ideologies = { a = { types = { x = {} y = {} x = {} } } }",
       {{"a", {"x", "y", "x"}}}},
      {"ideologies as a tagged block or a scalar gives nothing",
       "ideologies = hsv { a = {} }\nideologies = a\nideologies < { b = {} }", {{"b", {}}}},
      {"types nested deeper are not read", "ideologies = { a = { x = { types = { y = {} } } } }", {{"a", {}}}},
      {"the later definition wins", "ideologies = { a = { types = { x = {} } } }\nideologies = { a = { types = { y = {} } } }",
       {{"a", {"y"}}}},
      {"names differing in case are distinct", "ideologies = { a = {} A = {} }", {{"a", {}}, {"A", {}}}},
      {"comments are passed over", "# ideologies = { c = {} }\nideologies = { # x = {}\n a = {} }", {{"a", {}}}},
      {"an unclosed block keeps what was parsed", "ideologies = { a = { types = { x = {} } }\nb = {", {{"a", {"x"}}, {"b", {}}}},
      {"empty input", "", {}},
  };
  for (const Row& row : rows) EXPECT_EQ(summarise(extract(row.source)), row.expected) << row.name;
}

TEST(ExtractIdeologies, RangesAndFile) {
  // The same sub-ideology is listed twice on purpose, because the list of names and the map of
  // ranges treat a repeat differently.
  const auto out = extract("ideologies = {\n  fascism = {\n    types = {\n      nazism = {}\n      nazism = {}\n    }\n  }\n}");
  ASSERT_EQ(out.size(), 1u);
  const IdeologyRecord& r = out.at("fascism");
  EXPECT_EQ(r.name, "fascism");
  EXPECT_EQ(r.file, kPath);  // as passed, separators untouched
  EXPECT_EQ(r.range, (LineColRange{1, 2, 1, 9}));
  // Ranges are stored by name, so the two entries share one slot, while the list below keeps both.
  ASSERT_EQ(r.sub_ideology_ranges.size(), 1u);
  EXPECT_EQ(r.sub_ideology_ranges.at("nazism"), (LineColRange{4, 6, 4, 12}));  // the later entry
  EXPECT_EQ(r.sub_ideologies, (std::vector<std::string>{"nazism", "nazism"}));
}

// The second file redefines only a. Its record must be replaced as a whole, losing the
// sub-ideology x, while b keeps the record and path of the first file.
TEST(ExtractIdeologies, OutputIsSharedAcrossFilesLaterReplaces) {
  ExtractorOutput<IdeologyRecord> out;
  const ParsedFile first = parse_script("ideologies = { a = { types = { x = {} } } b = {} }");
  const ParsedFile second = parse_script("ideologies = { a = {} }");
  extract_ideologies(items_of(first.items), first.text_view(), "first.txt", out);
  extract_ideologies(items_of(second.items), second.text_view(), "second.txt", out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out.at("a").file, "second.txt");
  EXPECT_TRUE(out.at("a").sub_ideologies.empty());
  EXPECT_EQ(out.at("b").file, "first.txt");
}

TEST(DeriveSubIdeologies, OneRecordPerNameNamingItsParent) {
  const auto ideologies = extract(
      "ideologies = {\n democratic = { types = { liberalism = {} conservatism = {} } }\n"
      " communism = { types = { leninism = {} } }\n neutrality = {} }");
  // Derived from the finished ideology map alone; the parsed source is already gone by this point.
  const auto subs = derive_sub_ideologies(ideologies);
  struct Row {
    std::string_view name, parent;
    std::uint32_t line;
  };
  const Row rows[] = {{"liberalism", "democratic", 1}, {"conservatism", "democratic", 1}, {"leninism", "communism", 2}};
  ASSERT_EQ(subs.size(), std::size(rows));
  for (const Row& row : rows) {
    const auto it = subs.find(std::string(row.name));
    // Ends the test before the iterator is dereferenced if the name is missing.
    ASSERT_NE(it, subs.end()) << row.name;
    EXPECT_EQ(it->second.name, row.name);
    EXPECT_EQ(it->second.parent, row.parent) << row.name;
    // The range must be the one stored with the parent, so it points at the sub-ideology's own key
    // and not at the ideology.
    EXPECT_EQ(it->second.range, ideologies.at(std::string(row.parent)).sub_ideology_ranges.at(std::string(row.name)));
    EXPECT_EQ(it->second.range.start_line, row.line);
    EXPECT_EQ(it->second.file, kPath);
  }
}

// Records are keyed by sub-ideology name alone, so x under both a and b can yield only one.
TEST(DeriveSubIdeologies, NameListedByTwoIdeologiesKeepsOne) {
  const auto subs = derive_sub_ideologies(extract("ideologies = { a = { types = { x = {} } } b = { types = { x = {} } } }"));
  ASSERT_EQ(subs.size(), 1u);
  const std::string_view parent = subs.at("x").parent;
  // Either parent is accepted; callers cannot count on which of the two ideologies is kept.
  EXPECT_TRUE(parent == "a" || parent == "b") << parent;
}

}  // namespace
}  // namespace qmk
