#pragma once

#include <string_view>

#include "parser/map_config.h"

namespace qmk {

// What a file is, decided on its path or URI text alone.
enum class FileKind {
  Localisation,         // ".yml", any letter case
  SupplyNodes,          // map/supply_nodes.txt
  Railways,             // map/railways.txt
  MapBuildings,         // map/buildings.txt
  UnitStacks,           // map/unitstacks.txt
  WeatherPositions,     // map/weatherpositions.txt
  AdjacencyRules,       // a file named adjacency_rules.txt, in any folder
  Adjacencies,          // the adjacency table that map/default.map names
  ProvinceDefinitions,  // the province table that map/default.map names
  OtherTable,           // any other ".csv"
  Script,
};

// The first of these that holds, after every "\" is turned into "/": the
// last component has the extension yml in any letter case; then, letter case
// as written: the text ends with "/map/" and one of the map's data file
// names; its last component is adjacency_rules.txt; it ends with the
// adjacency or the definition table name of `config` (the whole name, after a
// "/" or as the whole text); it ends with ".csv". Anything else is a script.
FileKind file_kind(std::string_view path, const MapConfig& config);

// The map's data files and tables: kinds that are never parsed as script
// when they are open.
bool is_map_data_kind(FileKind kind);

// Whether the last component of `path` is adjacency_rules.txt ("\" counts as "/").
bool is_adjacency_rules_file(std::string_view path);

}  // namespace qmk
