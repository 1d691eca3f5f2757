#pragma once

#include "index/symbol_index.h"

namespace qmk {

// Recomputes the 46 reverse file maps from the kind maps: each is emptied,
// then every file that holds a layer of a name (an occurrence, for variables
// and event targets; the record, for strategic regions) lists that name once
// under its file key, interned. Run once after the full scan.
void rebuild_file_index(SymbolIndex& index);

}  // namespace qmk
