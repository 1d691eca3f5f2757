#pragma once

#include <string_view>
#include <vector>

#include "protocol/protocol_types.h"
#include "validation/map_data/map_lookups.h"

namespace qmk {

struct SymbolIndex;

// The ";"-separated object files of the map folder, checked for unknown ids.

// unitstacks.txt: province ids.
void validate_unit_stacks(const SymbolIndex& index, std::string_view text, std::vector<Diagnostic>& diagnostics);
void validate_unit_stacks(const MapLookups& lookups, std::string_view text, std::vector<Diagnostic>& diagnostics);

// buildings.txt: state ids and empty lines.
void validate_map_buildings(const SymbolIndex& index, std::string_view text, std::vector<Diagnostic>& diagnostics);
void validate_map_buildings(const MapLookups& lookups, std::string_view text, std::vector<Diagnostic>& diagnostics);

// weatherpositions.txt: strategic region ids.
void validate_weather_positions(const SymbolIndex& index, std::string_view text,
                                std::vector<Diagnostic>& diagnostics);
void validate_weather_positions(const MapLookups& lookups, std::string_view text,
                                std::vector<Diagnostic>& diagnostics);

}  // namespace qmk
