#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "data/database_number_keys.h"
#include "features/rename/workspace_rename.h"
#include "features/variables/variable_sites.h"

namespace qmk {
namespace {

// A script that reads my_v where the game database gives a number.
struct Row {
  std::string line;
  std::string kind;
};

std::vector<Row> database_rows() {
  const DatabaseNumberKeys& keys = database_number_keys();
  std::vector<Row> rows;
  for (const std::string& key : keys.anywhere) rows.push_back({key + " = my_v", "anywhere"});
  for (const auto& [entry, items] : keys.items)
    for (const std::string& item : items) rows.push_back({entry + " = { " + item + " = my_v }", "item"});
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.line < b.line; });
  return rows;
}

// Every key the game database gives a number reads a variable: rename
// edits my_v there, and the position names my_v for references and hover.
TEST(RenameVariablesDatabase, EveryKeyTheDatabaseGivesANumberReadsAVariable) {
  const std::vector<Row> rows = database_rows();
  const auto anywhere = std::count_if(rows.begin(), rows.end(), [](const Row& r) { return r.kind == "anywhere"; });
  std::cout << "keys from the database: " << anywhere << " anywhere, " << rows.size() - anywhere
            << " items of an entry's block\n";
  ASSERT_GT(anywhere, 0);
  ASSERT_GT(rows.size() - anywhere, 0u);
  const KnownVariable known = [](std::string_view name) { return name == "my_v"; };
  for (const Row& row : rows) {
    const auto at = static_cast<std::uint32_t>(row.line.find("my_v"));
    const Range range{{0, at}, {0, at + 4}};
    const TextRenameEdits renamed =
        variable_rename_edits("/mod/common/a.txt", row.line, nullptr, "my_v", "qmk_renamed");
    EXPECT_EQ(renamed.edits, (std::vector<RenameEdit>{{range, "qmk_renamed"}})) << row.line;
    const auto named = variable_named_at("/mod/common/a.txt", row.line, nullptr, Position{0, at + 1}, known);
    EXPECT_EQ(named ? named->name : "", "my_v") << row.line;
  }
}

}  // namespace
}  // namespace qmk
