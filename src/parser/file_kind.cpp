/*
 * Sorts a path into a kind of file by its text alone, without opening it. Tests run from specific
 * to general and the first match wins, so their order is part of the result.
 */
#include "parser/file_kind.h"

#include <array>
#include <string>
#include <utility>

#include "utils/file_extension.h"
#include "utils/paths.h"

namespace qmk {
namespace {

// `path` ends with `name` as a whole: after a "/" or as the whole text.
bool ends_with_whole_name(std::string_view path, std::string_view name) {
  // An empty name is refused because every path ends with it. The character before the match must
  // be "/", so "old_definition.csv" does not match "definition.csv"; a name that starts with "/"
  // brings its own boundary.
  if (name.empty() || !path.ends_with(name)) return false;
  return path.size() == name.size() || path[path.size() - name.size() - 1] == '/' || name.front() == '/';
}

}  // namespace

FileKind file_kind(std::string_view path, const MapConfig& config) {
  const std::string p = to_forward_slashes(path);
  if (is_localisation_path(p)) return FileKind::Localisation;
  static constexpr std::array<std::pair<std::string_view, FileKind>, 5> kDataFiles = {{
      {"/map/supply_nodes.txt", FileKind::SupplyNodes},
      {"/map/railways.txt", FileKind::Railways},
      {"/map/buildings.txt", FileKind::MapBuildings},
      {"/map/unitstacks.txt", FileKind::UnitStacks},
      {"/map/weatherpositions.txt", FileKind::WeatherPositions},
  }};
  for (const auto& [name, kind] : kDataFiles)
    if (p.ends_with(name)) return kind;
  if (ends_with_whole_name(p, "adjacency_rules.txt")) return FileKind::AdjacencyRules;
  if (ends_with_whole_name(p, to_forward_slashes(config.adjacencies))) return FileKind::Adjacencies;
  if (ends_with_whole_name(p, to_forward_slashes(config.definitions))) return FileKind::ProvinceDefinitions;
  // Has to follow the configured tables, whose names may also end in ".csv".
  if (p.ends_with(".csv")) return FileKind::OtherTable;
  return FileKind::Script;
}

// Defined by exclusion, so a kind added to the enum counts as map data unless it is listed here.
bool is_map_data_kind(FileKind kind) { return kind != FileKind::Localisation && kind != FileKind::Script; }

bool is_adjacency_rules_file(std::string_view path) {
  return ends_with_whole_name(to_forward_slashes(path), "adjacency_rules.txt");
}

}  // namespace qmk
