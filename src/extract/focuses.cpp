/*
 * Gathers focuses by a recursive walk over the parsed tree. One FileRef and one output map go
 * through the whole recursion, so a definition met later replaces an earlier one of the same name.
 */
#include "extract/focuses.h"

namespace qmk {
namespace {

void walk(Items items, std::string_view text, FileRef& file, ExtractorOutput<FocusRecord>& out) {
  for (const AstNode& node : items) {
    if (const auto* bare = node.bare_value()) {
      if (const NodeList* children = any_block_items(bare->value)) walk(items_of(*children), text, file, out);
      continue;
    }
    const auto* s = node.statement();
    if (!s) continue;
    const std::string_view key = key_text(*s, text);
    if (key_is(key, "shared_focus")) {
      // Without a text value the statement falls through and is searched like any other block.
      if (auto name = text_value(s->value, text)) {
        insert_replacing(out, std::string(*name), FocusRecord{file.get(), s->value_range});
        continue;
      }
    }
    const NodeList* children = block_items(s->value);
    if (!children) continue;
    if (key_is(key, "focus")) {
      for (const AstNode& child : *children) {
        const auto* c = child.statement();
        if (!c || !key_is(key_text(*c, text), "id")) continue;
        // An id without text does not end the loop: `id = { } id = B` records B.
        if (auto id = text_value(c->value, text)) {
          insert_replacing(out, std::string(*id), FocusRecord{file.get(), s->key_range()});
          break;
        }
      }
    }
    // A focus block is walked too, so definitions nested in it are found.
    walk(items_of(*children), text, file, out);
  }
}

}  // namespace

void extract_focuses(Items items, std::string_view text, std::string_view path, ExtractorOutput<FocusRecord>& out) {
  FileRef file(path);
  walk(items, text, file, out);
}

}  // namespace qmk
