/*
 * Feeds paths and texts to extract_country_tags(), which chooses its reading by the path: tag
 * lines below common/country_tags, the bare file name below history/countries, and top-level
 * script keys below common/countries. The records are rendered as strings by show(), sorted and
 * compared with the rows. Since one output can collect several files, separate tests cover what
 * carries over from call to call and what does not. The helpers for file names and tag shape are
 * also tested directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "extract/country_tags.h"

namespace qmk {
namespace {

// Gives "TAG 'name' @line:col-line:col", with " dynamic" added when the flag is set. The quotes
// make an empty name visible as ''.
std::string show(const CountryTagRecord& r) {
  return r.tag + " '" + r.name + "' @" + std::to_string(r.range.start_line) + ":" +
         std::to_string(r.range.start_col) + "-" + std::to_string(r.range.end_line) + ":" +
         std::to_string(r.range.end_col) + (r.dynamic ? " dynamic" : "");
}

std::vector<std::string> sorted(const CountryTagOutput& out) {
  std::vector<std::string> got;
  for (const auto& [tag, r] : out) {
    EXPECT_EQ(tag, r.tag);
    got.push_back(show(r));
  }
  std::sort(got.begin(), got.end());
  return got;
}

struct Row {
  std::string_view path, text;
  std::vector<std::string> expected;  // sorted
};

// Starts from an empty output, so no row can affect another. The file is compared separately
// because show() leaves it out; it must equal the path as given, backslashes included.
void check(const Row& row) {
  CountryTagOutput out;
  extract_country_tags(row.path, row.text, out);
  EXPECT_EQ(sorted(out), row.expected) << row.path << "\n" << row.text;
  for (const auto& [tag, r] : out) EXPECT_EQ(r.file, row.path);
}

TEST(CountryTags, TagLines) {
  const std::string_view path = "/mod/common/country_tags/00_countries.txt";
  const Row rows[] = {
      {path, "\n\n\n\n\nGER = \"countries/Germany.txt\"", {"GER 'many' @5:0-5:0"}},
      {path, "ger = \"countries/GER - Germany.txt\"", {"GER 'Germany' @0:0-0:0"}},
      {path, "\xEF\xBB\xBFGER = \"countries/GER - Germany.txt\"\nENG = \"a.txt\"",
       {"ENG '' @1:0-1:0", "GER 'Germany' @0:0-0:0"}},
      {path, "GE = \"a.txt\"\nGERM = \"a.txt\"\n1AB = \"a.txt\"\nG_R = \"a.txt\"\nG1a = \"a.txt\"",
       {"G1A '' @4:0-4:0"}},
      {path, "# GER = \"x.txt\"\n  # ENG = \"x.txt\"\nno equals sign", {}},
      {path, "\u00a0ITA\u3000=\t\"countries/ITA_Italy.txt\"\u2003", {"ITA 'Italy' @0:0-0:0"}},
      {path, "ENG = countries/United Kingdom.txt", {"ENG 'ted Kingdom' @0:0-0:0"}},
      {path, "USB = \"countries/USB.txt\"#neutral bloc", {"USB '' @0:0-0:0"}},
      {path, "GER = \"countries/GER - Germany.txt\" # see a/b", {"GER 'Germany' @0:0-0:0"}},
      {path, "GER = \"a.txt\"\r\nGER = \"b - Second.txt\"\r\nENG = \"c.txt\"\r\n",
       {"ENG '' @2:0-2:0", "GER '' @0:0-0:0"}},
      {path, "\u00dfA = \"a.txt\"", {"SSA '' @0:0-0:0"}},  // full upper-casing
      {path,
       "A01 = \"a.txt\"\ndynamic_tags = yes\nD01 = \"a.txt\"\nDYNAMIC_TAGS  = no\nA02 = \"a.txt\"\n"
       "dynamic_tags=yes # civil wars\nD02 = \"a.txt\"\ndynamic_tags = maybe\nA03 = \"a.txt\"",
       {"A01 '' @0:0-0:0", "A02 '' @4:0-4:0", "A03 '' @8:0-8:0", "D01 '' @2:0-2:0 dynamic",
        "D02 '' @6:0-6:0 dynamic"}},
      {"C:\\Mod\\Common\\Country_Tags\\tags.txt", "GER = \"x.txt\"", {"GER '' @0:0-0:0"}},
  };
  for (const Row& row : rows) check(row);
}

// The dynamic flag lives for one file.
TEST(CountryTags, DynamicFlagEndsWithTheFile) {
  // Both files go into the same output, so a flag that leaked from a.txt would mark D02 as
  // dynamic.
  CountryTagOutput out;
  extract_country_tags("common/country_tags/a.txt", "dynamic_tags = yes\nD01 = \"x.txt\"", out);
  extract_country_tags("common/country_tags/b.txt", "D02 = \"x.txt\"", out);
  EXPECT_TRUE(out.at("D01").dynamic);
  EXPECT_FALSE(out.at("D02").dynamic);
}

TEST(CountryTags, HistoryFileNames) {
  struct NameRow {
    std::string_view file;
    std::string expected;  // "" for none
  };
  // After the three tag characters the name must end or go on with a space or hyphen. An
  // underscore is refused here, although parse_country_file_name() accepts GER_Germany.txt.
  const NameRow rows[] = {
      {"GER - Germany.txt", "GER 'Germany' @0:0-0:0"},
      {"GER.txt", "GER '' @0:0-0:0"},
      {"ger - Germany.txt", "GER 'Germany' @0:0-0:0"},
      {"GER-Germany.txt", "GER 'Germany' @0:0-0:0"},
      {"GER -Germany.txt", "GER 'Germany' @0:0-0:0"},
      {"GER  Germany.txt", "GER 'Germany' @0:0-0:0"},
      {"GER-.txt", "GER '' @0:0-0:0"},
      {"GER .txt", "GER '' @0:0-0:0"},
      {"D01 - Civil War.txt", "D01 'Civil War' @0:0-0:0"},
      {"GER_Germany.txt", ""},
      {"Germany.txt", ""},
      {"readme.txt", ""},
      {"ab.txt", ""},
      {"1st.txt", ""},
      {"G\u00e9R - x.txt", ""},
      {".txt", ""},
      {"GER", "GER '' @0:0-0:0"},
  };
  for (const NameRow& row : rows) {
    const std::string path = "/game/history/countries/" + std::string(row.file);
    CountryTagOutput out;
    // The text is never read: tags in it do not count.
    extract_country_tags(path, "ENG = { capital = 1 }", out);
    const auto got = sorted(out);
    // An empty expectation stands for an empty list, not for a list holding one empty string.
    EXPECT_EQ(got, row.expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.expected})
        << row.file;
  }
}

TEST(CountryTags, CountryScriptKeys) {
  const std::string_view colors = "/game/common/countries/colors.txt";
  // Here the range spans the key, quotes included, so "ITA" runs from 0 to 5. Keys are not
  // upper-cased in this reading: "ger" yields nothing. In the row with the unclosed block, ENG
  // falls inside GER and is no longer a top-level key.
  const Row rows[] = {
      {colors, "GER = { color = rgb { 1 2 3 } }\n\nENG = {\n}", {"ENG '' @2:0-2:3", "GER '' @0:0-0:3"}},
      {"/game/common/countries/Germany.txt", "graphical_culture = x\ncolor = { 1 2 3 }\nGERM = 1", {}},
      {colors, "# GER = {}\n\"ITA\" = {}\nGER = {}\nGER = { x = 1 }\nger = {}\nFRA > {}\n",
       {"FRA '' @5:0-5:3", "GER '' @2:0-2:3", "ITA '' @1:0-1:5"}},
      {colors, "GER = { color = rgb { 1 2 3 }\nENG = {}", {"GER '' @0:0-0:3"}},  // unclosed block
      {"/elsewhere/countries.txt", "GER = {}", {}},
  };
  for (const Row& row : rows) check(row);
}

// A tag keeps its first record across the readings and files of one output.
TEST(CountryTags, FirstRecordStays) {
  // The order of the calls is the point. GER keeps the name 'many' from its tag line, and FRA,
  // first met in colors.txt, keeps its empty name even though the history file would supply
  // "France".
  CountryTagOutput out;
  extract_country_tags("common/country_tags/00.txt", "GER = \"countries/Germany.txt\"", out);
  extract_country_tags("common/countries/colors.txt", "GER = {}\nFRA = {}", out);
  extract_country_tags("history/countries/GER - Germany.txt", "", out);
  extract_country_tags("history/countries/FRA - France.txt", "", out);
  EXPECT_EQ(sorted(out), (std::vector<std::string>{"FRA '' @1:0-1:3", "GER 'many' @0:0-0:0"}));
  EXPECT_EQ(out.at("GER").file, "common/country_tags/00.txt");
}

TEST(CountryTags, FileNameOfATagLine) {
  struct NameRow {
    std::string_view path, name;
  };
  const NameRow rows[] = {
      {"countries/GER - Germany.txt", "Germany"},
      {"countries/GER_Germany.txt", "Germany"},
      {"countries/Germany.txt", "many"},
      {"countries/GER.txt", ""},
      {"countries/GERM.txt", "M"},
      {"countries/GER -_x_-.txt", "_x_-"},
      {"countries/GER_-x-_.txt", "x"},
      {"countries/GER - \u00a0Spaced\u3000.txt", "Spaced"},
      {"countries/noext", ""},
      {"countries/.hidden", ""},
      {"countries/ab\u00e9cd.txt", "cd"},  // the cut after byte three moves to the next character
      {"GER - Germany.txt", "Germany"},
      {"", ""},
  };
  for (const NameRow& row : rows) EXPECT_EQ(parse_country_file_name(row.path), row.name) << row.path;
}

TEST(CountryTags, TagShape) {
  for (std::string_view yes : {"GER", "G1a", "D01", "Abc"}) EXPECT_TRUE(is_tag_shaped(yes)) << yes;
  // This test does no upper-casing, so "ger" fails here while a tag line accepts it. "G\xc3\xa9"
  // is three bytes long and shows that length alone is not enough.
  for (std::string_view no : {"ger", "GE", "GERM", "1AB", "G_R", "G\xc3\xa9", ""}) EXPECT_FALSE(is_tag_shaped(no)) << no;
}

}  // namespace
}  // namespace qmk
