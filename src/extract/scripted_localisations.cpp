/*
 * Stores a definition record for each readable `name` field of the `defined_text` blocks, keyed by
 * the name's text.
 */
#include "extract/scripted_localisations.h"

#include <string>

namespace qmk {

void extract_scripted_localisations(Items items, std::string_view text, std::string_view path,
                                    ExtractorOutput<DefinitionRecord>& out) {
  FileRef file(path);
  for_each_statement(items, text, [&](const AstNode::Statement& top, std::string_view key) {
    const NodeList* fields = key_is(key, "defined_text") ? block_items(top.value) : nullptr;
    if (!fields) return;
    for_each_statement(items_of(*fields), text, [&](const AstNode::Statement& field, std::string_view field_key) {
      if (!key_is(field_key, "name")) return;
      if (auto name = text_value(field.value, text)) {
        // Stored from inside the field visitor, so a block with two different names gives two
        // records instead of keeping just the last one.
        insert_replacing(out, std::string(*name), DefinitionRecord{std::string(*name), file.get(), field.value_range});
      }
    });
  });
}

}  // namespace qmk
