#pragma once

#include <string_view>
#include <vector>

#include "protocol/protocol_types.h"
#include "validation/map_data/map_lookups.h"

namespace qmk {

struct SymbolIndex;

// Checks the adjacency table (adjacencies.csv) column by column.
void validate_adjacencies(const SymbolIndex& index, std::string_view text, std::vector<Diagnostic>& diagnostics);
void validate_adjacencies(const MapLookups& lookups, std::string_view text, std::vector<Diagnostic>& diagnostics);

}  // namespace qmk
