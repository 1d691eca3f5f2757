#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "utils/ascii_case.h"
#include "index/index_kind.h"
#include "index/sharded_map.h"
#include "utils/shared_str.h"
#include "index/symbol_index.h"
#include "protocol/protocol_types.h"
#include "utils/line_col_range.h"

namespace qmk {

// The definition found under a position: its stored range (byte columns),
// its kind and its name.
struct SymbolAtPosition {
  LineColRange range;
  IndexKind kind = IndexKind::ScriptedTrigger;
  std::string name;
  friend bool operator==(const SymbolAtPosition&, const SymbolAtPosition&) = default;
};

// Whether (line, col) lies in `range`; both ends count as inside.
bool range_contains(const LineColRange& range, std::uint32_t line, std::uint32_t col);

// The first definition of `path` whose range holds `position` (a protocol
// position into `text`), asking the file's reverse-map lists kind by kind in
// a fixed order and testing the file's own layer of each listed name;
// variables last, by their occurrences in the file.
std::optional<SymbolAtPosition> symbol_at_position(const SymbolIndex& index, std::string_view path,
                                                   std::string_view text, Position position);

// The stored spelling of the first key of `map` that equals `name` when A-Z
// fold to a-z; which one wins among several is the map's iteration order.
template <class V>
std::optional<std::string> find_key_ignore_case(const ShardedMap<SharedStr, V>& map, std::string_view name) {
  if (map.empty()) return std::nullopt;
  for (std::size_t s = 0; s < map.shard_count(); ++s)
    for (const auto& key : map.keys_of_shard(s))
      if (equals_ignore_ascii_case(key.view(), name)) return key.str();
  return std::nullopt;
}

}  // namespace qmk
