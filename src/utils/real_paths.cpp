/*
 * Resolves links in paths, with a cache for many files that share folders. The cache resolves a
 * folder once and appends the plain file name to the result.
 */
#include "utils/real_paths.h"

#include <system_error>

namespace qmk {

namespace fs = std::filesystem;

std::optional<std::string> real_path(const fs::path& path) {
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(path, ec);
  if (ec || resolved.empty()) return std::nullopt;
  return resolved.generic_string();
}

std::optional<std::string> RealPathCache::resolve(const fs::path& file) {
  std::error_code ec;
  const fs::path name = file.filename();
  // A link, "." or ".." may resolve to a different last component, so appending the name to its
  // folder would be wrong.
  if (name.empty() || name == "." || name == ".." || !file.has_parent_path() ||
      fs::is_symlink(fs::symlink_status(file, ec)))
    return real_path(file);
  const std::string folder_key = file.parent_path().generic_string();
  auto it = folders_.find(folder_key);
  // Failures are stored too, so an unresolvable folder is not tried again during the cache's
  // lifetime.
  if (it == folders_.end()) it = folders_.emplace(folder_key, real_path(file.parent_path())).first;
  if (!it->second) return std::nullopt;
  std::string out = *it->second;
  if (!out.ends_with('/')) out += '/';
  out += name.generic_string();
  return out;
}

}  // namespace qmk
