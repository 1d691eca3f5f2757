#pragma once

#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// Custom modifiers: every top-level statement defines one, whatever its
// operator and value; the record's range is the key's. A later name replaces
// an earlier one.
void extract_custom_modifiers(Items items, std::string_view text, std::string_view path,
                              ExtractorOutput<DefinitionRecord>& out);

}  // namespace qmk
