#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/hoi4_data.h"
#include "data/scope.h"
#include "index/scope_resolution.h"
#include "parser/ast.h"

namespace qmk {

// What stands under the cursor of a script document.
struct ScriptContext {
  std::string word;                // key, value text, bracket segment, or "yes"/"no"
  std::vector<Scope> scope_chain;  // scopes of the stack at the hit, bottom first
  std::optional<AstValue> node_value;
  std::optional<std::string> parameter_owner;  // effect or trigger whose parameter `word` is
};

// The context at a protocol position (0-based line, UTF-16 character). The
// stack holds the file's root frame; the walk pushes and pops on it and
// leaves it as it found it.
std::optional<ScriptContext> script_context_at(const AllDataV2& data, const ParsedFile& file, std::uint32_t line,
                                               std::uint32_t character, ScopeStack& stack,
                                               const EntryScopeContext& ctx);
std::optional<ScriptContext> script_context_at(const ParsedFile& file, std::uint32_t line, std::uint32_t character,
                                               ScopeStack& stack, const EntryScopeContext& ctx);

// The same question for one item at a byte position. `owner` is the key of
// the enclosing block, `container` that of an enclosing parameter container;
// `text` is the shared text the item's spans point into.
std::optional<ScriptContext> node_at_position(const AllDataV2& data, const AstNode& node, std::uint32_t line,
                                              std::uint32_t col, ScopeStack& stack, const EntryScopeContext& ctx,
                                              std::optional<std::string> owner,
                                              std::optional<std::string_view> container, std::string_view text);
std::optional<ScriptContext> node_at_position(const AstNode& node, std::uint32_t line, std::uint32_t col,
                                              ScopeStack& stack, const EntryScopeContext& ctx,
                                              std::optional<std::string> owner,
                                              std::optional<std::string_view> container, std::string_view text);

// The same question for one value with its range.
std::optional<ScriptContext> value_at_position(const AllDataV2& data, const AstValue& value,
                                               const LineColRange& range, std::uint32_t line, std::uint32_t col,
                                               ScopeStack& stack, const EntryScopeContext& ctx,
                                               std::optional<std::string> owner,
                                               std::optional<std::string_view> container, std::string_view text);

// Moves `owner` to `container` when `key` is a parameter of the container's
// entity and not of the owner's.
void parameter_for_key(const AllDataV2& data, std::string_view key, std::optional<std::string>& owner,
                       std::optional<std::string_view> container);

}  // namespace qmk
