#pragma once

#include <absl/container/flat_hash_set.h>

#include <array>
#include <string>
#include <string_view>

#include "data/hoi4_data.h"

namespace qmk {

// Keys treated as part of the script language; membership is exact.
using KnownKeys = absl::flat_hash_set<std::string>;

// Keys of the game's definition files that no database entry needs to name.
extern const std::array<std::string_view, 337> STRUCTURAL_KEYS;

// Every trigger, effect and modifier name, the scope keywords as written and
// lower-cased, the structural keys and the transparent block types.
KnownKeys build_known_keys(const AllDataV2& data);
KnownKeys build_known_keys();

}  // namespace qmk
