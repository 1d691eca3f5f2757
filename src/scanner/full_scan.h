#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/known_keys.h"
#include "index/derived_tables.h"
#include "index/symbol_index.h"
#include "scanner/ignore_patterns.h"
#include "scanner/scan_files.h"
#include "scanner/scan_messages.h"
#include "scanner/scan_orchestrator.h"
#include "scanner/scan_roots_builder.h"

namespace qmk {

// What the full scan reads besides the index it fills.
struct FullScanInput {
  std::vector<std::string> roots;  // file keys in layer order
  bool first_is_game = false;      // roots[0] is the game installation
  const ScanFileMap* files = nullptr;
  // The current ignoreFiles snapshot; each body takes one as it starts.
  std::function<IgnorePatterns()> ignore_patterns;
  // Folders holding assets/modifier_*.json, tried in order.
  std::vector<std::filesystem::path> asset_bases;
};

// Runs every scan task: their bodies at once on `executor`, each task's store
// and total line on the calling thread as its body finishes. Returns each
// task's body time.
std::vector<ScanTaskTiming> run_full_scan(SymbolIndex& index, const FullScanInput& input, ScanExecutor& executor,
                                          ScanMessageSink& messages);

// Where the derived tables go after the scan.
struct DerivedTableTargets {
  const KnownKeys& static_known_keys;
  DerivedTableCells cells;
};

// The scan of start-up: builds and publishes the roots, walks them, runs the
// full scan, logs "All scanners completed in ..." and rebuilds the reverse
// file maps and, when `derived` is given, the derived tables.
std::vector<ScanTaskTiming> scan_workspace(SymbolIndex& index, const ScanRootSettings& settings,
                                           const std::function<IgnorePatterns()>& ignore_patterns,
                                           ScanExecutor& executor, ScanMessageSink& messages,
                                           const DerivedTableTargets* derived = nullptr);

}  // namespace qmk
