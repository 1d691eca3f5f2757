#include "scanner/full_scan.h"

#include <chrono>
#include <memory>
#include <utility>

#include "index/reverse_file_maps.h"
#include "index/scan_roots.h"
#include "scanner/asset_tables.h"
#include "scanner/full_scan_tasks.h"
#include "scanner/loc_duplicates.h"
#include "scanner/loc_loader.h"
#include "utils/numbers.h"

namespace qmk {

namespace {

ScanStage localisation_stage(const ScanTaskContext& ctx) {
  SymbolIndex& index = ctx.index;
  return make_stage(
      "localisation",
      [roots = ctx.input.roots, game = ctx.input.first_is_game, patterns = ctx.patterns()]() {
        return load_localisation_task(roots, game, patterns);
      },
      [&ctx, &index](LocScanResult&& r) {
        for (const LocScanMessage& m : r.messages) ctx.messages.log(m.type, m.text);
        index.bad_bom_files.clear();
        for (const SharedStr& file : r.bad_bom_files) index.bad_bom_files.insert(file);
        index.loc_file_keys.clear();
        for (auto& [file, keys] : r.file_keys) index.loc_file_keys.insert(std::move(file), std::move(keys));
        // The next update counts the files just recorded.
        forget_loc_key_counts(index);
        index.duplicate_loc_keys.store(std::make_shared<const LocKeyPairTable>(std::move(r.duplicate_keys)));
        index.duplicate_loc_key_exemptions.clear();
        for (const LocKeyPair& pair : r.game_keys) index.duplicate_loc_key_exemptions.insert(pair);
        index.localisation_keys.clear();
        const auto push = [&index](const SharedStr& key, LocEntry&& entry) {
          auto guard = index.localisation_keys.lock_key(key);
          if (LayeredValue<LocEntry>* value = guard.find(key)) {
            value->push_layer(std::move(entry));
          } else {
            guard.try_emplace(key, LayeredValue<LocEntry>(std::move(entry)));
          }
        };
        // Root by root: the layers of the files a later file of the root
        // replaced, then the one in force.
        for (std::size_t root = 0; root < r.root_entries.size(); ++root) {
          if (root < r.root_replaced.size())
            for (LocEntry& entry : r.root_replaced[root]) push(SharedStr(entry.key), std::move(entry));
          for (auto& [key, entry] : r.root_entries[root]) push(key, std::move(entry));
        }
        // As for every kind: updates during the scan sweep until the rebuild.
        index.localisation_keys_by_file.clear();
        ctx.info(fmt::format("Total: Loaded {} localization keys ({} from game path)", index.localisation_keys.size(),
                             index.duplicate_loc_key_exemptions.size()));
      });
}

}  // namespace

std::vector<ScanTaskTiming> run_full_scan(SymbolIndex& index, const FullScanInput& input, ScanExecutor& executor,
                                          ScanMessageSink& messages) {
  static const ScanFileMap no_files;
  FullScanInput in = input;
  if (!in.files) in.files = &no_files;
  const ScanTaskContext ctx{index, in, messages};
  // The scan reads no hidden file, and the roots may have changed.
  index.hidden_files.clear();
  std::vector<ScanStage> stages;
  stages.reserve(41);
  ctx.info(fmt::format("Starting localization scan in {} roots", in.roots.size()));
  stages.push_back(localisation_stage(ctx));
  add_script_tasks(ctx, stages);
  add_map_tasks(ctx, stages);
  add_content_tasks(ctx, stages);
  add_country_tasks(ctx, stages);
  // The asset rows go in before any store, so the modifiers task's built-in
  // rows replace them.
  load_asset_tables(index, in.asset_bases, messages);
  return run_scan_stages(std::move(stages), executor, messages);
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
