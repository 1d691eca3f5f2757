#pragma once

#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// Terrain categories: the statements of a top-level `categories` block, with
// their `naval_terrain` and `is_water` flags.
void extract_terrain_categories(Items items, std::string_view text, std::string_view path,
                                ExtractorOutput<TerrainRecord>& out);

}  // namespace qmk
