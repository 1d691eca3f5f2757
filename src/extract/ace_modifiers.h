#pragma once

#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// Every block-valued item of a top-level `modifiers` block is one ace
// modifier, named by its key.
void extract_ace_modifiers(Items items, std::string_view text, std::string_view path,
                           ExtractorOutput<DefinitionRecord>& out);

}  // namespace qmk
