#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/scope.h"
#include "index/scope_resolution.h"
#include "parser/ast.h"

namespace qmk {

// The key of the innermost statement under `node` whose value holds the
// position (line, byte column); both ends of a value's range count. `text`
// is the text the node's spans point into.
std::optional<std::string> key_at_position(const AstNode& node, std::uint32_t line, std::uint32_t column,
                                           std::string_view text);

// The cursor key and the scopes of the blocks around the cursor.
struct BlockPath {
  std::optional<std::string> key;
  std::vector<Scope> scopes;  // the root scope first, the innermost block's last
};

// The same key as key_at_position over the whole file, with the scope stack
// of the blocks that hold the protocol position (line, UTF-16 character).
BlockPath enclosing_block_path(const ParsedFile& file, std::uint32_t line, std::uint32_t character, Scope root,
                               const EntryScopeContext& ctx);

// The keys of the blocks that hold the protocol position, innermost first.
std::vector<std::string> enclosing_block_key(const ParsedFile& file, std::uint32_t line, std::uint32_t character);

}  // namespace qmk
