/*
 * Collects the names that top-level `add_namespace` statements declare. The map key is lower-cased
 * but the record keeps the written spelling, so after "Foo" a later "foo" is dropped and "Foo"
 * stays.
 */
#include "extract/event_namespaces.h"

#include <string>

#include "utils/ascii_case.h"

namespace qmk {

void extract_event_namespaces(Items items, std::string_view text, std::string_view path,
                              ExtractorOutput<DefinitionRecord>& out) {
  FileRef file(path);
  for_each_statement(items, text, [&](const AstNode::Statement& s, std::string_view key) {
    if (!key_is(key, "add_namespace")) return;
    const std::optional<std::string_view> name = text_value(s.value, text);
    if (!name) return;
    std::string lowered = ascii_lower(*name);
    if (out.contains(lowered)) return;
    out.emplace(std::move(lowered), DefinitionRecord{std::string(*name), file.get(), s.value_range});
  });
}

}  // namespace qmk
