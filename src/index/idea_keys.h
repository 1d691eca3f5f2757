#pragma once

#include <string_view>

namespace qmk {

// True for the structural keys of idea files ("ideas", "allowed", "cost", ...),
// compared after ASCII lower-casing.
bool is_idea_key(std::string_view key);

// True for the keys of an idea whose block holds triggers or effects that the
// game runs on the country holding the idea ("allowed", "on_add", ...), compared
// exactly.
bool is_idea_script_block(std::string_view key);

}  // namespace qmk
