#pragma once

#include <string>

#include <absl/container/flat_hash_map.h>

#include "index/kind_map.h"
#include "index/records.h"

namespace qmk {

// Text colour code -> "#RRGGBB" of the scanned interface files; one per hover request.
using TextColorHexMap = absl::flat_hash_map<std::string, std::string>;

// "#" and the three components as two uppercase hexadecimal digits each.
std::string colour_hex(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// The colours of the layer in force of every text colour code.
TextColorHexMap collect_text_color_hex(const KindMap<TextColorRecord>& colours);

}  // namespace qmk
