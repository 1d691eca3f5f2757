#pragma once

#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// One record per top-level block whose key is three bytes starting with A-Z.
void extract_country_tag_aliases(Items items, std::string_view text, std::string_view path,
                                 ExtractorOutput<DefinitionRecord>& out);

}  // namespace qmk
