#pragma once

#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// One record per name listed in the top-level "continents" blocks; the range
// is that of the listed value.
void extract_continents(Items items, std::string_view text, std::string_view path,
                        ExtractorOutput<DefinitionRecord>& out);

}  // namespace qmk
