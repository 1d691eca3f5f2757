#pragma once

#include <string_view>

namespace qmk {

// True for the structural keys of idea files ("ideas", "allowed", "cost", ...),
// compared after ASCII lower-casing.
bool is_idea_key(std::string_view key);

}  // namespace qmk
