#pragma once

#include <string_view>

#include "index/symbol_index.h"
#include "parser/loc_parser.h"

namespace qmk {

// Records the language and keys of one localisation file, or forgets the
// file; the duplicate pairs move by the difference, and a changed set is
// published as a new table.
void update_loc_file_keys(SymbolIndex& index, std::string_view path, const LocFile& file);
void remove_loc_file_keys(SymbolIndex& index, std::string_view path);

// Drops the counts: the next update counts the recorded files again (after
// a scan recorded them anew).
void forget_loc_key_counts(SymbolIndex& index);

}  // namespace qmk
