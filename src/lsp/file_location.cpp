/*
 * Names a file for the user by its path below a scan root and by what that root is. The roots are
 * loaded once, so the lookup and the index into them use the same list. The root's folder is then
 * compared with the configured workspace and game folders, and one that matches neither is called
 * a dependency.
 */
#include "lsp/file_location.h"

#include <filesystem>
#include <optional>

#include <fmt/format.h>

#include "index/document_identity.h"
#include "index/scan_roots.h"
#include "lsp/backend.h"
#include "scanner/mod_registry.h"
#include "utils/paths.h"
#include "utils/real_paths.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

// Whether two roots are one folder, by their real paths.
bool same_folder(const std::string& a, const std::optional<std::string>& b) {
  if (!b) return false;
  // Where no real path can be found, the given text is compared instead.
  const auto real_a = real_path(fs::path(a)).value_or(a);
  const auto real_b = real_path(fs::path(*b)).value_or(canonical_root(*b));
  return real_a == real_b;
}

}  // namespace

std::string file_with_location(const Backend& backend, const std::string& file) {
  const auto roots = backend.scan_roots.load();
  if (!roots) return file;
  const DocumentIdentity identity = identify_file(file, *roots);
  const auto root = root_index_of_path(*roots, file);
  // A file below none of the roots is named by its path alone, without an "of" part.
  if (!root) return identity.relative_path;
  const std::string& folder = (*roots)[*root];
  // The workspace is the last root; the game, when set, the first.
  std::string where;
  // The workspace is tested first, so a folder configured as both workspace and game is called the
  // workspace.
  if (same_folder(folder, backend.config->workspace_root())) {
    where = "the workspace";
  } else if (same_folder(folder, backend.config->game_path())) {
    where = "the game";
  } else {
    const auto name = mod_folder_name(fs::path(folder));
    where = fmt::format("the dependency \"{}\"", name ? *name : folder);
  }
  return fmt::format("{} of {}", identity.relative_path, where);
}

}  // namespace qmk
