#pragma once

#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// State categories: the statements of a top-level `state_categories` block,
// with their `local_building_slots`.
void extract_state_categories(Items items, std::string_view text, std::string_view path,
                              ExtractorOutput<StateCategoryRecord>& out);

}  // namespace qmk
