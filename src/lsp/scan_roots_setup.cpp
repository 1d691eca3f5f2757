/*
 * Turns the configuration into the input of root building, runs the builder with its messages sent
 * to the client, and publishes the result in two places.
 */
#include "lsp/scan_roots_setup.h"

#include <memory>
#include <utility>

#include "index/scan_roots.h"
#include "lsp/backend.h"
#include "scanner/mod_registry.h"
#include "utils/paths.h"

namespace qmk {

ScanRootSettings scan_root_settings(const Config& config) {
  ScanRootSettings settings;
  settings.game_path = config.game_path();
  settings.mod_registry_path = config.mod_registry_path();
  settings.dependency_mod_paths = config.dependency_mod_paths();
  settings.workspace_root = config.workspace_root();
  // The default folder is looked up only when the configuration names no registry; if none is
  // found, the field stays untouched.
  if (!settings.mod_registry_path)
    if (auto dir = default_mod_registry_dir()) settings.default_mod_registry = to_forward_slashes(dir->string());
  return settings;
}

ScanRootList build_scan_roots(Backend& backend) {
  ClientScanMessages messages(backend.client);
  return build_scan_roots(scan_root_settings(*backend.config), messages);
}

void publish_scan_roots(Backend& backend, const ScanRootList& roots) {
  // The snapshot gets its own copy of the paths, independent of the caller's list.
  backend.scan_roots.store(std::make_shared<const std::vector<std::string>>(roots.roots));
  set_scan_roots(roots.roots, roots.replace_paths);
}

}  // namespace qmk
