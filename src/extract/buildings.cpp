/*
 * Reads buildings written either directly at the top level or inside a `buildings` block. Both
 * forms go through the same function, so they give equal records, and a later building of the same
 * name replaces the earlier one.
 */
#include "extract/buildings.h"

#include <string>

#include "utils/numbers.h"

namespace qmk {

void extract_building(const AstNode::Statement& statement, std::string_view text, FileRef& file,
                      ExtractorOutput<BuildingRecord>& out) {
  const std::string_view name = key_text(statement, text);
  BuildingRecord record{std::string(name), std::nullopt, file.get(), statement.key_range()};
  // A building without a block, or without `max_level`, is still recorded, its level unset.
  if (const NodeList* fields = block_items(statement.value)) {
    for_each_statement(items_of(*fields), text, [&](const AstNode::Statement& field, std::string_view key) {
      if (!key_is_ci(key, "max_level")) return;
      if (auto number = number_as_i32(field.value)) {
        record.max_level = number;
      } else if (auto digits = text_value(field.value, text)) {
        // Reached for text: `max_level = "15"` gives 15, while text that is no number clears a
        // level read before.
        record.max_level = parse_i32(*digits);
      }
    });
  }
  insert_replacing(out, std::string(name), std::move(record));
}

void extract_buildings(Items items, std::string_view text, std::string_view path, ExtractorOutput<BuildingRecord>& out) {
  FileRef file(path);
  for_each_statement(items, text, [&](const AstNode::Statement& top, std::string_view key) {
    if (!key_is_ci(key, "buildings")) {
      extract_building(top, text, file, out);
      return;
    }
    if (const NodeList* buildings = block_items(top.value)) {
      for_each_statement(items_of(*buildings), text, [&](const AstNode::Statement& building, std::string_view) {
        extract_building(building, text, file, out);
      });
    }
  });
}

}  // namespace qmk
