/*
 * Reads each `state` block in two steps, first gathering id and name from its fields, then storing
 * the record, so the fields may come in any order.
 */
#include "extract/states.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qmk {

void extract_states(Items items, std::string_view text, std::string_view path, NumberedOutput<StateRecord>& out) {
  FileRef file(path);
  for_each_statement(items, text, [&](const AstNode::Statement& state, std::string_view key) {
    if (!key_is_ci(key, "state")) return;
    const NodeList* block = block_items(state.value);
    if (!block || block->empty()) return;
    std::optional<std::uint32_t> id;
    std::string_view name;
    for_each_statement(items_of(*block), text, [&](const AstNode::Statement& s, std::string_view k) {
      if (key_is_ci(k, "id")) {
        // A later `id` that does not convert leaves an earlier good one in place.
        if (auto n = number_as_u32(s.value)) id = n;
      } else if (key_is_ci(k, "name")) {
        if (auto t = text_value(s.value, text)) name = *t;
      }
    });
    // Only the id is required; without a readable name the record gets an empty one.
    if (!id) return;
    insert_replacing(out, *id, StateRecord{std::string(name), file.get(), state.key_range(), *id});
  });
}

}  // namespace qmk
