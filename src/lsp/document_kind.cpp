/*
 * Sorts documents into localisation, map data or script, using the map configuration of the
 * content root they belong to. The configuration is loaded anew on each call to
 * map_config_for_path, so document_kind loads it each time too.
 */
#include "lsp/document_kind.h"

#include "lsp/backend.h"
#include "lsp/document_keys.h"
#include "parser/file_kind.h"
#include "utils/uri.h"

namespace qmk {

bool is_map_data_file(std::string_view path, const MapConfig& config) {
  return is_map_data_kind(file_kind(path, config));
}

MapConfig map_config_for_path(const Backend& backend, std::string_view path) {
  // The snapshot is held until the configuration is loaded, because `root` may view a string
  // inside it.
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
  const std::optional<std::string> path = document_file_key(backend, uri);
  // Both the configuration lookup and file_kind get this same name, so they judge the same file.
  const std::string_view named = path ? std::string_view(*path) : uri;
  const FileKind kind = file_kind(named, map_config_for_path(backend, named));
  if (kind == FileKind::Localisation) return DocumentKind::Localisation;
  return is_map_data_kind(kind) ? DocumentKind::MapData : DocumentKind::Script;
}

}  // namespace qmk
