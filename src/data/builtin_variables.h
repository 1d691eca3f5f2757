#pragma once

#include <string_view>

namespace qmk {

// Whether `name` (exact) is one of the variables or arrays the game itself
// provides (faction_members, num_of_civilian_factories, ...).
bool is_builtin_variable(std::string_view name);

}  // namespace qmk
