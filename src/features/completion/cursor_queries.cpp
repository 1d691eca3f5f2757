/*
 * Answers which keys and scopes surround a cursor in a parsed file. Two walks descend through
 * nested blocks: KeyWalk yields the innermost statement's key, even for a plain value, and can
 * record scopes on the way, while block_keys gathers the keys of enclosing blocks only. The two
 * file-level queries convert the protocol position to a byte column first; key_at_position expects
 * one already converted.
 */
#include "features/completion/cursor_queries.h"

#include <algorithm>

#include "index/scope_walk.h"
#include "utils/line_index.h"

namespace qmk {
namespace {

bool holds(const LineColRange& r, std::uint32_t line, std::uint32_t column) {
  if (line < r.start_line || line > r.end_line) return false;
  if (line == r.start_line && column < r.start_col) return false;
  if (line == r.end_line && column > r.end_col) return false;
  return true;
}

std::string key_text(const AstStatement& s, std::string_view text) {
  // A span reaching past the text is cut to it, and an end before the start gives an empty key, so
  // substr cannot throw.
  const std::size_t start = std::min<std::size_t>(s.key_start, text.size());
  const std::size_t end = std::clamp<std::size_t>(s.key_end, start, text.size());
  return std::string(text.substr(start, end - start));
}

// One walk for key_at_position and enclosing_block_path; `scopes` is null
// when no scopes are wanted.
struct KeyWalk {
  std::uint32_t line;
  std::uint32_t column;
  std::string_view text;
  ScopeWalk* scopes = nullptr;

  // The scopes of the blocks that hold the position stay entered.
  std::optional<std::string> search(const NodeList& nodes) const {
    // Leaving the list is skipped once a key is found, because the caller reads the scopes still
    // entered at that moment.
    if (scopes) scopes->enter_list(nodes.vec());
    for (const AstNode& child : nodes)
      if (auto key = visit(child)) return key;
    if (scopes) scopes->leave_list();
    return std::nullopt;
  }

  std::optional<std::string> visit(const AstNode& node) const {
    if (const auto* s = node.statement()) {
      if (!holds(s->value_range, line, column)) return std::nullopt;
      if (const NodeList* children = s->value.children()) {
        // The block needs no matching leave: this branch returns a key in either case, which ends
        // the walk with the block still entered.
        if (scopes) scopes->enter_block(checked_slice(text, s->key_start, s->key_end));
        if (auto key = search(*children)) return key;
      }
      return key_text(*s, text);
    }
    // A bare block has no key and no range test of its own; its children decide. When none of them
    // holds the cursor, the search goes on and an enclosing statement supplies its key.
    if (const auto* b = node.bare_value())
      if (const NodeList* children = b->value.children()) return search(*children);
    return std::nullopt;
  }
};

// Appends the keys of the blocks holding the position, outermost first; true
// once a key was appended.
bool block_keys(const NodeList& nodes, std::uint32_t line, std::uint32_t column, std::string_view text,
                std::vector<std::string>& keys) {
  for (const AstNode& node : nodes) {
    if (const auto* s = node.statement()) {
      const NodeList* children = s->value.children();
      // Statements with a plain value are passed over, which is the difference from KeyWalk.
      if (!children || !holds(s->value_range, line, column)) continue;
      keys.push_back(key_text(*s, text));
      // The result can be ignored, since the key just appended already makes this call succeed.
      block_keys(*children, line, column, text, keys);
      return true;
    }
    if (const auto* b = node.bare_value())
      if (const NodeList* children = b->value.children())
        if (block_keys(*children, line, column, text, keys)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> key_at_position(const AstNode& node, std::uint32_t line, std::uint32_t column,
                                           std::string_view text) {
  return KeyWalk{line, column, text}.visit(node);
}

BlockPath enclosing_block_path(const ParsedFile& file, std::uint32_t line, std::uint32_t character, Scope root,
                               const EntryScopeContext& ctx) {
  const std::string_view text = file.text_view();
  const auto [l, column] = position_to_byte_column(text, line, character);
  // The stack starts with the root scope and is changed by the walk, so it must be read only after
  // the search has run.
  ScopeStack stack{ScopeFrame{false, root}};
  ScopeWalk scopes(*GAME_DATA, stack, ScopeWalkInputs{ctx.location, ctx.event_targets, ctx.characters, ctx.achievements},
                   text);
  BlockPath out;
  out.key = KeyWalk{l, column, text, &scopes}.search(file.items);
  out.scopes.reserve(stack.size());
  for (const ScopeFrame& frame : stack) out.scopes.push_back(frame.scope);
  return out;
}

std::vector<std::string> enclosing_block_key(const ParsedFile& file, std::uint32_t line, std::uint32_t character) {
  const std::string_view text = file.text_view();
  const auto [l, column] = position_to_byte_column(text, line, character);
  std::vector<std::string> keys;
  block_keys(file.items, l, column, text, keys);
  // The walk collects from the outside in. For a cursor in "a = { b = { } }", inside b, it gathers
  // a, b and the caller receives b, a.
  std::reverse(keys.begin(), keys.end());
  return keys;
}

}  // namespace qmk
