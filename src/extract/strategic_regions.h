#pragma once

#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// Strategic regions: top-level `strategic_region` blocks with a numeric `id`,
// keyed by that id.
void extract_strategic_regions(Items items, std::string_view text, std::string_view path,
                               NumberedOutput<StrategicRegionRecord>& out);

}  // namespace qmk
