/*
 * Walks three levels of statements, from the `resources` block through its entries to each entry's
 * fields, and stores one record per entry under the entry's key.
 */
#include "extract/resources.h"

#include <string>

namespace qmk {

void extract_resources(Items items, std::string_view text, std::string_view path, ExtractorOutput<ResourceRecord>& out) {
  FileRef file(path);
  for_each_statement(items, text, [&](const AstNode::Statement& top, std::string_view key) {
    const NodeList* resources = key_is_ci(key, "resources") ? block_items(top.value) : nullptr;
    if (!resources) return;
    for_each_statement(items_of(*resources), text, [&](const AstNode::Statement& resource, std::string_view name) {
      ResourceRecord record{std::string(name), file.get(), resource.key_range()};
      // An entry whose value is not a block skips the field scan but is still stored.
      if (const NodeList* fields = block_items(resource.value)) {
        for_each_statement(items_of(*fields), text, [&](const AstNode::Statement& field, std::string_view field_key) {
          if (!key_is_ci(field_key, "icon_frame")) return;
          // Assigned only when the value converts, so an unreadable repeat keeps the earlier
          // frame.
          if (auto frame = number_as_i32(field.value)) record.icon_frame = *frame;
        });
      }
      insert_replacing(out, std::string(name), std::move(record));
    });
  });
}

}  // namespace qmk
