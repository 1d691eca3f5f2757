/*
 * Records top-level blocks whose key looks like a tag; only the first byte is checked for A-Z, so
 * "D01" and "Dxy" both pass, and later duplicates replace earlier ones.
 */
#include "extract/country_tag_aliases.h"

#include <string>

namespace qmk {

void extract_country_tag_aliases(Items items, std::string_view text, std::string_view path,
                                 ExtractorOutput<DefinitionRecord>& out) {
  FileRef file(path);
  for_each_statement(items, text, [&](const AstNode::Statement& s, std::string_view key) {
    if (key.size() != 3 || key[0] < 'A' || key[0] > 'Z' || !block_items(s.value)) return;
    insert_replacing(out, std::string(key), DefinitionRecord{std::string(key), file.get(), s.key_range()});
  });
}

}  // namespace qmk
