/*
 * Checks how one output map is filled from two kinds of top-level block: bare words of
 * technology_categories become categories, and statements of technology_folders become folders
 * with an optional ledger and a doctrine flag. extract reduces each record to a Row tuple, which
 * the table-driven tests compare as a whole. Both kinds share the map, so a category can replace
 * an earlier folder of its name.
 */
#include <gtest/gtest.h>

#include <optional>
#include <tuple>

#include "extract/extract_snippet.h"
#include "extract/technology_tags.h"

namespace qmk {
namespace {

using testing::sorted_rows;
using Out = ExtractorOutput<TechnologyTagRecord>;
// name, start column, end column, is_folder, ledger, doctrine
using Row = std::tuple<std::string, std::uint32_t, std::uint32_t, int, std::optional<std::string>, bool>;

std::vector<Row> extract(std::string_view source) {
  const Out out = testing::extract_snippet<Out>(source, extract_technology_tags);
  return sorted_rows(out, [](const auto& e) {
    EXPECT_EQ(e.first, e.second.name);
    const TechnologyTagRecord& r = e.second;
    return Row{e.first, r.range.start_col, r.range.end_col, r.is_folder, r.ledger, r.doctrine};
  });
}

TEST(ExtractTechnologyTags, CategoriesAreBareUnquotedWords) {
  struct Case {
    std::string_view source;
    std::vector<Row> expected;
  };
  // In the second source a = b, the number 12, the block { c } and yes are skipped, which leaves d
  // at byte 45.
  const Case cases[] = {
      {"technology_categories = { land_doctrine \"air\" }", {{"land_doctrine", 26, 39, 0, std::nullopt, false}}},
      {"TECHNOLOGY_CATEGORIES = { a = b 12 { c } yes d }", {{"d", 45, 46, 0, std::nullopt, false}}},
      {"technology_categories = rgb { a }", {}},
      {"x = { technology_categories = { a } }", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(extract(c.source), c.expected) << c.source;
}

TEST(ExtractTechnologyTags, FoldersWithLedgerAndDoctrine) {
  struct Case {
    std::string_view fields;
    std::optional<std::string> ledger;
    bool doctrine;
  };
  // The two fields treat a later odd value differently: doctrine = maybe after yes turns the flag
  // off, while ledger = 5 after ledger = a leaves a in place.
  const Case cases[] = {
      {"", std::nullopt, false},
      {"ledger = army doctrine = yes", "army", true},
      {"LEDGER = \"navy\" DOCTRINE = YES", "navy", true},
      {"doctrine = Yes", std::nullopt, true},
      {"doctrine = \"yes\"", std::nullopt, false},
      {"doctrine = no", std::nullopt, false},
      {"doctrine = 1", std::nullopt, false},
      {"doctrine = { }", std::nullopt, false},
      {"doctrine = yes doctrine = maybe", std::nullopt, false},
      // a ledger that is not text keeps the earlier one
      {"ledger = a ledger = 5 ledger = { }", "a", false},
      {"ledger = a ledger = b", "b", false},
      // only the folder's own block
      {"x = { ledger = a doctrine = yes }", std::nullopt, false},
  };
  for (const Case& c : cases) {
    const std::string source = "technology_folders = { f = { " + std::string(c.fields) + " } }";
    // The key f sits at 23 in each case, because "technology_folders = { " is 23 bytes long and
    // the fields come after the key.
    EXPECT_EQ(extract(source), (std::vector<Row>{{"f", 23, 24, 1, c.ledger, c.doctrine}})) << source;
  }
}

TEST(ExtractTechnologyTags, FolderShapes) {
  struct Case {
    std::string_view source;
    std::vector<Row> expected;
  };
  // A folder needs a statement but not a plain block: f = yes counts with default fields, and the
  // ledger inside the tagged rgb block is not read.
  const Case cases[] = {
      {"technology_folders = { f = yes g = rgb { ledger = a } }",
       {{"f", 23, 24, 1, std::nullopt, false}, {"g", 31, 32, 1, std::nullopt, false}}},
      {"technology_folders = { loose }", {}},
      {"technology_folders = rgb { f = { } }", {}},
      // a folder and a category of one name: the later wins
      {"technology_folders = { a = { } } technology_categories = { a }", {{"a", 59, 60, 0, std::nullopt, false}}},
  };
  for (const Case& c : cases) EXPECT_EQ(extract(c.source), c.expected) << c.source;
}

}  // namespace
}  // namespace qmk
