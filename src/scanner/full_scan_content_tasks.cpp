/*
 * Builds the scan stages for events, focuses, sound, abilities and other content, and appends them
 * to the caller's list without running them. Each stage pairs a body, which reads files on the
 * executor and returns its records, with a store, which moves them into the index on the calling
 * thread. Tasks that fill one table go through single_map_task; those with several tables or extra
 * work after storing spell out both halves. The stores hold the context and the index by
 * reference, so both must live until the stages have run.
 */
#include <chrono>
#include <filesystem>
#include <system_error>
#include <tuple>

#include "extract/abilities.h"
#include "index/reference_graph.h"
#include "index/scan_roots.h"
#include "scanner/define_files.h"
#include "scanner/file_shadowing.h"
#include "scanner/file_walk.h"
#include "scanner/full_scan_tasks.h"
#include "scanner/raw_file_jobs.h"
#include "scanner/scan_files.h"
#include "scanner/scan_jobs.h"
#include "utils/numbers.h"

namespace qmk {

namespace fs = std::filesystem;

namespace {

// Handed back by the store of the events stage instead of being queued with the others, so
// index.events is already filled when the total line here reads its size. That line counts events,
// not the namespaces stored just before it.
ScanStage event_namespace_stage(const ScanTaskContext& ctx) {
  SymbolIndex& index = ctx.index;
  return make_stage(
      "event namespaces",
      [files = ctx.select(ScanKind::Events), patterns = ctx.patterns()]() {
        return scan_event_namespace_files(files, patterns);
      },
      [&ctx, &index](LayeredOutput<DefinitionRecord>&& r) {
        store_kind(ctx, index.event_namespaces, index.event_namespaces_by_file, std::move(r));
        ctx.info(fmt::format("Total: Loaded {} event definitions", index.events.size()));
      });
}

}  // namespace

void add_content_tasks(const ScanTaskContext& ctx, std::vector<ScanStage>& out) {
  SymbolIndex& index = ctx.index;

  // The game keeps its achievements in one file beside the folder mods use.
  out.push_back(single_map_task<AchievementRecord>(ctx, "achievements", ctx.select(ScanKind::Achievements),
                                                   scan_achievement_files, index.achievements, index.achievements_by_file,
                                                   "Total: Loaded {} achievements"));
  // The keys the game's own localisation check passes over: the list of the
  // last root that has one (the walk leaves localisation folders out); a
  // replaced localisation folder is read in the last root only. As in the
  // walk, no link on the way is followed.
  std::vector<std::filesystem::path> ignored_loc_key_files;
  // The path is relative and is tried below each root from the last to the first, stopping at the
  // first hit. With three roots and a list in the first two, the second root's list is taken. If
  // the folder is replaced, only the last root is tried, even when it has no list.
  const std::filesystem::path list_path(kind_files(ScanKind::IgnoredLocalisationKeys).file);
  const bool list_replaced = is_replaced(list_path.string(), scan_replace_paths());
  for (auto root = ctx.input.roots.rbegin(); root != ctx.input.roots.rend(); ++root) {
    if (list_replaced && root != ctx.input.roots.rbegin()) break;
    const auto folder = real_folder_below(std::filesystem::path(*root), list_path.parent_path().string());
    if (!folder) continue;
    std::filesystem::path list = *folder / list_path.filename();
    std::error_code ec;
    // A missing file or a failed status call also gives a type other than regular, so `ec` needs
    // no test of its own and the search moves on to the next earlier root.
    if (std::filesystem::symlink_status(list, ec).type() != std::filesystem::file_type::regular) continue;
    ignored_loc_key_files.push_back(std::move(list));
    break;
  }
  // The vector holds one path at most. The task is added even when it is empty, so the stage list
  // does not depend on whether a list was found.
  out.push_back(single_map_task<DefinitionRecord>(ctx, "ignored localisation keys", std::move(ignored_loc_key_files),
                                                  scan_ignored_loc_key_files, index.ignored_localisation_keys,
                                                  index.ignored_localisation_keys_by_file,
                                                  "Total: Loaded {} ignored localisation keys"));
  out.push_back(single_map_task<BopRecord>(ctx, "balance of power", ctx.select(ScanKind::BalanceOfPower),
                                           scan_bop_files, index.balance_of_power, index.balance_of_power_by_file,
                                           "Total: Loaded {} balance of power definitions"));

  // Takes the roots themselves instead of a selected file list, because the defines come through
  // their own loader. The result is one finished table, published as a whole rather than merged
  // record by record.
  out.push_back(make_stage(
      "defines", [roots = ctx.input.roots, patterns = ctx.patterns()]() { return load_defines_task(roots, patterns); },
      [&ctx, &index](DefinesTable&& table) {
        publish_defines(index, std::move(table));
        ctx.info("Loaded game defines");
      }));

  {
    std::vector<fs::path> files = ctx.select(ScanKind::Events);
    // Counted here because the list is moved into the body below, while the store still needs the
    // number for its log line.
    const std::size_t file_count = files.size();
    const auto started = std::chrono::steady_clock::now();
    // The body sorts the records into shard tables on the executor, which leaves the calling
    // thread only the swap. It holds index.events by reference while it runs, so no other stage
    // should change that map before this store.
    out.push_back(make_stage(
        "events",
        [files = std::move(files), patterns = ctx.patterns(), &events = index.events, roots = ctx.input.roots]() {
          LayeredOutput<EventRecord> r;
          scan_event_files(files, patterns, r);
          return kind_shard_tables(events, std::move(r), roots);
        },
        [&ctx, &index, file_count, started](ShardTables<KindMap<EventRecord>>&& tables) {
          // The clock started when the stage was built and is read before anything is stored. The
          // logged time therefore includes any wait for the executor, but not the shard swap or
          // the call graph.
          const auto took = std::chrono::steady_clock::now() - started;
          replace_shards(index.events, tables);
          // The old reverse map would still describe the replaced events. It is only emptied here;
          // scan_workspace rebuilds the reverse file maps once all stages are done.
          index.events_by_file.clear();
          const std::size_t n = index.events.size();
          // Needs the new events in place, so it must come after the shards are replaced.
          rebuild_event_call_graph(index.event_calls, index.events);
          ctx.info(fmt::format("Loaded {} events from {} files in {}", n, file_count,
                               format_duration_1(std::chrono::duration_cast<std::chrono::nanoseconds>(took))));
          return event_namespace_stage(ctx);
        }));
  }

  out.push_back(single_map_task<FocusRecord>(ctx, "focuses",
                                             ctx.select(ScanKind::Focuses),
                                             scan_focus_files, index.national_focuses, index.national_focuses_by_file,
                                             "Total: Loaded {} focus definitions"));

  out.push_back(make_stage(
      "music",
      [files = ctx.select(ScanKind::Music), patterns = ctx.patterns()]() {
        std::tuple<LayeredOutput<MusicAssetRecord>, LayeredOutput<DefinitionRecord>, LayeredOutput<DefinitionRecord>>
            r;
        // The tuple order is the contract between body and store: assets, stations, songs.
        // Stations and songs share a record type, so swapping those two would still compile and
        // fill the wrong tables.
        scan_music_files(files, patterns, std::get<0>(r), std::get<1>(r), std::get<2>(r));
        return r;
      },
      [&ctx, &index](auto&& r) {
        const std::size_t a = store_kind(ctx, index.music_assets, index.music_assets_by_file, std::move(std::get<0>(r)));
        const std::size_t s =
            store_kind(ctx, index.music_stations, index.music_stations_by_file, std::move(std::get<1>(r)));
        const std::size_t g = store_kind(ctx, index.songs, index.songs_by_file, std::move(std::get<2>(r)));
        ctx.info(fmt::format("Total: Loaded {} music assets, {} stations, and {} songs", a, s, g));
      }));

  {
    std::vector<fs::path> files = ctx.select(ScanKind::Sound);
    out.push_back(make_stage(
        "sounds",
        [files = std::move(files), patterns = ctx.patterns()]() {
          std::tuple<LayeredOutput<SoundRecord>, LayeredOutput<SoundEffectRecord>, LayeredOutput<DefinitionRecord>,
                     LayeredOutput<SoundCategoryRecord>>
              r;
          // Sounds, effects, falloffs and categories, in the order in which the store below
          // unpacks them.
          scan_sound_files(files, patterns, std::get<0>(r), std::get<1>(r), std::get<2>(r), std::get<3>(r));
          return r;
        },
        [&ctx, &index](auto&& r) {
          const std::size_t s = store_kind(ctx, index.sounds, index.sounds_by_file, std::move(std::get<0>(r)));
          const std::size_t e =
              store_kind(ctx, index.sound_effects, index.sound_effects_by_file, std::move(std::get<1>(r)));
          const std::size_t f =
              store_kind(ctx, index.sound_falloffs, index.sound_falloffs_by_file, std::move(std::get<2>(r)));
          const std::size_t c =
              store_kind(ctx, index.sound_categories, index.sound_categories_by_file, std::move(std::get<3>(r)));
          ctx.info(fmt::format("Total: Loaded {} sounds, {} sound effects, {} falloffs, and {} categories", s, e, f, c));
        }));
  }

  out.push_back(single_map_task<LeaderAbilityRecord>(
      ctx, "abilities", ctx.select(ScanKind::Abilities),
      [](ScanFileList files, const IgnorePatterns& patterns, LayeredOutput<LeaderAbilityRecord>& r) {
        scan_ability_files(files, patterns, r);
        // The built-in abilities are a fallback for the whole scan, not for a single file: one
        // record from any file keeps them all out. They are added as layers like the records of a
        // file, so the store treats both alike.
        if (!r.empty()) return;
        ExtractorOutput<LeaderAbilityRecord> builtin;
        add_builtin_abilities_if_empty(builtin);
        add_file_layers(r, builtin);
      },
      index.leader_abilities, index.leader_abilities_by_file, "Total: Loaded {} abilities"));
  // Chosen by folder and key test instead of by a ScanKind, so a change to the kinds table does
  // not reach this selection.
  out.push_back(single_map_task<DefinitionRecord>(ctx, "aces", ctx.select({"common/aces"}, is_txt_key), scan_ace_files,
                                                  index.ace_modifiers, index.ace_modifiers_by_file, "Total: Loaded {} ace modifiers"));
  out.push_back(single_map_task<AiStrategyPlanRecord>(ctx, "AI strategy plans",
                                                      ctx.select(ScanKind::AiStrategyPlans),
                                                      scan_ai_strategy_plan_files, index.ai_strategy_plans,
                                                      index.ai_strategy_plans_by_file,
                                                      "Total: Loaded {} AI strategy plans"));
}

}  // namespace qmk
