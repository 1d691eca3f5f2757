#pragma once

#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// Every statement of a `characters` block, at any depth of the file, is one
// character, and so is every `generate_character` block (the shared
// characters of history/general); a later definition of a name replaces the
// earlier one.
void extract_characters(Items items, std::string_view text, std::string_view path,
                        ExtractorOutput<CharacterRecord>& out);

// Reads the body of one character (or of one of its `instance` blocks) into
// `character`: localisation keys, portrait slots and roles.
void extract_character(Items items, std::string_view text, CharacterRecord& character);

}  // namespace qmk
