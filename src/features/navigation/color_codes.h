#pragma once

#include <string>

#include <absl/container/flat_hash_map.h>

#include "index/kind_map.h"
#include "index/records.h"

namespace qmk {

// Text colour code -> "#RRGGBB".
using ColorCodeTable = absl::flat_hash_map<std::string, std::string>;

// Adds the colour of the layer in force of every text colour code to `table`,
// keyed by the layer's code text; an entry visited later replaces an earlier
// one of the same code text.
void collect_color_codes(const KindMap<TextColorRecord>& colours, ColorCodeTable& table);

}  // namespace qmk
