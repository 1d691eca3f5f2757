/*
 * Puts newly built tables into the snapshot cells of the index. Each public function takes its
 * table by value and passes it to one shared template, which moves it into an immutable object and
 * stores that. Cells are replaced one at a time, so two of them do not change together.
 */
#include "index/symbol_index.h"

namespace qmk {
namespace {

template <class T>
void publish(SnapshotCell<T>& cell, T table) {
  // The shared object is built before the cell takes its lock.
  cell.store(std::make_shared<const T>(std::move(table)));
}

}  // namespace

void publish_defines(SymbolIndex& index, DefinesTable table) { publish(index.defines_snapshot, std::move(table)); }

void publish_supply_nodes(SymbolIndex& index, std::vector<SupplyNodeRecord> nodes) {
  publish(index.map_object_snapshots.supply_nodes, std::move(nodes));
}

void publish_railways(SymbolIndex& index, std::vector<RailwayRecord> railways) {
  publish(index.map_object_snapshots.railways, std::move(railways));
}

void publish_map_buildings(SymbolIndex& index, std::vector<MapBuildingRecord> buildings) {
  publish(index.map_object_snapshots.map_buildings, std::move(buildings));
}

void publish_unit_stacks(SymbolIndex& index, std::vector<UnitStackRecord> stacks) {
  publish(index.map_object_snapshots.unit_stacks, std::move(stacks));
}

void publish_weather_positions(SymbolIndex& index, std::vector<WeatherPositionRecord> positions) {
  publish(index.map_object_snapshots.weather_positions, std::move(positions));
}

// An empty list replaces the old one too; nothing is merged.
void publish_adjacencies(SymbolIndex& index, std::vector<AdjacencyRecord> adjacencies) {
  publish(index.map_object_snapshots.adjacencies, std::move(adjacencies));
}

}  // namespace qmk
