/*
 * Builds the scan's file list by walking the roots in order into a map from relative key to file,
 * where a later root's file takes the place of an earlier one with the same key. The walk's
 * callbacks turn each path into a key below its root, then test it against extensions, excluded
 * folders, ignore patterns and replaced folders. SortedScanFiles then orders pointers into that
 * finished map by root and key, so that folder selections become binary searches. The map
 * therefore has to be complete before it is sorted, and must stay alive and unchanged while
 * selections are in use.
 */
#include "scanner/scan_files.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "scanner/file_walk.h"
#include "scanner/ignore.h"
#include "scanner/scan_kinds.h"
#include "utils/ascii_case.h"

namespace qmk {

namespace fs = std::filesystem;

namespace {

// Whether `path` ("/" separators) has `folder` as a run of whole components.
bool has_component_run(std::string_view path, std::string_view folder) {
  std::size_t from = 0;
  while (true) {
    const std::size_t at = path.find(folder, from);
    if (at == std::string_view::npos) return false;
    const bool starts = at == 0 || path[at - 1] == '/';
    const std::size_t end = at + folder.size();
    const bool ends = end == path.size() || path[end] == '/';
    if (starts && ends) return true;
    // Restarts one character on, since a rejected hit may precede a real one: in
    // "gfx/fontsx/gfx/fonts" the hit at 0 fails on the 'x' after it and the one at 11 passes.
    from = at + 1;
  }
}

// Returns an empty key for a path not below the root, the root itself included; callers treat that
// as a reason to skip.
std::string relative_key(const fs::path& root, const fs::path& path) {
  const std::string& r = root.native();
  const std::string& p = path.native();
  if (p.size() <= r.size() || p.compare(0, r.size(), r) != 0) return {};
  std::size_t start = r.size();
  if (r.back() != '/') {
    // A shared prefix is not enough: with root "/mod", "/mod2/a.txt" has '2' at index 4 and is
    // refused, while "/mod/a.txt" gives "a.txt".
    if (p[start] != '/') return {};
    ++start;
  }
  return p.substr(start);
}

bool wanted_extension(std::string_view name, std::span<const std::string_view> extensions) {
  if (name == "..") return false;
  return std::any_of(extensions.begin(), extensions.end(),
                     [&](std::string_view ext) { return extension_is(name, ext); });
}

}  // namespace

// The character after the value must be '/', so "common/ideas" covers "common/ideas/a.txt" but not
// "common/ideas_old/a.txt". Letter case counts here, unlike in the excluded-folder test.
bool is_replaced(std::string_view relative, std::span<const std::string> replace_paths) {
  for (const std::string& value : replace_paths) {
    if (value.empty()) continue;
    if (relative == value) return true;
    if (relative.size() > value.size() && relative.starts_with(value) && relative[value.size()] == '/') return true;
  }
  return false;
}

namespace {

// The folders the walk leaves to other loaders (localisation, defines) or
// never reads (fonts), whole components in any letter case.
bool in_excluded_folder(std::string_view relative) {
  // Lowering the path once is enough because the folder names compared below are written in lower
  // case.
  const std::string lower = ascii_lower(relative);
  return has_component_run(lower, "localisation") || has_component_run(lower, "common/defines") ||
         has_component_run(lower, "gfx/fonts");
}

}  // namespace

bool is_scan_path_excluded(std::string_view relative, const fs::path& full, const IgnorePatterns& patterns) {
  return in_excluded_folder(relative) || is_ignored_path(full.native(), patterns);
}

// Works from the key alone, without touching the disk, and shares its extension and folder tests
// with the walk so that both give the same answer.
bool walk_keeps_key(std::string_view key) {
  const std::size_t slash = key.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  return wanted_extension(name, SCAN_EXTENSIONS) && !in_excluded_folder(key);
}

ScanFileMap collect_scan_files(std::span<const std::string> roots, std::span<const std::string_view> extensions,
                               const IgnorePatterns& patterns, std::span<const std::string> replace_paths,
                               std::vector<fs::path>* links) {
  ScanFileMap out;
  const std::size_t last = roots.empty() ? 0 : roots.size() - 1;
  for (std::size_t i = 0; i < roots.size(); ++i) {
    std::error_code ec;
    fs::path root = fs::canonical(fs::path(roots[i]), ec);
    // A root that can't be resolved is walked under the spelling it was given.
    if (ec) root = fs::path(roots[i]);
    if (is_ignored_path(root.native(), patterns)) continue;
    // The last root is judged by its place in the list, even if an earlier or later one is skipped
    // as ignored.
    const bool filter = !replace_paths.empty() && i != last;
    walk_tree(
        root,
        [&](const fs::path& folder) {
          // Replaced folders are turned away here, which is why the file callback below has no
          // such test of its own.
          const std::string key = relative_key(root, folder);
          if (key.empty() || is_scan_path_excluded(key, folder, patterns)) return false;
          return !(filter && is_replaced(key, replace_paths));
        },
        [&](const fs::path& path) {
          if (!wanted_extension(path.filename().native(), extensions)) return;
          const std::string key = relative_key(root, path);
          if (key.empty() || is_scan_path_excluded(key, path, patterns)) return;
          out.insert_or_assign(key, ScanFile{key, path, i});
        },
        {}, !links ? FileVisit() : FileVisit([&](const fs::path& link) {
          // An ignored path is left out whatever it is.
          if (is_ignored_path(link.native(), patterns)) return;
          const std::string key = relative_key(root, link);
          if (key.empty() || (filter && is_replaced(key, replace_paths))) return;
          // status() follows the link, so a link to a folder is asked about as a folder. A
          // dangling one yields an error, counts as no directory and is asked about as a file.
          std::error_code type_ec;
          if (scan_reads_at(key, fs::is_directory(fs::status(link, type_ec)))) links->push_back(link);
        }));
  }
  return out;
}

SortedScanFiles::SortedScanFiles(const ScanFileMap& files) {
  files_.reserve(files.size());
  // These pointers lead into the map's own storage, and a flat_hash_map moves its elements when it
  // rehashes.
  for (const auto& [key, file] : files) files_.push_back(&file);
  std::sort(files_.begin(), files_.end(), [](const ScanFile* a, const ScanFile* b) {
    return a->root != b->root ? a->root < b->root : a->key < b->key;
  });
  // Files of roots 0, 0 and 2 give the starts 0 and 2, then the closing 3. An empty map leaves
  // just the closing 0, so under() finds no run to search.
  for (std::size_t i = 0; i < files_.size(); ++i)
    if (i == 0 || files_[i]->root != files_[i - 1]->root) root_starts_.push_back(i);
  root_starts_.push_back(files_.size());
}

std::vector<const ScanFile*> SortedScanFiles::under(std::string_view folder) const {
  while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
  if (folder.empty()) return files_;
  // The keys "folder/..." are the ones from "folder/" up to "folder0", since
  // '0' follows '/'.
  const std::string from = std::string(folder) + '/';
  const std::string to = std::string(folder) + '0';
  const auto key_less = [](const ScanFile* f, const std::string& key) { return f->key < key; };
  std::vector<const ScanFile*> out;
  // Keys are sorted only within one root's run, so each run gets its own pair of binary searches.
  for (std::size_t r = 0; r + 1 < root_starts_.size(); ++r) {
    const auto begin = files_.begin() + static_cast<std::ptrdiff_t>(root_starts_[r]);
    const auto end = files_.begin() + static_cast<std::ptrdiff_t>(root_starts_[r + 1]);
    const auto first = std::lower_bound(begin, end, from, key_less);
    const auto last = std::lower_bound(first, end, to, key_less);
    out.insert(out.end(), first, last);
  }
  return out;
}

std::vector<ScanFile> files_under_folder(const ScanFileMap& files, std::string_view folder) {
  std::vector<ScanFile> out;
  // The sorter is a temporary, but under() returns its vector by value and the pointers refer to
  // `files`, so the loop outlives the sorter without harm.
  for (const ScanFile* f : SortedScanFiles(files).under(folder)) out.push_back(*f);
  return out;
}

bool has_extension(std::string_view key, std::string_view extension) {
  const std::size_t slash = key.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  if (name == "..") return false;
  return extension_is(name, extension);
}

std::vector<fs::path> paths_of(const std::vector<ScanFile>& files) {
  std::vector<fs::path> out;
  out.reserve(files.size());
  for (const ScanFile& f : files) out.push_back(f.path);
  return out;
}

}  // namespace qmk
