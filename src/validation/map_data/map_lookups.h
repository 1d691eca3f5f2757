#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qmk {

struct SymbolIndex;

// What the map-data validators read from the index. A map is consulted only
// while it holds an entry: an empty function stands for an empty map, and
// then nothing of its kind is reported unknown.
struct MapLookups {
  std::function<bool(std::uint32_t)> province;
  std::function<bool(std::uint32_t)> state;
  std::function<bool(std::uint32_t)> strategic_region;
  std::function<bool(std::string_view)> adjacency_rule;
  // Names of the terrain map; read only by the province definitions table.
  std::function<std::vector<std::string>()> terrain_names;
};

// Lookups into the index's province, state, strategic-region, adjacency-rule
// and terrain maps; an empty map gives an empty function. The index must
// outlive the result.
MapLookups map_lookups_from_index(const SymbolIndex& index);

// True when the lookup is consulted and does not hold the key.
template <typename Key>
bool is_unknown(const std::function<bool(Key)>& lookup, Key key) {
  return lookup && !lookup(key);
}

}  // namespace qmk
