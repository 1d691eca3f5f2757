#pragma once

#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// Scripted localisation: every `name` of a top-level `defined_text` block,
// with the range of the name's value.
void extract_scripted_localisations(Items items, std::string_view text, std::string_view path,
                                    ExtractorOutput<DefinitionRecord>& out);

}  // namespace qmk
