#pragma once

#include <optional>
#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// One record per block-valued top-level statement of a common/bop file,
// named by its key.
void extract_bop_definitions(Items items, std::string_view text, std::string_view path,
                             ExtractorOutput<BopRecord>& out);

// The items of one range block; present only when it has an id, a min and a
// max.
std::optional<BopRange> read_bop_range(Items items, std::string_view text);

}  // namespace qmk
