#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scanner/ignore_patterns.h"

namespace qmk {

// A file of a later scan root hides the file of the same path below an
// earlier root: the full scan reads only the later one. These tell the
// per-file update which files of the other roots share a file's place.
struct ShadowPeers {
  bool hidden = false;                 // a later root has a file at the same place
  std::vector<std::string> earlier;    // earlier roots' files at the same place, nearest last
};

// The list of keys the game's localisation check passes over, below a root.
inline constexpr std::string_view kIgnoredLocKeysPath = "localisation/ignored_loc_keys.txt";

// Looks at the current scan roots on disk. Paths the full scan reads through
// other loaders (localisation but its ignored-keys list, the game defines) and
// paths outside every root have no peers. A file of an earlier root in a folder the workspace replaces
// is hidden, and is no peer of the workspace's files. A peer is a file the
// scan reads (scan_reads_file): one it leaves out, by the patterns or a link
// on the way, hides nothing.
ShadowPeers shadow_peers(std::string_view path, const IgnorePatterns& patterns = {});

// The same for a localisation file, whose variable sites are read
// at its place only: the loader keeps every root's keys, but the game reads
// no text of a file a later root replaces. None for any other file.
ShadowPeers localisation_peers(std::string_view path, const IgnorePatterns& patterns = {});

// Drops from the listed files of each root (`files[i]` below `roots[i]`,
// roots in layer order) those a later root replaces: a later root lists a
// file at the same path below it, or, below any root but the last, the file
// lies in a folder of `replace_paths`. The lists are walked, not probed.
void drop_shadowed_files(std::span<std::vector<std::filesystem::path>> files,
                         std::span<const std::filesystem::path> roots, std::span<const std::string> replace_paths);

}  // namespace qmk
