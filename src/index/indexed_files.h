#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "index/symbol_index.h"

namespace qmk {

// The file keys the index holds strictly below the folder key `folder`
// (whole "/" components): every file with a reverse entry or localisation
// keys, and every known, bad-mark or hidden file. Sorted, each once.
std::vector<std::string> indexed_files_below(const SymbolIndex& index, std::string_view folder);

}  // namespace qmk
