#pragma once

#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/kind_map.h"
#include "index/records.h"

namespace qmk {

// One record per top-level statement of a scripted trigger or effect file,
// whatever its value: the range runs from the key to the end of the value,
// and `excludes_ai` is block_excludes_ai over a block value (false for any
// other value). A later definition of a name replaces the earlier one. The
// full scan and the update of one changed file both build the records here.
void extract_scripted_definitions(Items items, std::string_view text, std::string_view path,
                                  ExtractorOutput<ScriptedDefinitionRecord>& out);

// Whether a trigger block holds only for countries a human plays: it requires
// is_ai = no or NOT = { is_ai = yes }, directly or inside AND/limit blocks, or,
// when `scripted_triggers` is given, names a scripted trigger whose record
// says so (looked up lower-cased, then as written). Keys and values compare
// ignoring the case of A-Z. The extractor's `excludes_ai` and the event
// checks' human-only options are both this test.
bool block_excludes_ai(Items items, std::string_view text,
                       const KindMap<ScriptedDefinitionRecord>* scripted_triggers = nullptr);

}  // namespace qmk
