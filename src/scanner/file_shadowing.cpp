#include "scanner/file_shadowing.h"

#include <filesystem>

#include "index/scan_roots.h"
#include "scanner/file_scan_kinds.h"
#include "scanner/scan_files.h"

namespace qmk {

ShadowPeers shadow_peers(std::string_view path, const IgnorePatterns& patterns) {
  ShadowPeers peers;
  const std::vector<std::string> roots = scan_roots();
  const auto own = root_index_of_path(roots, path);
  if (!own || roots.size() < 2) return peers;
  const std::string key(normalize_path_key(path).view());
  const std::string& root = roots[*own];
  if (key.size() <= root.size() + 1) return peers;
  const std::string relative = key.substr(root.size() + (root.ends_with('/') ? 0 : 1));
  // The ignored-keys list is the one localisation file read as the last
  // root's copy, like any script file.
  if (relative != kIgnoredLocKeysPath && is_scan_path_excluded(relative, std::filesystem::path(key), {})) return peers;
  // A folder the workspace replaces is read in the last root only.
  const bool replaced = is_replaced(relative, scan_replace_paths());
  if (replaced && *own + 1 != roots.size()) {
    peers.hidden = true;
    return peers;
  }
  for (std::size_t i = 0; i < roots.size(); ++i) {
    if (i == *own || (replaced && i < *own)) continue;
    std::string peer = roots[i];
    if (!peer.ends_with('/')) peer += '/';
    peer += relative;
    if (!scan_reads_file(peer, patterns)) continue;
    if (i > *own) {
      peers.hidden = true;
    } else {
      peers.earlier.push_back(std::move(peer));
    }
  }
  return peers;
}

}  // namespace qmk
