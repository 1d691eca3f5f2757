#pragma once

#include <string_view>
#include <vector>

#include "index/records.h"
#include "utils/shared_str.h"

namespace qmk {

// Line readers of the map's plain-text object files. Each appends one record
// per line that satisfies its file's rules, in line order; other lines are
// skipped. `file` is the path text every record shares.
void read_supply_nodes(std::string_view text, const SharedStr& file, std::vector<SupplyNodeRecord>& out);
void read_railways(std::string_view text, const SharedStr& file, std::vector<RailwayRecord>& out);
void read_map_buildings(std::string_view text, const SharedStr& file, std::vector<MapBuildingRecord>& out);
void read_unit_stacks(std::string_view text, const SharedStr& file, std::vector<UnitStackRecord>& out);
void read_weather_positions(std::string_view text, const SharedStr& file,
                            std::vector<WeatherPositionRecord>& out);

// Reads a supply_nodes.txt or railways.txt file (name compared ignoring ASCII
// case); any other file name adds nothing.
void extract_supply_file(std::string_view file_name, std::string_view text, std::string_view path_text,
                         std::vector<SupplyNodeRecord>& nodes, std::vector<RailwayRecord>& railways);

// Reads a buildings.txt, unitstacks.txt or weatherpositions.txt file (name
// compared ignoring ASCII case); any other file name adds nothing.
void extract_map_object_file(std::string_view file_name, std::string_view text, std::string_view path_text,
                             std::vector<MapBuildingRecord>& buildings, std::vector<UnitStackRecord>& stacks,
                             std::vector<WeatherPositionRecord>& weather);

}  // namespace qmk
