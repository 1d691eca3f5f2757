/*
 * Reads the table file names out of a root's map/default.map and matches paths against content
 * roots. A load stats the file, looks it up in a process-wide cache by device and inode, and
 * parses it only when no entry has the same modification time. The cache's mutex guards each
 * lookup and store, but not the parse between them.
 */
#include "parser/map_config.h"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

#include <absl/container/flat_hash_map.h>

#include "parser/parser.h"
#include "utils/file_text.h"
#include "utils/paths.h"

namespace qmk {
namespace {

using FileKey = std::pair<std::uint64_t, std::uint64_t>;  // device, inode
using FileTime = std::pair<std::int64_t, std::int64_t>;  // seconds, nanoseconds

struct CacheEntry {
  FileTime modified;
  MapConfig config;
};

struct MapConfigCache {
  std::mutex mutex;
  absl::flat_hash_map<FileKey, CacheEntry> entries;
};

MapConfigCache& cache() {
  // Built on the first call; the language makes that initialisation thread-safe.
  static MapConfigCache instance;
  return instance;
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

MapConfig read_map_config(const std::filesystem::path& file) {
  MapConfig config;
  const auto text = read_utf8_file(file);
  if (!text) return config;
  const ParsedFile parsed = parse_script(*text);
  const std::string_view source = parsed.text_view();
  for (const AstNode& node : parsed.items) {
    const auto* statement = node.statement();
    if (!statement) continue;
    const std::string_view key = parsed.key(*statement);
    std::string* field = nullptr;
    if (equals_ignore_ascii_case(key, "definitions")) {
      field = &config.definitions;
    } else if (equals_ignore_ascii_case(key, "adjacencies")) {
      field = &config.adjacencies;
    } else {
      continue;
    }
    // A value without text leaves the field as it was, so the default stands; when a key is
    // repeated, the last usable value wins.
    if (const auto value = value_text(statement->value, source)) *field = std::string(*value);
  }
  return config;
}

}  // namespace

bool is_named_table(std::string_view path, std::string_view name) { return !name.empty() && path.ends_with(name); }

const std::string* find_content_root(std::span<const std::string> roots, std::string_view path) {
  const std::string* best = nullptr;
  std::size_t best_length = 0;
  for (const auto& root : roots) {
    if (!path_is_under(root, path)) continue;
    std::string_view r = root;
    while (r.size() > 1 && (r.back() == '/' || r.back() == '\\')) r.remove_suffix(1);
    // Lengths are compared without trailing separators, so "/mod/" and "/mod" both count 4, and
    // the strict ">" keeps whichever came first.
    if (!best || r.size() > best_length) {
      best = &root;
      best_length = r.size();
    }
  }
  return best;
}

MapConfig load_map_config(std::string_view root) {
  const std::filesystem::path file = std::filesystem::path(root) / "map" / "default.map";
  // One stat: the file's identity (any spelling of its root) and modification time.
  struct stat st{};
  // A failed stat is not cached, so a file created later is picked up by the next call.
  if (::stat(file.c_str(), &st) != 0) return MapConfig{};
  const FileKey key{st.st_dev, st.st_ino};
  const FileTime modified{st.st_mtim.tv_sec, st.st_mtim.tv_nsec};

  auto& c = cache();
  {
    std::lock_guard lock(c.mutex);
    const auto it = c.entries.find(key);
    if (it != c.entries.end() && it->second.modified == modified) return it->second.config;
  }
  // Parsed outside the lock so that other roots need not wait; two threads may both read the same
  // file, and the later store replaces the earlier. The time was taken before the read, so a file
  // changed in between is stored under its old time and read again on the next call.
  MapConfig config = read_map_config(file);
  {
    std::lock_guard lock(c.mutex);
    c.entries.insert_or_assign(key, CacheEntry{modified, config});
  }
  return config;
}

}  // namespace qmk
