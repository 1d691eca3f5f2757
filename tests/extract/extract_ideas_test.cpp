/*
 * Tests how ideas are collected from ideas blocks, where the first level names a category and the
 * second an idea. Each source is parsed and extracted into a map, which is reduced to category and
 * picture so that a table row can compare everything found at once. Ranges, names and paths are
 * left out of that summary and checked in a test of their own.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "extract/ideas.h"
#include "parser/parser.h"

namespace qmk {
namespace {

constexpr std::string_view kPath = "/game/common/ideas/generic.txt";

ExtractorOutput<IdeaRecord> extract(std::string_view source) {
  const ParsedFile file = parse_script(source);
  ExtractorOutput<IdeaRecord> out;
  extract_idea_pictures(items_of(file.items), file.text_view(), kPath, out);
  return out;
}

// The optional keeps an idea without a picture apart from one whose picture is empty text; the
// last table row depends on that difference.
struct Idea {
  std::string category;
  std::optional<std::string> picture;
  friend bool operator==(const Idea&, const Idea&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Idea& i) {
    return os << i.category << "/" << i.picture.value_or("<none>");
  }
};
using Summary = std::map<std::string, Idea>;

// std::map gives the summary a fixed order and drops the fields that would make each row longer.
Summary summarise(const ExtractorOutput<IdeaRecord>& out) {
  Summary summary;
  for (const auto& [name, record] : out) summary[name] = {record.category, record.picture};
  return summary;
}

TEST(ExtractIdeaPictures, CategoriesIdeasAndPictures) {
  struct Row {
    std::string_view name;
    std::string_view source;
    Summary expected;
  };
  // Among several pictures the last one with a text value counts: one followed by two gives two,
  // but p followed by the number 3 stays p. An empty pair of braces in the expected picture means
  // none.
  const Row rows[] = {
      {"idea with and without picture",
       "ideas = { country = { a = { picture = pa modifier = { x = 1 } } b = { allowed = {} } } }",
       {{"a", {"country", "pa"}}, {"b", {"country", std::nullopt}}}},
      {"several categories", "ideas = { country = { a = {} } Economy = { b = {} } }",
       {{"a", {"country", {}}}, {"b", {"Economy", {}}}}},
      {"keys in other case", "IDEAS = { c = { a = { Picture = p1 } } }\nIdeas = { c = { b = { PICTURE = \"p2\" } } }",
       {{"a", {"c", "p1"}}, {"b", {"c", "p2"}}}},
      {"found inside other blocks and bare lists", "x = { y = { ideas = { c = { a = {} } } } }\n{ ideas = { d = { b = {} } } }",
       {{"a", {"c", {}}}, {"b", {"d", {}}}}},
      {"the second picture wins", "ideas = { c = { a = { picture = one picture = two } } }", {{"a", {"c", "two"}}}},
      {"a picture that is a number or a block is no picture",
       "ideas = { c = { a = { picture = 12 } b = { picture = { x } } d = { picture = p picture = 3 } } }",
       {{"a", {"c", {}}}, {"b", {"c", {}}}, {"d", {"c", "p"}}}},
      {"pictures deeper in the idea are not read", "ideas = { c = { a = { on_add = { picture = deep } } } }",
       {{"a", {"c", {}}}}},
      {"a plain assignment is an idea without picture", "ideas = { c = { a = yes b = 2 } }",
       {{"a", {"c", {}}}, {"b", {"c", {}}}}},
      {"a category written as an assignment gives nothing", "ideas = { c = yes d = rgb { a = {} } e = { b = {} } }",
       {{"b", {"e", {}}}}},
      {"bare values inside a category give nothing", "ideas = { c = { loose { a = {} } } }", {}},
      {"ideas as a tagged block or a scalar gives nothing", "ideas = tag { c = { a = {} } }\nideas = none", {}},
      {"ideas inside an ideas block are not searched", "ideas = { c = { a = { ideas = { d = { b = {} } } } } }",
       {{"a", {"c", {}}}}},
      {"the later idea of one name wins", "ideas = { c = { a = { picture = x } } d = { a = {} } }",
       {{"a", {"d", {}}}}},
      {"an empty picture text is kept", "ideas = { c = { a = { picture = \"\" } } }", {{"a", {"c", ""}}}},
  };
  for (const Row& row : rows) EXPECT_EQ(summarise(extract(row.source)), row.expected) << row.name;
}

TEST(ExtractIdeaPictures, RecordHoldsKeyRangeAndPath) {
  // The key is quoted and indented with tabs to show that the record's name loses the quotes while
  // its range still begins at the opening one.
  const auto out = extract("ideas = {\n\tcountry = {\n\t\t\"quoted idea\" = { picture = p }\n\t}\n}");
  ASSERT_EQ(out.size(), 1u);
  const IdeaRecord& r = out.at("quoted idea");
  EXPECT_EQ(r.name, "quoted idea");
  EXPECT_EQ(r.file, kPath);
  // Lines count from 0 and a tab is one column, so a key after two tabs on the third line starts
  // at 2, 2.
  EXPECT_EQ(r.range.start_line, 2u);
  EXPECT_EQ(r.range.start_col, 2u);
}

}  // namespace
}  // namespace qmk
