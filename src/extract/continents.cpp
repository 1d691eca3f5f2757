/*
 * Collects the names listed bare in top-level `continents` blocks as definition records; a name
 * listed again replaces its earlier record.
 */
#include "extract/continents.h"

#include <string>

namespace qmk {

void extract_continents(Items items, std::string_view text, std::string_view path,
                        ExtractorOutput<DefinitionRecord>& out) {
  FileRef file(path);
  for_each_statement(items, text, [&](const AstNode::Statement& s, std::string_view key) {
    if (!key_is(key, "continents")) return;
    const NodeList* block = block_items(s.value);
    if (!block) return;
    for (const AstNode& entry : *block) {
      const auto* bare = entry.bare_value();
      if (!bare) continue;
      auto name = owned_text(bare->value, text);
      if (!name) continue;
      // The map key is a separate copy, since the name itself is moved into the record in the same
      // call.
      std::string key_copy = *name;
      insert_replacing(out, std::move(key_copy), DefinitionRecord{std::move(*name), file.get(), bare->range});
    }
  });
}

}  // namespace qmk
