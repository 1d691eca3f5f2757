#include "scanner/file_scan_kinds.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "index/scan_roots.h"
#include "scanner/ignore.h"

namespace qmk {

namespace fs = std::filesystem;

namespace {

// A file's root (as the list keeps it) and its key below that root.
struct Place {
  std::string root;
  std::string relative;
};

std::optional<Place> place_of(std::string_view path) {
  const std::vector<std::string> roots = scan_roots();
  const std::string key(normalize_path_key(path).view());
  const auto own = root_index_of_path(roots, key);
  if (!own) return std::nullopt;
  Place place{roots[*own], {}};
  const std::size_t cut = place.root.ends_with('/') ? place.root.size() : place.root.size() + 1;
  if (key.size() > cut) place.relative = key.substr(cut);
  return place;
}

fs::file_type entry_type(const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(fs::path(path), ec);
  return ec && status.type() != fs::file_type::not_found ? fs::file_type::unknown : status.type();
}

// Each folder below the root on the way to the file, then the file: `test`
// gets its full path and whether it is the file; the first false ends it.
template <class Test>
bool each_step(const Place& place, Test&& test) {
  std::string full = place.root;
  if (!full.ends_with('/')) full += '/';
  std::size_t from = 0;
  while (true) {
    const std::size_t slash = place.relative.find('/', from);
    const bool last = slash == std::string::npos;
    const std::string step = full + place.relative.substr(0, last ? std::string::npos : slash);
    if (!test(step, last)) return false;
    if (last) return true;
    from = slash + 1;
  }
}

// Gone from here on: nothing below a missing entry can be tested.
struct Found {
  bool ok = true;
  bool missing = false;
};

Found walk_reaches(const Place& place, fs::file_type last_type = fs::file_type::regular) {
  Found found;
  each_step(place, [&](const std::string& step, bool last) {
    const fs::file_type type = entry_type(step);
    if (type == fs::file_type::not_found) {
      found.missing = true;
      return false;
    }
    found.ok = type == (last ? last_type : fs::file_type::directory);
    return found.ok;
  });
  return found;
}

}  // namespace

FileScanKinds file_scan_kinds(std::string_view path, const IgnorePatterns& patterns) {
  const std::optional<Place> place = place_of(path);
  if (!place) return FileScanKinds{scan_kinds_for_path(path), true};
  FileScanKinds out{scan_kinds_of_key(place->relative), false};
  if (out.kinds.empty()) return out;
  // The walk tests the root itself; the loaders start below it.
  if (kind_files(out.kinds.front()).walked && is_ignored_path(place->root, patterns)) return out;
  if (!each_step(*place, [&](const std::string& step, bool) { return !is_ignored_path(step, patterns); }))
    return out;
  out.read = walk_reaches(*place).ok;
  return out;
}

std::vector<ScanKind> placed_scan_kinds(std::string_view path) {
  const std::optional<Place> place = place_of(path);
  return place ? scan_kinds_of_key(place->relative) : scan_kinds_for_path(path);
}

namespace {

bool walk_finds(std::string_view path, fs::file_type type) {
  const std::optional<Place> place = place_of(path);
  if (!place || place->relative.empty()) return entry_type(std::string(path)) == type;
  const Found found = walk_reaches(*place, type);
  return found.ok && !found.missing;
}

}  // namespace

bool walk_finds_file(std::string_view path) { return walk_finds(path, fs::file_type::regular); }

bool walk_finds_folder(std::string_view path) { return walk_finds(path, fs::file_type::directory); }

bool scan_reads_file(std::string_view path, const IgnorePatterns& patterns) {
  return walk_finds_file(path) && file_scan_kinds(path, patterns).read;
}

}  // namespace qmk
