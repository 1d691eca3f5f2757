#pragma once

#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// The namespaces declared by top-level add_namespace statements, keyed by the
// name with A-Z lower-cased; the first declaration of a key is kept.
void extract_event_namespaces(Items items, std::string_view text, std::string_view path,
                              ExtractorOutput<DefinitionRecord>& out);

}  // namespace qmk
