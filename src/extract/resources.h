#pragma once

#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// Resources: the statements of a top-level `resources` block, with their
// `icon_frame` (0 when absent).
void extract_resources(Items items, std::string_view text, std::string_view path, ExtractorOutput<ResourceRecord>& out);

}  // namespace qmk
