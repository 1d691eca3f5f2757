#pragma once

#include <absl/container/flat_hash_map.h>

#include <array>
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scanner/ignore_patterns.h"

namespace qmk {

// One file of the scan: its path below its root ("/" separators), its full
// path (a file key) and the index of the root it came from.
struct ScanFile {
  std::string key;
  std::filesystem::path path;
  std::size_t root = 0;
};

// Relative key -> the file of the latest root that has it.
using ScanFileMap = absl::flat_hash_map<std::string, ScanFile>;

// The extensions the walk keeps, in any letter case.
inline constexpr std::array<std::string_view, 7> SCAN_EXTENSIONS = {"txt", "yml", "asset", "gfx", "gui", "csv", "lua"};

// Whether the walk leaves out a folder or file, given its path below its root:
// localisation folders (read by the localisation loader), common/defines (read
// by the defines task) and gfx/fonts, whole components only; then the built-in
// ignored files and the patterns, tested on the full path.
bool is_scan_path_excluded(std::string_view relative, const std::filesystem::path& full,
                           const IgnorePatterns& patterns);

// Whether the walk keeps a file of this key (below its root): one of the scan
// extensions, in no folder is_scan_path_excluded leaves out. Ignore patterns
// and links are the walk's to test on disk.
bool walk_keeps_key(std::string_view key);

// Whether a path below its root lies in one of the folders of
// `replace_paths` (whole components).
bool is_replaced(std::string_view relative, std::span<const std::string> replace_paths);

// Walks every root in order; a later root's file replaces an earlier one of
// the same key. The folders of `replace_paths` are left out of every root but
// the last. The walk is walk_tree's: links are not followed; `links`, when
// given, receives each link passed over in a folder the walk enters where
// the scan would read what lies there (scan_reads_at).
ScanFileMap collect_scan_files(std::span<const std::string> roots, std::span<const std::string_view> extensions,
                               const IgnorePatterns& patterns, std::span<const std::string> replace_paths,
                               std::vector<std::filesystem::path>* links = nullptr);

// The files of a map sorted by (root index, key), for many selections.
class SortedScanFiles {
 public:
  explicit SortedScanFiles(const ScanFileMap& files);
  // The files whose key lies in `folder` (whole components; "" selects all),
  // in (root index, key) order.
  std::vector<const ScanFile*> under(std::string_view folder) const;

 private:
  std::vector<const ScanFile*> files_;
  std::vector<std::size_t> root_starts_;  // where each root's run begins, and the end
};

// The same as SortedScanFiles(files).under(folder), copied.
std::vector<ScanFile> files_under_folder(const ScanFileMap& files, std::string_view folder);

// Whether the extension of a key's file name (after the last dot; none when
// the only dot leads the name) is `extension`, in any letter case.
bool has_extension(std::string_view key, std::string_view extension);

// The paths of `files`, in order.
std::vector<std::filesystem::path> paths_of(const std::vector<ScanFile>& files);

}  // namespace qmk
