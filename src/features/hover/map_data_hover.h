#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "index/symbol_index.h"
#include "utils/line_index.h"
#include "utils/text_position.h"

namespace qmk {

// The map's data files and tables that have a hover of their own.
enum class MapDataCase { Buildings, UnitStacks, WeatherPositions, SupplyNodes, Railways, Adjacencies, ProvinceDefinitions };

// The hover of a map data file: its line format and the column under the
// cursor, with what the index knows of an id there. None when the line does
// not exist (supply nodes and railways answer one fixed text anywhere).
std::optional<std::string> map_data_hover(MapDataCase which, std::string_view document_text, const LineIndex& lines,
                                          Position position, const SymbolIndex& index);

}  // namespace qmk
