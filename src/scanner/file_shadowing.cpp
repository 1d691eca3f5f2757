/*
 * Settles which scan root supplies a file when several roots hold the same relative path: the root
 * with the higher index wins, and a replaced folder counts in the last root only. The two per-file
 * queries share peers_of, which takes the published scan roots, cuts the path down to its part
 * below its own root and tests that part under the other roots on disk. The bulk drop applies the
 * same order to lists already collected.
 */
#include "scanner/file_shadowing.h"

#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "index/scan_roots.h"
#include "scanner/file_scan_kinds.h"
#include "scanner/scan_files.h"
#include "scanner/scan_kinds.h"
#include "utils/paths.h"

namespace qmk {
namespace {

// The path of `file` below `root`; empty when it is not below it.
std::string relative_to(const std::filesystem::path& root, const std::filesystem::path& file) {
  const std::string r = root.generic_string();
  const std::string f = file.generic_string();
  if (!key_is_under(r, f) || f.size() <= r.size()) return {};
  // The separator is skipped only if the root does not end in one: "/mod" and "/mod/common/a.txt"
  // cut at 5 and give "common/a.txt", while for "/" the cut is at 1.
  return f.substr(r.size() + (r.ends_with('/') ? 0 : 1));
}

// The peers of `path`; with `localisation`, of a localisation file (none for
// any other file).
ShadowPeers peers_of(std::string_view path, const IgnorePatterns& patterns, bool localisation) {
  ShadowPeers peers;
  const std::vector<std::string> roots = scan_roots();
  const auto own = root_index_of_path(roots, path);
  if (!own || roots.size() < 2) return peers;
  const std::string key(normalize_path_key(path).view());
  const std::string& root = roots[*own];
  if (key.size() <= root.size() + 1) return peers;
  const std::string relative = key.substr(root.size() + (root.ends_with('/') ? 0 : 1));
  if (localisation) {
    if (!kind_reads_key(ScanKind::Localisation, relative) && !kind_reads_key(ScanKind::LocalisationTexts, relative))
      return peers;
  } else if (relative != kIgnoredLocKeysPath && is_scan_path_excluded(relative, std::filesystem::path(key), {})) {
    // The ignored-keys list is the one localisation file read as the last
    // root's copy, like any script file.
    return peers;
  }
  // A folder the workspace replaces is read in the last root only.
  const bool replaced = is_replaced(relative, scan_replace_paths());
  // Hidden even when the last root has no file at this place, so no disk test is needed.
  if (replaced && *own + 1 != roots.size()) {
    peers.hidden = true;
    return peers;
  }
  for (std::size_t i = 0; i < roots.size(); ++i) {
    // A replaced path that gets here lies in the last root, so every other index is smaller and
    // the loop adds no peer.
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

}  // namespace

ShadowPeers shadow_peers(std::string_view path, const IgnorePatterns& patterns) {
  return peers_of(path, patterns, false);
}

ShadowPeers localisation_peers(std::string_view path, const IgnorePatterns& patterns) {
  return peers_of(path, patterns, true);
}

void drop_shadowed_files(std::span<std::vector<std::filesystem::path>> files,
                         std::span<const std::filesystem::path> roots, std::span<const std::string> replace_paths) {
  const std::size_t count = std::min(files.size(), roots.size());
  absl::flat_hash_set<std::string> later;
  // Runs from the last root down, so `later` holds just the paths of roots after i. With a file at
  // the same path in roots 0 and 2, root 2 keeps its copy and root 0 loses it. Lists beyond
  // `count` stay as they are.
  for (std::size_t i = count; i-- > 0;) {
    std::vector<std::string> relatives;
    relatives.reserve(files[i].size());
    for (const std::filesystem::path& file : files[i]) relatives.push_back(relative_to(roots[i], file));
    if (i + 1 < count) {
      std::vector<std::filesystem::path> kept;
      kept.reserve(files[i].size());
      for (std::size_t f = 0; f < files[i].size(); ++f) {
        const std::string& relative = relatives[f];
        if (relative.empty() || !(later.contains(relative) || is_replaced(relative, replace_paths)))
          kept.push_back(std::move(files[i][f]));
      }
      files[i] = std::move(kept);
    }
    // Added only after this root was filtered, or its files would find their own paths in `later`
    // and be dropped.
    for (std::string& relative : relatives)
      if (!relative.empty()) later.insert(std::move(relative));
  }
}

}  // namespace qmk
