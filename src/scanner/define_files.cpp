/*
 * Reads the Lua files below each root's common/defines folder into one table, where the order of
 * reading decides which value of a name stays. load_defines_task() builds the table from all
 * roots, while update_define_file() merges the text of one file into the published table and then
 * puts back the values of files that come later in that order.
 */
#include "scanner/define_files.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "index/scan_roots.h"
#include "index/symbol_index.h"
#include "scanner/file_walk.h"
#include "utils/file_text.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

const std::string kLua[] = {"lua"};

// The files of `folder` with one of the extensions, in key order.
std::vector<fs::path> define_file_paths(const fs::path& folder, std::span<const std::string> extensions,
                                        const IgnorePatterns& patterns) {
  std::vector<fs::path> out;
  std::error_code ec;
  if (!fs::exists(fs::status(folder, ec)) || ec) return out;
  walk_files(folder, patterns, false, [&](const fs::path& file) {
    const std::string name = file.filename().string();
    const std::string_view ext = file_extension(name);
    if (!ext.empty() && std::find(extensions.begin(), extensions.end(), ext) != extensions.end())
      out.push_back(file);
  });
  // The walk's own order is not relied on; sorting by path makes it certain which file is read
  // last and so wins.
  std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
  return out;
}

// A root's defines folder, where it lies inside the root: a linked folder is
// not followed.
std::optional<fs::path> defines_folder(const std::string& root) {
  return real_folder_below(fs::path(root), "common/defines");
}

}  // namespace

void scan_define_files(const fs::path& folder, std::span<const std::string> extensions,
                       const IgnorePatterns& patterns, DefinesTable& table) {
  for (const fs::path& file : define_file_paths(folder, extensions, patterns))
    if (const auto text = read_utf8_file(file)) parse_defines(*text, table);
}

DefinesTable load_defines_task(std::span<const std::string> roots, const IgnorePatterns& patterns) {
  DefinesTable table;
  for (const auto& root : roots)
    if (const auto folder = defines_folder(root)) scan_define_files(*folder, kLua, patterns, table);
  return table;
}

void update_define_file(SymbolIndex& index, std::string_view path, std::string_view text,
                        const IgnorePatterns& patterns) {
  DefinesTable values;
  parse_defines(text, values);
  // The files the scan reads after this one; a file under no root goes last.
  DefinesTable later;
  const std::vector<std::string> roots = scan_roots();
  const std::string key(normalize_path_key(path).view());
  // For a file under no root, later stays empty and its own values win.
  if (const auto own = root_index_of_path(roots, key)) {
    for (std::size_t root = *own; root < roots.size(); ++root) {
      const auto folder = defines_folder(roots[root]);
      if (!folder) continue;
      for (const fs::path& file : define_file_paths(*folder, kLua, patterns)) {
        // In the file's own root, files up to and including itself are skipped. For b.lua, a.lua
        // and b.lua are left out and c.lua is read, so the copy on disk cannot replace the text
        // passed in.
        if (root == *own && normalize_path_key(file.native()).view() <= key) continue;
        if (const auto later_text = read_utf8_file(file)) parse_defines(*later_text, later);
      }
    }
  }
  // One update at a time reads and publishes the table.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  // Loading, merging and publishing happen under one lock; otherwise two updates could start from
  // the same table and the second would drop the first one's values. The files were read before,
  // so the lock is not held during disk access.
  const auto current = index.defines_snapshot.load();
  // Works on a copy, so the published table is not changed while others read it. Before the first
  // publication there is none, and the merge starts empty.
  DefinesTable merged = current ? *current : DefinesTable{};
  for (auto& [name, value] : values) merged.insert_or_assign(name, value);
  // Must follow the loop above: if the text sets X to 1 and a later file sets it to 2, X ends as
  // 2.
  for (auto& [name, value] : later) merged.insert_or_assign(name, value);
  publish_defines(index, std::move(merged));
}

}  // namespace qmk
