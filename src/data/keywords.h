#pragma once

#include <array>
#include <string_view>

namespace qmk {

// Scope keywords of the script language, then the country tags kept with them.
extern const std::array<std::string_view, 14> SCOPE_KEYWORDS;

// Built-in functions a localisation text may call inside square brackets.
extern const std::array<std::string_view, 87> LOC_SCRIPTED_FUNCTIONS;

}  // namespace qmk
