#pragma once

#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// One record per block-valued entry of the top-level sub_units blocks of a
// common/units file, named by its key.
void extract_unit_types(Items items, std::string_view text, std::string_view path,
                        ExtractorOutput<UnitTypeRecord>& out);

}  // namespace qmk
