#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/snapshot_cell.h"
#include "scanner/ignore_patterns.h"

namespace qmk {

// 0 error, 1 warn, 2 info, 3 debug, 4 trace. A stored value of 5 or more
// counts as info.
enum class LogLevel : std::uint8_t { Error = 0, Warn = 1, Info = 2, Debug = 3, Trace = 4 };

// "error", "warn", "debug", "trace" (exact, case-sensitive); anything else is info.
LogLevel parse_log_level(std::string_view text);

// The level a stored byte stands for.
LogLevel effective_log_level(std::uint8_t stored);

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE".
std::string_view log_level_name(LogLevel level);

// The client's settings. Flags and the level are relaxed single-byte atomics;
// lists and paths are snapshots swapped whole, one cell per setting.
class Config {
 public:
  Config() = default;

  std::atomic<std::uint8_t> workspace_scan_enabled{0};
  std::atomic<std::uint8_t> styling_enabled{1};
  std::atomic<std::uint8_t> cosmetic_loc_indent{0};
  std::atomic<std::uint8_t> scope_validation_enabled{0};
  std::atomic<std::uint8_t> log_level{static_cast<std::uint8_t>(LogLevel::Info)};
  // The client declared that it takes a watched-files registration.
  std::atomic<std::uint8_t> watched_files_registration{0};
  // The client takes a rename's edits as versioned documentChanges.
  std::atomic<std::uint8_t> versioned_document_changes{0};

  IgnorePatterns ignore_localization() const { return ignore_localization_.load(); }
  IgnorePatterns ignore_files() const { return ignore_files_.load(); }
  std::optional<std::string> game_path() const { return *game_path_.load(); }
  std::optional<std::string> mod_registry_path() const { return *mod_registry_path_.load(); }
  std::vector<std::string> dependency_mod_paths() const { return *dependency_mod_paths_.load(); }
  // The workspace folder the client named in the handshake, as a file key;
  // none when it named none.
  std::optional<std::string> workspace_root() const { return *workspace_root_.load(); }

  void set_ignore_localization(IgnorePatterns patterns);
  void set_ignore_files(IgnorePatterns patterns);
  void set_game_path(std::optional<std::string> path);
  void set_mod_registry_path(std::optional<std::string> path);
  void set_dependency_mod_paths(std::vector<std::string> paths);
  void set_workspace_root(std::optional<std::string> path);

 private:
  SnapshotCell<IgnorePatternList> ignore_localization_;
  SnapshotCell<IgnorePatternList> ignore_files_;
  SnapshotCell<std::optional<std::string>> game_path_;
  SnapshotCell<std::vector<std::string>> dependency_mod_paths_;
  SnapshotCell<std::optional<std::string>> mod_registry_path_;
  SnapshotCell<std::optional<std::string>> workspace_root_;
};

}  // namespace qmk
