#pragma once

#include <string_view>
#include <vector>

#include "protocol/protocol_types.h"
#include "validation/map_data/map_lookups.h"

namespace qmk {

struct SymbolIndex;
struct ParsedFile;

// Script files of the map that list province ids in blocks.

// adjacency_rules.txt: its parse findings, then the ids of every required_provinces block.
void validate_adjacency_rules(const SymbolIndex& index, std::string_view text, std::vector<Diagnostic>& diagnostics);
void validate_adjacency_rules(const MapLookups& lookups, std::string_view text, std::vector<Diagnostic>& diagnostics);

// A strategic-region file: the ids of every provinces block.
void validate_strategic_region_provinces(const SymbolIndex& index, const ParsedFile& parsed,
                                         std::vector<Diagnostic>& diagnostics);
void validate_strategic_region_provinces(const MapLookups& lookups, const ParsedFile& parsed,
                                         std::vector<Diagnostic>& diagnostics);

}  // namespace qmk
