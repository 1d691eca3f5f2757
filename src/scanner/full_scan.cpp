#include "scanner/full_scan.h"

#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <utility>

#include "index/reverse_file_maps.h"
#include "index/scan_roots.h"
#include "scanner/asset_tables.h"
#include "scanner/full_scan_tasks.h"
#include "utils/numbers.h"

namespace qmk {

std::vector<ScanTaskTiming> run_full_scan(SymbolIndex& index, const FullScanInput& input, ScanExecutor& executor,
                                          ScanMessageSink& messages) {
  static const ScanFileMap no_files;
  FullScanInput in = input;
  if (!in.files) in.files = &no_files;
  // The asset files are read while the tasks are built.
  auto assets = std::make_shared<std::promise<ReadAssetTables>>();
  std::future<ReadAssetTables> read_assets = assets->get_future();
  executor.submit([assets, bases = in.asset_bases] {
    try {
      assets->set_value(read_asset_tables(bases));
    } catch (...) {
      assets->set_exception(std::current_exception());
    }
  });
  const SortedScanFiles sorted(*in.files);
  VariableStore variables(index, messages);
  const ScanTaskContext ctx{index, in, messages, sorted, variables};
  // The scan reads no hidden file, and the roots may have changed.
  index.hidden_files.clear();
  std::vector<ScanStage> stages;
  stages.reserve(41);
  ctx.info(fmt::format("Starting localization scan in {} roots", in.roots.size()));
  add_localisation_task(ctx, stages);
  add_script_tasks(ctx, stages);
  add_map_tasks(ctx, stages);
  add_content_tasks(ctx, stages);
  add_country_tasks(ctx, stages);
  // The asset rows go in before any store, so the modifiers task's built-in
  // rows replace them.
  std::optional<ReadAssetTables> tables;
  try {
    tables = read_assets.get();
  } catch (...) {
    // The executor dropped the job: read them here.
    tables = read_asset_tables(in.asset_bases);
  }
  store_asset_tables(index, std::move(*tables), messages);
  std::vector<ScanTaskTiming> timings = run_scan_stages(std::move(stages), executor, messages);
  variables.finish();
  // A file hidden while the scan ran may be back from its stores: the next
  // update that hides it purges it again.
  index.hidden_files.clear();
  return timings;
}

std::vector<ScanTaskTiming> scan_workspace(SymbolIndex& index, const ScanRootSettings& settings,
                                           const std::function<IgnorePatterns()>& ignore_patterns,
                                           ScanExecutor& executor, ScanMessageSink& messages,
                                           const DerivedTableTargets* derived) {
  ScanRootList roots = build_scan_roots(settings, messages);
  set_scan_roots(roots.roots, roots.replace_paths);
  const IgnorePatterns patterns = ignore_patterns ? ignore_patterns() : IgnorePatterns{};
  const ScanFileMap files = collect_scan_files(roots.roots, SCAN_EXTENSIONS, patterns, roots.replace_paths);
  const auto started = std::chrono::steady_clock::now();
  FullScanInput input{std::move(roots.roots), roots.first_is_game, &files, ignore_patterns, default_asset_bases()};
  std::vector<ScanTaskTiming> timings = run_full_scan(index, input, executor, messages);
  messages.log(MessageType::Info,
               fmt::format("All scanners completed in {}",
                           format_duration_1(std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now() - started))));
  rebuild_file_index(index);
  if (derived) refresh_derived_tables(index, derived->static_known_keys, derived->cells);
  return timings;
}

}  // namespace qmk
