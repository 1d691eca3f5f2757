/*
 * Decides whether a block of conditions rules out AI countries and stores that answer with each
 * top-level definition. The extractor runs the test without a trigger map, so a record reflects
 * just what its own block says. A caller that passes a map also gets the flags recorded for the
 * triggers the block names.
 */
#include "extract/scripted_definitions.h"

#include <string>

#include "utils/lower_key.h"

namespace qmk {
namespace {

// Whether an is_ai value reads `expected` ("yes" or "no"): a boolean, or a
// scalar or quoted text compared ignoring the case of A-Z.
bool is_ai_value_is(const AstValue& value, std::string_view text, std::string_view expected) {
  // For `expected` "no", a false value gives false == false, so it matches; a true value does not.
  if (const auto* b = value.boolean()) return b->value == (expected == "yes");
  const std::optional<std::string_view> t = text_value(value, text);
  return t && key_is_ci(*t, expected);
}

// A statement of `items` reads is_ai = yes.
bool holds_is_ai_yes(Items items, std::string_view text) {
  for (const AstNode& node : items) {
    const auto* s = node.statement();
    if (s && key_is_ci(key_text(*s, text), "is_ai") && is_ai_value_is(s->value, text, "yes")) return true;
  }
  return false;
}

}  // namespace

bool block_excludes_ai(Items items, std::string_view text, const KindMap<ScriptedDefinitionRecord>* scripted_triggers) {
  for (const AstNode& node : items) {
    const auto* s = node.statement();
    if (!s) continue;
    const std::string_view key = key_text(*s, text);
    if (key.empty()) continue;
    const NodeList* block = block_items(s->value);
    // Every condition in these blocks has to hold, so one excluding statement inside settles the
    // result for the whole block.
    if (block && (key_is_ci(key, "and") || key_is_ci(key, "limit"))) {
      if (block_excludes_ai(items_of(*block), text, scripted_triggers)) return true;
    } else if (key_is_ci(key, "is_ai")) {
      if (is_ai_value_is(s->value, text, "no")) return true;
    } else if (block && key_is_ci(key, "not")) {
      // Looks at the direct children of the `not` block, without descending further.
      if (holds_is_ai_yes(items_of(*block), text)) return true;
    } else if (scripted_triggers) {
      const LowerKey lower(key);
      auto record = scripted_triggers->current(lower.view());
      // Runs only when folding changed the key; otherwise it would repeat the lookup above.
      if (!record && lower.view() != key) record = scripted_triggers->current(key);
      if (record && record->excludes_ai) return true;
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
    // The && keeps a null block from being dereferenced.
    const bool excludes_ai = block && block_excludes_ai(items_of(*block), text);
    insert_replacing(out, std::string(name),
                     ScriptedDefinitionRecord{std::string(name), file.get(), node.range(), excludes_ai});
  }
}

}  // namespace qmk
