/*
 * Collects the block-valued statements inside top-level `modifiers` blocks as one record each, a
 * repeated name replacing the earlier record.
 */
#include "extract/ace_modifiers.h"

#include <string>

namespace qmk {

void extract_ace_modifiers(Items items, std::string_view text, std::string_view path,
                           ExtractorOutput<DefinitionRecord>& out) {
  FileRef file(path);
  for_each_statement(items, text, [&](const AstNode::Statement& s, std::string_view key) {
    if (!key_is_ci(key, "modifiers")) return;
    const NodeList* modifiers = block_items(s.value);
    if (!modifiers) return;
    for_each_statement(items_of(*modifiers), text, [&](const AstNode::Statement& m, std::string_view name) {
      // A plain value such as `x = 1` is no definition and gives no record.
      if (!block_items(m.value)) return;
      insert_replacing(out, std::string(name), DefinitionRecord{std::string(name), file.get(), m.key_range()});
    });
  });
}

}  // namespace qmk
