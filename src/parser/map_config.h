#pragma once

#include <span>
#include <string>
#include <string_view>

namespace qmk {

// The map table file names of one content root, as map/default.map names them.
struct MapConfig {
  std::string definitions = "definition.csv";
  std::string adjacencies = "adjacencies.csv";
  friend bool operator==(const MapConfig&, const MapConfig&) = default;
};

// Whether `path` is the table file `name` names: its text ends with the name.
// An empty name names no file.
bool is_named_table(std::string_view path, std::string_view name);

// The root that holds `path`: the longest root that is the path itself or a
// parent of it on whole "/" components (backslashes count as "/"; letter case
// counts); the first of equal roots. Null when no root holds the path.
const std::string* find_content_root(std::span<const std::string> roots, std::string_view path);

// The table names of a root's map/default.map, defaults when it is missing or
// unreadable. Cached per file (whatever spelling of its root) and re-read when the file's
// modification time changes. Safe to call from any thread.
MapConfig load_map_config(std::string_view root);

}  // namespace qmk
