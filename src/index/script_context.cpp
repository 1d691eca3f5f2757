/*
 * Finds the word at a byte position in a parsed script, with the scopes, the value and the
 * parameter owner that go with it. A Walker keeps its own stack of levels; each visited item is a
 * hit, is passed over, or opens a new level. Levels and the scope walk are entered and left
 * together, so the shared scope stack describes the item being visited. A hit copies what it
 * needs, then every open level is left, which gives the stack back as it came.
 */
#include "index/script_context.h"

#include <span>
#include <utility>

#include "data/game_lookups.h"
#include "index/scope_walk.h"
#include "utils/line_index.h"
#include "utils/numbers.h"

namespace qmk {
namespace {

// Both ends count, so a cursor just behind the last character still hits: for columns 4 to 9 on
// one line, 9 is inside and 10 is not. Where two ranges touch, the item visited first wins.
bool holds(const LineColRange& r, std::uint32_t line, std::uint32_t col) {
  if (line < r.start_line || line > r.end_line) return false;
  if (line == r.start_line && col < r.start_col) return false;
  if (line == r.end_line && col > r.end_col) return false;
  return true;
}

// Copied because the frames are popped before the caller reads the result.
std::vector<Scope> chain_of(const ScopeStack& stack) {
  std::vector<Scope> out;
  out.reserve(stack.size());
  for (const auto& f : stack) out.push_back(f.scope);
  return out;
}

// The word of an unquoted token at byte offset c: the dotted segment of a
// bracketed reference holding c, or the whole token.
std::string scalar_word(std::string_view t, std::size_t c) {
  // For "[ROOT.GetName]", c = 3 gives "ROOT" and c = 8 gives "GetName"; c = 0 lies before the
  // bracket's inside, so the whole token comes back.
  std::size_t p = 0;
  while (true) {
    const std::size_t lb = t.find('[', p);
    if (lb == std::string_view::npos) break;
    const std::size_t rb = t.find(']', lb);
    if (rb == std::string_view::npos) break;
    if (lb < c && c <= rb) {
      std::size_t start = lb + 1;
      while (start <= rb) {
        std::size_t end = t.find('.', start);
        // A dot behind the closing bracket belongs to later text, so the last segment ends at the
        // bracket.
        if (end == std::string_view::npos || end > rb) end = rb;
        if (start <= c && c < end) return std::string(t.substr(start, end - start));
        start = end + 1;
      }
      // No segment holds the position when it is on a dot or on the closing bracket; the whole
      // inside of the brackets is the word then.
      return std::string(t.substr(lb + 1, rb - lb - 1));
    }
    p = rb + 1;
  }
  return std::string(t);
}

bool is_block(const AstValue& v) { return v.children() != nullptr; }

// Walks items depth-first with an explicit stack of block levels, so deep
// nesting costs heap, not call depth.
class Walker {
 public:
  // scopes_ works on the same stack object as stack_, so frames it pushes show up in
  // chain_of(stack_) at once.
  Walker(const AllDataV2& data, std::uint32_t line, std::uint32_t col, ScopeStack& stack,
         const EntryScopeContext& ctx, std::string_view text)
      : data_(data),
        line_(line),
        col_(col),
        stack_(stack),
        scopes_(data, stack,
                ScopeWalkInputs{ctx.location, ctx.event_targets, ctx.characters, ctx.achievements}, text),
        text_(text) {}

  std::optional<ScriptContext> run_items(std::span<const AstNode> items, std::optional<std::string> owner,
                                         std::optional<std::string_view> container) {
    enter(items, std::move(owner), container, false);
    return run();
  }

  // A block is searched without looking at `range`; for other values `range` decides whether the
  // position hits.
  std::optional<ScriptContext> run_value(const AstValue& value, const LineColRange& range,
                                         std::optional<std::string> owner,
                                         std::optional<std::string_view> container) {
    if (const NodeList* children = value.children()) return run_items(children->vec(), std::move(owner), container);
    return leaf(value, range, std::move(owner));
  }

 private:
  // One open list of items. The span does not own its nodes, so the tree has to outlive the walk.
  struct Level {
    std::span<const AstNode> items;
    // Index of the item to visit when control comes back to this level.
    std::size_t next;
    // Key of the block the items stand in; none at the file's top.
    std::optional<std::string> owner;
    std::optional<std::string_view> container;
    bool block;  // the level is a statement's block, entered in the scope walk
  };

  // `owner` comes by value because callers pass a field of the innermost level, and push_back may
  // move the levels in memory.
  void enter(std::span<const AstNode> items, std::optional<std::string> owner,
             std::optional<std::string_view> container, bool block) {
    scopes_.enter_list(items);
    levels_.push_back(Level{items, 0, std::move(owner), container, block});
  }

  std::optional<ScriptContext> run() {
    while (!levels_.empty()) {
      Level& level = levels_.back();
      if (level.next == level.items.size()) {
        leave_level();
        continue;
      }
      // The index moves on before the visit, since a visit may push a level and leave the
      // reference to this one dangling.
      const AstNode& node = level.items[level.next++];
      // The hit already holds its own copy of the scopes, so leaving all levels here only restores
      // the caller's stack.
      if (auto hit = visit(node)) {
        while (!levels_.empty()) leave_level();
        return hit;
      }
    }
    return std::nullopt;
  }

  // Undoes the entry in reverse: the list first, then the block. A bare block or the starting list
  // entered no block, so leave_block there would pop one belonging to an outer statement.
  void leave_level() {
    scopes_.leave_list();
    if (levels_.back().block) scopes_.leave_block();
    levels_.pop_back();
  }

  // Handles one item of the innermost level: a hit, nothing, or a new level.
  std::optional<ScriptContext> visit(const AstNode& node) {
    const Level& level = levels_.back();
    if (const auto* bare = node.bare_value()) {
      if (const NodeList* children = bare->value.children()) {
        if (!holds(bare->range, line_, col_)) return std::nullopt;  // nothing inside can hold it
        // A bare block has no key, so it keeps the owner and container around it and opens no
        // scope.
        enter(children->vec(), level.owner, level.container, false);
        return std::nullopt;
      }
      return leaf(bare->value, bare->range, level.owner);
    }
    const auto* st = node.statement();
    if (!st) return std::nullopt;

    const std::string_view key = checked_slice(text_, st->key_start, st->key_end);
    // Tested before the block is entered, so a hit on a key reports the scopes around it, not the
    // one its block opens.
    if (holds(st->key_range(), line_, col_)) {
      ScriptContext out;
      out.word = std::string(key);
      out.scope_chain = chain_of(stack_);
      out.node_value = st->value;
      out.parameter_owner = level.owner;
      parameter_for_key(data_, key, out.parameter_owner, level.container);
      return out;
    }

    // A block that does not hold the position holds no hit either.
    if (is_block(st->value) && !holds(LineColRange{st->key_range().start_line, st->key_range().start_col,
                                                   st->value_range.end_line, st->value_range.end_col},
                                      line_, col_))
      return std::nullopt;

    // A container reaches its own block and the blocks directly inside it. With C { a { b { } } },
    // the items of a still see C, but the items of b do not, because a's level has owner a and not
    // C.
    std::optional<std::string_view> container;
    if (const HOI4Entity* entity = find_entity(data_, key); entity && entity->param_container)
      container = key;
    else if (level.container && level.owner && *level.owner == *level.container)
      container = level.container;

    if (const NodeList* children = st->value.children()) {
      // The block goes first: enter_list reads the block last entered to learn whether the keys of
      // this list are weights.
      scopes_.enter_block(key);
      enter(children->vec(), std::string(key), container, true);
      return std::nullopt;
    }
    auto hit = leaf(st->value, st->value_range, std::string(key));
    // A number or a yes/no is reported under its key: in `key = 5` a cursor on the 5 yields the
    // word `key`, with the 5 kept in node_value. The owner starts as the key itself and moves to
    // the container if only that one has the key as a parameter.
    if (hit && (st->value.number() || st->value.boolean())) {
      hit->word = std::string(key);
      hit->node_value = st->value;
      parameter_for_key(data_, key, hit->parameter_owner, container);
    }
    return hit;
  }

  // Blocks are refused here because they are searched item by item. For quoted text and plain
  // tokens node_value stays empty.
  std::optional<ScriptContext> leaf(const AstValue& value, const LineColRange& range,
                                    std::optional<std::string> owner) const {
    if (value.children() || !holds(range, line_, col_)) return std::nullopt;
    ScriptContext out;
    if (const auto* q = value.quoted()) {
      out.word = q->text;
    } else if (const auto* n = value.number()) {
      // Formatted from the parsed number, so the spelling may differ from the file's.
      out.word = format_f64(n->value);
      out.node_value = value;
    } else if (const auto* b = value.boolean()) {
      out.word = b->value ? "yes" : "no";
      out.node_value = value;
    } else if (const auto* s = value.scalar()) {
      const std::string_view token = checked_slice(text_, s->start, s->end);
      // Offset into the token: a range starting at column 10 and a cursor at 13 give 3. The guard
      // keeps the unsigned subtraction from wrapping.
      const std::size_t c = col_ >= range.start_col ? col_ - range.start_col : 0;
      out.word = scalar_word(token, c);
    } else {
      return std::nullopt;
    }
    out.scope_chain = chain_of(stack_);
    out.parameter_owner = std::move(owner);
    return out;
  }

  const AllDataV2& data_;
  std::uint32_t line_;
  std::uint32_t col_;
  ScopeStack& stack_;
  ScopeWalk scopes_;
  std::string_view text_;
  std::vector<Level> levels_;
};

}  // namespace

void parameter_for_key(const AllDataV2& data, std::string_view key, std::optional<std::string>& owner,
                       std::optional<std::string_view> container) {
  if (!container) return;
  if (owner && *owner == *container) return;
  // The owner is the nearer entity, so a parameter that both know stays with it. If neither knows
  // the key, the owner is left unchanged.
  if (owner && find_parameter(data, *owner, key)) return;
  if (find_parameter(data, *container, key)) owner = std::string(*container);
}

std::optional<ScriptContext> node_at_position(const AllDataV2& data, const AstNode& node, std::uint32_t line,
                                              std::uint32_t col, ScopeStack& stack, const EntryScopeContext& ctx,
                                              std::optional<std::string> owner,
                                              std::optional<std::string_view> container, std::string_view text) {
  // The single node is walked as a list of one, so it gets the same handling as a file's items.
  Walker walker(data, line, col, stack, ctx, text);
  return walker.run_items(std::span<const AstNode>(&node, 1), std::move(owner), container);
}

std::optional<ScriptContext> node_at_position(const AstNode& node, std::uint32_t line, std::uint32_t col,
                                              ScopeStack& stack, const EntryScopeContext& ctx,
                                              std::optional<std::string> owner,
                                              std::optional<std::string_view> container, std::string_view text) {
  // GAME_DATA is dereferenced here, so it must point at data before the call.
  return node_at_position(*GAME_DATA, node, line, col, stack, ctx, std::move(owner), container, text);
}

std::optional<ScriptContext> value_at_position(const AllDataV2& data, const AstValue& value,
                                               const LineColRange& range, std::uint32_t line, std::uint32_t col,
                                               ScopeStack& stack, const EntryScopeContext& ctx,
                                               std::optional<std::string> owner,
                                               std::optional<std::string_view> container, std::string_view text) {
  Walker walker(data, line, col, stack, ctx, text);
  return walker.run_value(value, range, std::move(owner), container);
}

std::optional<ScriptContext> script_context_at(const AllDataV2& data, const ParsedFile& file, std::uint32_t line,
                                               std::uint32_t character, ScopeStack& stack,
                                               const EntryScopeContext& ctx) {
  const std::string_view text = file.text_view();
  // The tree counts columns in bytes, the protocol in UTF-16 units: behind a single "é", character
  // 1 is byte column 2 in UTF-8.
  const auto [l, col] = position_to_byte_column(text, line, character);
  Walker walker(data, l, col, stack, ctx, text);
  return walker.run_items(file.items.vec(), std::nullopt, std::nullopt);
}

std::optional<ScriptContext> script_context_at(const ParsedFile& file, std::uint32_t line, std::uint32_t character,
                                               ScopeStack& stack, const EntryScopeContext& ctx) {
  return script_context_at(*GAME_DATA, file, line, character, stack, ctx);
}

}  // namespace qmk
