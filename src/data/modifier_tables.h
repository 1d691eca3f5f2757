#pragma once

#include <string_view>

namespace qmk {

// The modifier tables built into the program, as JSON texts: modifier name to
// the localisation key that names it, and to the format of its value.
std::string_view embedded_modifier_mappings_text();
std::string_view embedded_modifier_formats_text();

}  // namespace qmk
