#pragma once

#include <string_view>

namespace qmk {

// The extension of a file name, after its last dot; empty when it has none
// or the only dot leads the name.
std::string_view file_extension(std::string_view name);

// Whether a file name's extension is `extension` (given in small letters) in
// any letter case: the one extension rule of every walk and file selection.
bool extension_is(std::string_view name, std::string_view extension);

// Whether the file a path, key or URI names is a localisation file: its last
// component ("/" or "\" separated) has the extension yml in any letter case.
bool is_localisation_path(std::string_view path);

}  // namespace qmk
