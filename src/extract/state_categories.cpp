/*
 * Stores one record per entry of the `state_categories` blocks under the entry's key, with the
 * slot count picked out of the entry's own fields.
 */
#include "extract/state_categories.h"

#include <string>

namespace qmk {

void extract_state_categories(Items items, std::string_view text, std::string_view path,
                              ExtractorOutput<StateCategoryRecord>& out) {
  FileRef file(path);
  for_each_statement(items, text, [&](const AstNode::Statement& top, std::string_view key) {
    const NodeList* categories = key_is_ci(key, "state_categories") ? block_items(top.value) : nullptr;
    if (!categories) return;
    for_each_statement(items_of(*categories), text, [&](const AstNode::Statement& category, std::string_view name) {
      // The slot count starts as nullopt, so a category without a readable count stays distinct
      // from one that says 0.
      StateCategoryRecord record{std::string(name), std::nullopt, file.get(), category.key_range()};
      if (const NodeList* fields = block_items(category.value)) {
        for_each_statement(items_of(*fields), text, [&](const AstNode::Statement& field, std::string_view field_key) {
          if (!key_is_ci(field_key, "local_building_slots")) return;
          // The last readable count wins; a value that does not convert leaves the earlier one.
          if (auto slots = number_as_i32(field.value)) record.local_building_slots = slots;
        });
      }
      insert_replacing(out, std::string(name), std::move(record));
    });
  });
}

}  // namespace qmk
