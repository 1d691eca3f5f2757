#pragma once

#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// National focuses of a focus tree or continuous-focus file, found at any
// depth: `focus = { id = X }` under X (range of the "focus" key) and
// `shared_focus = X` (range of X).
void extract_focuses(Items items, std::string_view text, std::string_view path, ExtractorOutput<FocusRecord>& out);

}  // namespace qmk
