#include "extract/scripted_definitions.h"

#include <string>

namespace qmk {
namespace {

// Text of an is_ai value: a boolean as yes/no, a scalar or quoted text as it is.
std::optional<std::string_view> is_ai_value(const AstValue& value, std::string_view text) {
  if (const auto* b = value.boolean()) return b->value ? std::string_view("yes") : std::string_view("no");
  return text_value(value, text);
}

}  // namespace

bool block_checks_is_ai(Items items, std::string_view text) {
  for (const AstNode& node : items) {
    const auto* s = node.statement();
    if (!s) continue;
    const std::string_view key = key_text(*s, text);
    if (key_is_ci(key, "and") || key_is_ci(key, "limit")) {
      const NodeList* block = block_items(s->value);
      if (block && block_checks_is_ai(items_of(*block), text)) return true;
    } else if (key_is_ci(key, "is_ai")) {
      const std::optional<std::string_view> value = is_ai_value(s->value, text);
      if (value && key_is_ci(*value, "no")) return true;
    }
  }
  return false;
}

void extract_scripted_definitions(Items items, std::string_view text, std::string_view path,
                                  ExtractorOutput<ScriptedDefinitionRecord>& out) {
  FileRef file(path);
  for (const AstNode& node : items) {
    const auto* s = node.statement();
    if (!s) continue;
    const std::string_view name = key_text(*s, text);
    const NodeList* block = block_items(s->value);
    const bool excludes_ai = block && block_checks_is_ai(items_of(*block), text);
    insert_replacing(out, std::string(name),
                     ScriptedDefinitionRecord{std::string(name), file.get(), node.range(), excludes_ai});
  }
}

}  // namespace qmk
