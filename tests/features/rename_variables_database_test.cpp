#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "data/database_value_keys.h"
#include "data/hoi4_data.h"
#include "features/rename/workspace_rename.h"
#include "features/variables/variable_sites.h"

namespace qmk {
namespace {

// A script that reads my_v where the game database gives a kind of value.
struct Row {
  std::string line;
  bool item = false;  // an item of an entry's block, not a key anywhere
};

std::vector<Row> database_rows(const DatabaseValueKeys& keys) {
  std::vector<Row> rows;
  for (const std::string& key : keys.anywhere) rows.push_back({key + " = my_v", false});
  for (const auto& [entry, items] : keys.items)
    for (const std::string& item : items) rows.push_back({entry + " = { " + item + " = my_v }", true});
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.line < b.line; });
  return rows;
}

// Rename edits my_v in every row, and the position names my_v for
// references and hover; the counts are printed under `what`.
void expect_each_row_reads_my_v(const char* what, const std::vector<Row>& rows) {
  const auto items = std::count_if(rows.begin(), rows.end(), [](const Row& r) { return r.item; });
  std::cout << what << " from the database: " << rows.size() - items << " anywhere, " << items
            << " items of an entry's block\n";
  ASSERT_GT(rows.size() - items, 0u);
  ASSERT_GT(items, 0);
  const KnownVariable known{[](std::string_view name) { return name == "my_v"; }, nullptr};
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

// Every key the game database gives a number reads a variable.
TEST(RenameVariablesDatabase, EveryKeyTheDatabaseGivesANumberReadsAVariable) {
  expect_each_row_reads_my_v("number keys", database_rows(database_number_keys()));
}

// Every key the game database gives a scope target (a country tag or a
// keyword) reads a variable that holds a scope.
TEST(RenameVariablesDatabase, EveryKeyTheDatabaseGivesAScopeTargetReadsAVariable) {
  expect_each_row_reads_my_v("scope target keys", database_rows(database_scope_keys()));
}

// The words the database's variable operations give a meaning in their
// block, which no variable may be renamed onto: their parameters and their
// long forms' items, never the variable a short form names nor an effect
// written in a loop's block.
TEST(RenameVariablesDatabase, TheOperationsItemsAreTheirBlocksOwnWords) {
  const absl::flat_hash_set<std::string> items = read_database_operation_items(*GAME_DATA);
  std::vector<std::string> sorted(items.begin(), items.end());
  std::sort(sorted.begin(), sorted.end());
  std::cout << "items of the operations' blocks:";
  for (const std::string& word : sorted) std::cout << " " << word;
  std::cout << "\n";
  for (const char* word : {"var", "value", "min", "max", "compare", "integer", "index", "size", "array", "break"})
    EXPECT_TRUE(items.contains(word)) << word;
  for (const char* word : {"factory_goal", "tmp_sum", "friendly_nations", "country_event", "add_to_temp_variable"})
    EXPECT_FALSE(items.contains(word)) << word;
  struct Row {
    const char* word;
    bool item;
  };
  for (const Row row : {Row{"VAR", true}, Row{"Value", true}, Row{"name", true}, Row{"temp_var", true},
                        Row{"tooltip", true}, Row{"my_v", false}, Row{"days", false}, Row{"limits", false}})
    EXPECT_EQ(is_operation_item_word(row.word), row.item) << row.word;
}

}  // namespace
}  // namespace qmk
