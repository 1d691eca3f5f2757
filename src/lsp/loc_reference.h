#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "utils/text_position.h"

namespace qmk {

// The localisation reference under a protocol position of a localisation
// text: the dotted segment under the cursor of a bracket reference "[...]",
// else the name of a dollar reference "$...$" holding the cursor.
std::optional<std::string> loc_reference_at(std::string_view text, Position position);

}  // namespace qmk
