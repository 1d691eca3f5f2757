#pragma once

#include <string_view>

#include "scanner/ignore_patterns.h"

namespace qmk {

// Engine-generated files that are never read: a fixed list of file names and
// any .txt file under a gfx/fonts folder.
bool is_builtin_ignored(std::string_view path);

// True for a built-in ignored file or a path in which any pattern matches
// (unanchored search, patterns tried in order). Null patterns match nothing.
// A std::filesystem::path is passed as its native() text.
bool is_ignored_path(std::string_view path, const IgnorePatterns& patterns);

}  // namespace qmk
