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

// A .txt file directly in a folder named "events".
bool is_event_key(std::string_view key) {
  if (!is_txt_key(key)) return false;
  const std::size_t slash = key.rfind('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view parent = key.substr(0, slash);
  const std::size_t before = parent.rfind('/');
  return (before == std::string_view::npos ? parent : parent.substr(before + 1)) == "events";
}

// A key with a whole "sound" folder among its folders.
bool has_sound_folder(std::string_view key) {
  return key.starts_with("sound/") || key.find("/sound/") != std::string_view::npos;
}

bool is_asset_key(std::string_view key) { return has_extension(key, "asset"); }

ScanStage event_namespace_stage(const ScanTaskContext& ctx) {
  SymbolIndex& index = ctx.index;
  return make_stage(
      "event namespaces",
      [files = ctx.select({"events"}, is_event_key), patterns = ctx.patterns()]() {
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
  std::vector<std::filesystem::path> achievement_files = ctx.select({"common/achievements"}, is_txt_key);
  if (const auto single = ctx.input.files->find("common/achievements.txt"); single != ctx.input.files->end())
    achievement_files.insert(achievement_files.begin(), single->second.path);
  out.push_back(single_map_task<AchievementRecord>(ctx, "achievements", std::move(achievement_files),
                                                   scan_achievement_files, index.achievements, index.achievements_by_file,
                                                   "Total: Loaded {} achievements"));
  // The keys the game's own localisation check passes over: the list of the
  // last root that has one (the walk leaves localisation folders out); a
  // replaced localisation folder is read in the last root only. As in the
  // walk, no link on the way is followed.
  std::vector<std::filesystem::path> ignored_loc_key_files;
  const bool list_replaced = is_replaced(kIgnoredLocKeysPath, scan_replace_paths());
  const std::filesystem::path list_path(kIgnoredLocKeysPath);
  for (auto root = ctx.input.roots.rbegin(); root != ctx.input.roots.rend(); ++root) {
    if (list_replaced && root != ctx.input.roots.rbegin()) break;
    const auto folder = real_folder_below(std::filesystem::path(*root), list_path.parent_path().string());
    if (!folder) continue;
    std::filesystem::path list = *folder / list_path.filename();
    std::error_code ec;
    if (std::filesystem::symlink_status(list, ec).type() != std::filesystem::file_type::regular) continue;
    ignored_loc_key_files.push_back(std::move(list));
    break;
  }
  out.push_back(single_map_task<DefinitionRecord>(ctx, "ignored localisation keys", std::move(ignored_loc_key_files),
                                                  scan_ignored_loc_key_files, index.ignored_localisation_keys,
                                                  index.ignored_localisation_keys_by_file,
                                                  "Total: Loaded {} ignored localisation keys"));
  out.push_back(single_map_task<BopRecord>(ctx, "balance of power", ctx.select({"common/bop"}, is_txt_key),
                                           scan_bop_files, index.balance_of_power, index.balance_of_power_by_file,
                                           "Total: Loaded {} balance of power definitions"));

  out.push_back(make_stage(
      "defines", [roots = ctx.input.roots, patterns = ctx.patterns()]() { return load_defines_task(roots, patterns); },
      [&ctx, &index](DefinesTable&& table) {
        publish_defines(index, std::move(table));
        ctx.info("Loaded game defines");
      }));

  {
    std::vector<fs::path> files = ctx.select({"events"}, is_event_key);
    const std::size_t file_count = files.size();
    const auto started = std::chrono::steady_clock::now();
    out.push_back(make_stage(
        "events",
        [files = std::move(files), patterns = ctx.patterns(), &events = index.events, roots = ctx.input.roots]() {
          LayeredOutput<EventRecord> r;
          scan_event_files(files, patterns, r);
          return kind_shard_tables(events, std::move(r), roots);
        },
        [&ctx, &index, file_count, started](ShardTables<KindMap<EventRecord>>&& tables) {
          const auto took = std::chrono::steady_clock::now() - started;
          replace_shards(index.events, tables);
          index.events_by_file.clear();
          const std::size_t n = index.events.size();
          rebuild_event_call_graph(index.event_calls, index.events);
          ctx.info(fmt::format("Loaded {} events from {} files in {}", n, file_count,
                               format_duration_1(std::chrono::duration_cast<std::chrono::nanoseconds>(took))));
          return event_namespace_stage(ctx);
        }));
  }

  out.push_back(single_map_task<FocusRecord>(ctx, "focuses",
                                             ctx.select({"common/national_focus", "common/continuous_focus"}, is_txt_key),
                                             scan_focus_files, index.national_focuses, index.national_focuses_by_file,
                                             "Total: Loaded {} focus definitions"));

  out.push_back(make_stage(
      "music",
      [files = ctx.select({"music"}, any_key), patterns = ctx.patterns()]() {
        std::tuple<LayeredOutput<MusicAssetRecord>, LayeredOutput<DefinitionRecord>, LayeredOutput<DefinitionRecord>>
            r;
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
    std::vector<fs::path> files = ctx.select({"sound"}, is_asset_key);
    for (fs::path& p : ctx.select({"dlc", "integrated_dlc"}, [](std::string_view k) {
           return has_sound_folder(k) && is_asset_key(k);
         })) {
      files.push_back(std::move(p));
    }
    out.push_back(make_stage(
        "sounds",
        [files = std::move(files), patterns = ctx.patterns()]() {
          std::tuple<LayeredOutput<SoundRecord>, LayeredOutput<SoundEffectRecord>, LayeredOutput<DefinitionRecord>,
                     LayeredOutput<SoundCategoryRecord>>
              r;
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
      ctx, "abilities", ctx.select({"common/abilities"}, is_txt_key),
      [](ScanFileList files, const IgnorePatterns& patterns, LayeredOutput<LeaderAbilityRecord>& r) {
        scan_ability_files(files, patterns, r);
        if (!r.empty()) return;
        ExtractorOutput<LeaderAbilityRecord> builtin;
        add_builtin_abilities_if_empty(builtin);
        add_file_layers(r, builtin);
      },
      index.leader_abilities, index.leader_abilities_by_file, "Total: Loaded {} abilities"));
  out.push_back(single_map_task<DefinitionRecord>(ctx, "aces", ctx.select({"common/aces"}, is_txt_key), scan_ace_files,
                                                  index.ace_modifiers, index.ace_modifiers_by_file, "Total: Loaded {} ace modifiers"));
  out.push_back(single_map_task<AiStrategyPlanRecord>(ctx, "AI strategy plans",
                                                      ctx.select({"common/ai_strategy_plans"}, is_txt_key),
                                                      scan_ai_strategy_plan_files, index.ai_strategy_plans,
                                                      index.ai_strategy_plans_by_file,
                                                      "Total: Loaded {} AI strategy plans"));
}

}  // namespace qmk
