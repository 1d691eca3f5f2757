#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// Every top-level statement with a block value is one portrait definition:
// the default set, a continent's set or a country's set.
void extract_portraits(Items items, std::string_view text, std::string_view path,
                       ExtractorOutput<PortraitRecord>& out);

// Appends every text value starting with "GFX_" found at any depth of
// `items`, in file order, each at most once (texts already in `sprites`
// count as found).
void collect_portrait_sprites(Items items, std::string_view text, std::vector<std::string>& sprites);

}  // namespace qmk
