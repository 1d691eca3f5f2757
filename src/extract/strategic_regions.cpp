/*
 * Fills one record per `strategic_region` block while walking its fields, then completes it with
 * file, range and id and stores it once the walk has shown that an id is present.
 */
#include "extract/strategic_regions.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qmk {
namespace {

void append_provinces(const NodeList& list, std::vector<std::uint32_t>& provinces) {
  for (const AstNode& node : list) {
    const auto* bare = node.bare_value();
    // Statements inside the list are passed over: `1 2 x = 3` appends 1 and 2.
    if (!bare) continue;
    if (auto id = number_as_u32(bare->value)) provinces.push_back(*id);
  }
}

}  // namespace

void extract_strategic_regions(Items items, std::string_view text, std::string_view path,
                               NumberedOutput<StrategicRegionRecord>& out) {
  FileRef file(path);
  for_each_statement(items, text, [&](const AstNode::Statement& top, std::string_view key) {
    const NodeList* fields = key_is_ci(key, "strategic_region") ? block_items(top.value) : nullptr;
    if (!fields) return;
    std::optional<std::uint32_t> id;
    StrategicRegionRecord record;
    for_each_statement(items_of(*fields), text, [&](const AstNode::Statement& field, std::string_view field_key) {
      if (key_is_ci(field_key, "id")) {
        if (auto n = number_as_u32(field.value)) id = n;
      } else if (key_is_ci(field_key, "name")) {
        if (auto name = owned_text(field.value, text)) record.name = std::move(*name);
      } else if (key_is_ci(field_key, "weather")) {
        // Records just that the key is there, whatever its value holds.
        record.weather = "Defined";
      } else if (key_is_ci(field_key, "provinces")) {
        // Repeated `provinces` blocks add up, while a repeated id, name or naval terrain replaces
        // the earlier one.
        if (const NodeList* list = any_block_items(field.value)) append_provinces(*list, record.provinces);
      } else if (key_is_ci(field_key, "naval_terrain")) {
        if (auto terrain = owned_text(field.value, text)) record.naval_terrain = std::move(terrain);
      }
    });
    // The id is kept outside the record until here, so a missing id can be told from a written 0.
    if (!id) return;
    record.file = file.get();
    record.range = top.key_range();
    record.id = *id;
    insert_replacing(out, *id, std::move(record));
  });
}

}  // namespace qmk
