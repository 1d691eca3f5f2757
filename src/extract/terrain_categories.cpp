/*
 * Reads terrain categories in three nested passes: top-level categories blocks, the statements in
 * them, then the flags of each statement. Several such blocks in one file all feed the same
 * output.
 */
#include "extract/terrain_categories.h"

#include <string>

namespace qmk {

void extract_terrain_categories(Items items, std::string_view text, std::string_view path,
                                ExtractorOutput<TerrainRecord>& out) {
  FileRef file(path);
  for_each_statement(items, text, [&](const AstNode::Statement& top, std::string_view key) {
    const NodeList* categories = key_is_ci(key, "categories") ? block_items(top.value) : nullptr;
    if (!categories) return;
    for_each_statement(items_of(*categories), text, [&](const AstNode::Statement& category, std::string_view name) {
      // The record is made before the value is looked at, so a category that isn't a block is
      // still stored, with its flags at their defaults.
      TerrainRecord record{std::string(name), file.get(), category.key_range()};
      if (const NodeList* fields = block_items(category.value)) {
        for_each_statement(items_of(*fields), text, [&](const AstNode::Statement& field, std::string_view field_key) {
          const auto* flag = field.value.boolean();
          // A flag written as something other than a boolean leaves the record's current value
          // untouched.
          if (!flag) return;
          if (key_is_ci(field_key, "is_water")) record.is_water = flag->value;
          if (key_is_ci(field_key, "naval_terrain")) record.naval_terrain = flag->value;
        });
      }
      insert_replacing(out, std::string(name), std::move(record));
    });
  });
}

}  // namespace qmk
