/*
 * Finds a file by climbing from the folder of the defining file towards the root, checking for
 * marker entries at each step.
 */
#include "features/hover/texture_search.h"

#include <filesystem>
#include <system_error>

namespace qmk {
namespace {

// The error-code overload keeps a failed file system check from throwing.
bool path_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::status(path, ec));
}

}  // namespace

std::optional<std::string> resolve_texture_file(std::string_view relative, std::string_view defining_file,
                                                 std::initializer_list<std::string_view> markers) {
  namespace fs = std::filesystem;
  fs::path folder = fs::path(defining_file).parent_path();
  while (true) {
    bool marked = false;
    for (std::string_view marker : markers)
      if (path_exists(folder / marker)) {
        marked = true;
        break;
      }
    if (marked) {
      const fs::path candidate = folder / relative;
      // A marked folder without the file does not end the search; the climb goes on.
      if (path_exists(candidate)) return candidate.string();
    }
    // A root such as "/" is itself tried before the climb stops here. The parent comparison below
    // also ends the loop when a path has no further parent.
    if (folder.empty() || !folder.has_relative_path()) return std::nullopt;
    fs::path parent = folder.parent_path();
    if (parent == folder) return std::nullopt;
    folder = std::move(parent);
  }
}

}  // namespace qmk
