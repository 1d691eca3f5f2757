#pragma once

#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// Technology folders (statements of a top-level `technology_folders` block,
// with `ledger` and `doctrine`) and technology categories (bare unquoted
// words of a top-level `technology_categories` block).
void extract_technology_tags(Items items, std::string_view text, std::string_view path,
                             ExtractorOutput<TechnologyTagRecord>& out);

}  // namespace qmk
