#include "lsp/document_kind.h"

#include <array>

#include "lsp/backend.h"
#include "utils/paths.h"
#include "utils/uri.h"

namespace qmk {

namespace {

constexpr std::array<std::string_view, 6> kMapDataSuffixes = {
    "/map/supply_nodes.txt", "/map/railways.txt",         "/map/buildings.txt",
    "/map/unitstacks.txt",   "/map/weatherpositions.txt", "adjacency_rules.txt",
};

}  // namespace

bool is_map_data_file(std::string_view path, const MapConfig& config) {
  if (path.size() >= 4 && path.ends_with(".csv")) return true;
  const std::string p = to_forward_slashes(path);
  for (std::string_view suffix : kMapDataSuffixes)
    if (p.ends_with(suffix)) return true;
  return p.ends_with(config.adjacencies) || p.ends_with(config.definitions);
}

MapConfig map_config_for_path(const Backend& backend, std::string_view path) {
  const auto roots = backend.scan_roots.load();
  // Roots are paths: a file URI is matched by its path.
  const auto file_path = uri_to_path(path).path;
  std::string_view root = ".";
  if (const std::string* found = find_content_root(*roots, file_path ? std::string_view(*file_path) : path))
    root = *found;
  else if (!roots->empty()) root = roots->front();
  return load_map_config(root);
}

DocumentKind document_kind(const Backend& backend, std::string_view uri) {
  if (uri.size() >= 4 && uri.ends_with(".yml")) return DocumentKind::Localisation;
  if (is_map_data_file(uri, map_config_for_path(backend, uri))) return DocumentKind::MapData;
  return DocumentKind::Script;
}

}  // namespace qmk
