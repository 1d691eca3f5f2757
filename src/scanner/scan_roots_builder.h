#pragma once

#include <optional>
#include <string>
#include <vector>

#include "scanner/scan_messages.h"

namespace qmk {

// What root building reads of the settings, copied out by the caller.
struct ScanRootSettings {
  std::optional<std::string> game_path;             // `gamePath`, as configured
  std::optional<std::string> mod_registry_path;     // `modRegistryPath`, as configured
  std::vector<std::string> dependency_mod_paths;    // `dependencyModPaths`, as configured
  std::optional<std::string> workspace_root;        // from the handshake; none when the client named none
  std::optional<std::string> default_mod_registry;  // the launcher's folder when it exists
};

// The scan roots in layer order: the game, the descriptor's dependency mods,
// the explicit dependency paths, the workspace last. Every root is a file key
// (canonical where the file system allows, "/" separators), and none is
// listed twice.
struct ScanRootList {
  std::vector<std::string> roots;
  // roots[0] is the game installation. Only a configured game path sets it.
  bool first_is_game = false;
  // The workspace descriptor's replace_path folders ("/" separators).
  std::vector<std::string> replace_paths;
};

// Builds the roots from the settings, the mod registry and the workspace's
// descriptor.mod, sending each message as it goes. A relative configured path
// is taken relative to the workspace root.
ScanRootList build_scan_roots(const ScanRootSettings& settings, ScanMessageSink& messages);

// "[\"a\", \"b\"]": texts in double quotes, "\" and "\"" escaped, control
// characters written as escapes.
std::string quoted_list_text(const std::vector<std::string>& items);

}  // namespace qmk
