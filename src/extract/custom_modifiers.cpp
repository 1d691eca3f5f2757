/*
 * Makes a definition record from each top-level statement and passes over bare values; the name is
 * copied into the record before it is moved into the map key.
 */
#include "extract/custom_modifiers.h"

#include <string>

namespace qmk {

void extract_custom_modifiers(Items items, std::string_view text, std::string_view path,
                              ExtractorOutput<DefinitionRecord>& out) {
  FileRef file(path);
  for (const AstNode& node : items) {
    const auto* s = node.statement();
    if (!s) continue;
    std::string name(key_text(*s, text));
    DefinitionRecord record{name, file.get(), s->key_range()};
    insert_replacing(out, std::move(name), std::move(record));
  }
}

}  // namespace qmk
