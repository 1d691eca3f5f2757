#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "protocol/protocol_types.h"
#include "validation/map_data/map_lookups.h"

namespace qmk {

struct SymbolIndex;

// Terrain names assumed while the terrain map yields none.
extern const std::array<std::string_view, 14> DEFAULT_TERRAINS;

// Checks the province definitions table (definition.csv) column by column.
void validate_province_definitions(const SymbolIndex& index, std::string_view text,
                                   std::vector<Diagnostic>& diagnostics);
void validate_province_definitions(const MapLookups& lookups, std::string_view text,
                                   std::vector<Diagnostic>& diagnostics);

}  // namespace qmk
