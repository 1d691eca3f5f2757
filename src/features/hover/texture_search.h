#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace qmk {

// Looks for `relative` below the folders above `defining_file`, nearest
// first. A folder is tried only when it holds one of `markers` (tested in
// order, the first that exists counts); the first folder that really holds
// the file wins. None when no folder does. Errors count as missing entries.
std::optional<std::string> resolve_texture_file(std::string_view relative, std::string_view defining_file,
                                                 std::initializer_list<std::string_view> markers);

}  // namespace qmk
