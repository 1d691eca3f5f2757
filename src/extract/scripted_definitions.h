#pragma once

#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// One record per top-level statement of a scripted trigger or effect file,
// whatever its value: the range runs from the key to the end of the value,
// and `excludes_ai` is block_checks_is_ai over a block value (false for any
// other value). A later definition of a name replaces the earlier one. The
// full scan and the update of one changed file both build the records here.
void extract_scripted_definitions(Items items, std::string_view text, std::string_view path,
                                  ExtractorOutput<ScriptedDefinitionRecord>& out);

// Whether the block requires is_ai = no, directly or inside and/limit blocks
// (keys and the value compared ignoring the case of A-Z).
bool block_checks_is_ai(Items items, std::string_view text);

}  // namespace qmk
