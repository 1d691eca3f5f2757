#pragma once

#include <string_view>

#include "index/symbol_index.h"
#include "parser/loc_parser.h"

namespace qmk {

// Records the language and keys of one localisation file, or forgets the
// file, then recounts the duplicate pairs of every file and publishes them as
// a new table.
void update_loc_file_keys(SymbolIndex& index, std::string_view path, const LocFile& file);
void remove_loc_file_keys(SymbolIndex& index, std::string_view path);

// Counts the (language, key) pairs over every recorded file and publishes
// those that more than one file defines.
void rebuild_duplicate_loc_keys(SymbolIndex& index);

}  // namespace qmk
