/*
 * Wraps the symbol index's maps in callable lookups for the map-data validators. The closures
 * refer to the index instead of copying it.
 */
#include "validation/map_data/map_lookups.h"

#include "index/symbol_index.h"

namespace qmk {
namespace {

// A membership test of `map`, or nothing while the map is empty.
template <class Map, class Key>
std::function<bool(Key)> membership(const Map& map) {
  if (map.empty()) return {};
  // Emptiness is tested once, when the lookups are built, not at each call.
  return [&map](Key key) { return map.contains(key); };
}

}  // namespace

MapLookups map_lookups_from_index(const SymbolIndex& index) {
  MapLookups lookups;
  lookups.province = membership<decltype(index.provinces), std::uint32_t>(index.provinces);
  lookups.state = membership<decltype(index.states), std::uint32_t>(index.states);
  lookups.strategic_region = membership<decltype(index.strategic_regions), std::uint32_t>(index.strategic_regions);
  lookups.adjacency_rule = membership<decltype(index.adjacency_rules), std::string_view>(index.adjacency_rules);
  // Set even for an empty terrain map; terrain_set then receives no names and uses its defaults.
  lookups.terrain_names = [&index] {
    std::vector<std::string> names;
    for (const auto& key : index.terrain.keys()) names.emplace_back(key.view());
    return names;
  };
  return lookups;
}

}  // namespace qmk
