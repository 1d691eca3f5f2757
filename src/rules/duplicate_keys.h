#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/sharded_map.h"
#include "protocol/protocol_types.h"
#include "parser/ast.h"
#include "utils/shared_str.h"

namespace qmk {

class LineIndex;

// Reports each earlier occurrence of a key that one block repeats, for the
// keys the game keeps only once (modifiers, "id", "name").
void check_duplicate_keys(const NodeList& children, std::vector<Diagnostic>& diagnostics,
                          const ShardedMap<SharedStr, std::string>& modifier_mappings, std::string_view text,
                          const LineIndex& line_index, bool in_air_wings, std::optional<std::string_view> parent_key);

}  // namespace qmk
