#pragma once

#include <filesystem>
#include <string>

namespace qmk {

// A file path as UTF-8 text, anything that does not convert replaced by
// U+FFFD; separators stay as the path has them.
std::string path_text(const std::filesystem::path& path);

}  // namespace qmk
