#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "utils/text_position.h"

namespace qmk {

// The name under a protocol position of a localisation text: the dotted
// segment under the cursor inside a bracket command "[...]" (none on a
// bracket or a "."), else the key of a "$...$" reference holding the cursor.
std::optional<std::string> loc_reference_at(std::string_view text, Position position);

}  // namespace qmk
