#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "index/index_kind.h"
#include "utils/shared_str.h"
#include "index/symbol_index.h"
#include "utils/line_col_range.h"

namespace qmk {

// One found definition: the file as the index records it, the stored range
// (byte columns) and the kind of the map that gave it.
struct DefinitionLocation {
  SharedStr file;
  LineColRange range;
  IndexKind kind = IndexKind::ScriptedTrigger;
  friend bool operator==(const DefinitionLocation&, const DefinitionLocation&) = default;
};

// Every definition of `name` (exact bytes) over all kinds, in a fixed kind
// order: the layer in force of each layered kind, every occurrence of a
// variable or event target, the strategic region when the name is a number,
// and the localisation key that a modifier name maps to. `requesting_file`
// (a file key) is the file asked from: a division template it defines in its
// order of battle answers from there.
std::vector<DefinitionLocation> find_definitions(const SymbolIndex& index, std::string_view name,
                                                 std::string_view requesting_file = {});

// The state, strategic region and province records of `id`, as far as `key`
// and the `parent_key` around it mark the number as such an id.
std::vector<DefinitionLocation> find_map_id_definitions(const SymbolIndex& index, std::uint32_t id,
                                                        std::string_view key,
                                                        std::optional<std::string_view> parent_key);

}  // namespace qmk
