#pragma once

#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// The keys of a localisation/ignored_loc_keys.txt file, the list of keys the
// game's own localisation check passes over: one key a line, white space
// around it dropped; empty lines and lines that begin with "#" are skipped.
void extract_ignored_loc_keys(std::string_view text, std::string_view path, ExtractorOutput<DefinitionRecord>& out);

}  // namespace qmk
