#include "lsp/startup_sequence.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "index/derived_tables.h"
#include "index/reverse_file_maps.h"
#include "index/scan_roots.h"
#include "lsp/backend.h"
#include "lsp/document_keys.h"
#include "lsp/index_write.h"
#include "lsp/color_codes_handler.h"
#include "lsp/scan_roots_setup.h"
#include "lsp/settings_change.h"
#include "lsp/symbols_handler.h"
#include "lsp/validation_scheduler.h"
#include "lsp/watched_files.h"
#include "lsp/workspace_scan_runs.h"
#include "scanner/asset_tables.h"
#include "scanner/file_walk.h"
#include "scanner/full_scan.h"
#include "scanner/incremental_update.h"
#include "utils/numbers.h"
#include "utils/paths.h"
#include "utils/uri.h"

namespace qmk {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kKnownFileExtensions[] = {"txt", "yml"};

// Scan bodies run on the run time's blocking pool.
class BlockingPoolExecutor final : public ScanExecutor {
 public:
  explicit BlockingPoolExecutor(BlockingPool& pool) : pool_(pool) {}
  void submit(std::function<void()> job) override {
    pool_.detach([job = std::move(job)] {
      try {
        job();
      } catch (...) {
        std::fprintf(stderr, "[hoi4] scan body failed: %s\n", panic_message(std::current_exception()).c_str());
      }
    });
  }

 private:
  BlockingPool& pool_;
};

std::string on_off(const std::atomic<std::uint8_t>& flag) {
  return flag.load(std::memory_order_relaxed) != 0 ? "on" : "off";
}

std::string pattern_list(const IgnorePatterns& patterns) {
  std::vector<std::string> texts;
  if (patterns)
    for (const auto& re : *patterns) texts.push_back(re->pattern());
  return quoted_list_text(texts);
}

void register_file_watchers(Backend& backend, std::stop_token stop) {
  const HandlerResult answer = backend.client.register_capability({watched_files_registration()}, stop);
  std::string why;
  if (const auto* failure = std::get_if<ResponseError>(&answer)) {
    why = failure->message;
  } else if (const auto& result = std::get<Json>(answer); !result.is_null()) {
    why = "unexpected answer " + dump_json(result);
  } else {
    return;
  }
  backend.client.log_message(MessageType::Warning, fmt::format("Failed to register file watchers: {}", why));
}

// Applies the watched-file events held during the scan. If the start-up
// ends before that, they are applied then (dropped when the server is
// stopping); holding always ends with the start-up.
class HeldEventsRelease {
 public:
  explicit HeldEventsRelease(Backend& backend) : backend_(backend) {}
  HeldEventsRelease(const HeldEventsRelease&) = delete;
  HeldEventsRelease& operator=(const HeldEventsRelease&) = delete;
  ~HeldEventsRelease() {
    if (!done_ && !backend_.lifetime.stop_requested()) {
      try {
        apply_held_file_events(backend_);
      } catch (...) {
        std::fprintf(stderr, "[hoi4] applying the held file events failed: %s\n",
                     panic_message(std::current_exception()).c_str());
      }
    }
    while (!backend_.held_file_events.take_or_release().empty()) {
    }
  }
  void apply() {
    apply_held_file_events(backend_);
    done_ = true;
  }

 private:
  Backend& backend_;
  bool done_ = false;
};

}  // namespace

std::string config_summary(const Config& config) {
  return fmt::format("Config: styling={}, workspace_scan={}, log_level={}, cosmetic_loc_indent={}, loc_ignore={}, "
                     "files_ignore={}",
                     on_off(config.styling_enabled), on_off(config.workspace_scan_enabled),
                     log_level_name(effective_log_level(config.log_level.load(std::memory_order_relaxed))),
                     on_off(config.cosmetic_loc_indent), pattern_list(config.ignore_localization()),
                     pattern_list(config.ignore_files()));
}

Registration watched_files_registration() {
  Json watcher = Json::object();
  watcher["globPattern"] = "**/*.{txt,yml,asset,gfx,gui,csv,lua,mod}";
  watcher["kind"] = 7;
  Json options = Json::object();
  options["watchers"] = Json::array({std::move(watcher)});
  return Registration{"hoi4-watched-files", "workspace/didChangeWatchedFiles", std::move(options)};
}

void record_known_files(SymbolIndex& index, const std::string& root, const Config& config) {
  std::set<std::string> keys;
  for (const fs::path& path : collect_files(fs::path(root), kKnownFileExtensions, config.ignore_files(), true)) {
    std::error_code ec;
    const fs::path canonical = fs::canonical(path, ec);
    if (ec) continue;
    keys.insert(to_forward_slashes(canonical.string()));
  }
  index.known_files.clear();
  for (const std::string& key : keys) index.known_files.insert(normalize_path_key(key));
}

void reindex_open_documents(Backend& backend) {
  // A document message's own write, before or after, sees the same state.
  const IndexWrite write(backend);
  for (const std::string& uri : backend.documents->uris()) {
    const auto path = document_file_key(backend, uri);
    const DocumentText text = backend.documents->get(uri);
    if (!path || !text || !index_takes_editor_text(*path)) continue;
    // A change still in its pause comes into the index here: a request
    // whose state is older then reads a later message's text.
    if (const auto generation = backend.unindexed_changes.generation_of(uri, text)) {
      backend.revisions.wrote_index(*generation);
      backend.unindexed_changes.taken(uri, text);
    }
    update_index_from_text(*backend.symbol_index, *path, *text, backend.config->ignore_files(), open_texts(backend));
    backend.indexed_editor_texts.took(*path, *text);
  }
}

void on_initialized(Backend& backend, std::stop_token stop) {
  PendingTask pending(backend);
  // Watched-file events wait for the scan's stores, which would undo them.
  backend.held_file_events.hold();
  HeldEventsRelease release_held{backend};
  Client& client = backend.client;
  client.log_message(MessageType::Info, "server initialized!");
  client.log_message(MessageType::Info, config_summary(*backend.config));

  ScanRootList roots = build_scan_roots(backend);
  publish_scan_roots(backend, roots);
  std::vector<fs::path> links;
  const IgnorePatterns walked_ignore = backend.config->ignore_files();
  const ScanFileMap files =
      collect_scan_files(roots.roots, SCAN_EXTENSIONS, walked_ignore, roots.replace_paths, &links);
  for (const fs::path& link : links)
    client.log_message(
        MessageType::Info,
        fmt::format("Link not followed: {} (what it points to is indexed only at its own path inside a scan root)",
                    link.string()));

  const auto started = std::chrono::steady_clock::now();
  {
    ClientScanMessages messages(client);
    BlockingPoolExecutor executor(backend.run_time->blocking);
    std::shared_ptr<Config> config = backend.config;
    FullScanInput input{roots.roots, roots.first_is_game, &files, [config] { return config->ignore_files(); },
                        default_asset_bases()};
    run_full_scan(*backend.symbol_index, input, executor, messages);
  }
  const auto elapsed = std::max(std::chrono::nanoseconds::zero(),
                                std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::steady_clock::now() - started));
  client.log_message(MessageType::Info, fmt::format("All scanners completed in {}", format_duration_1(elapsed)));
  if (stop.stop_requested()) return;

  // Documents edited while the scan ran keep their editor text in the index,
  // and files changed on disk meanwhile are as the disk has them now.
  reindex_open_documents(backend);
  release_held.apply();
  rebuild_file_index(*backend.symbol_index);
  refresh_derived_tables(backend);
  backend.completion_names.names_changed(backend.name_index.load());

  client.send_notification("hoi4/colorCodes", color_codes_json(backend));
  // The first workspace-symbol query then finds its files' line indexes read.
  // They are read by a thread of its own at the lowest priority, so the
  // requests that come meanwhile go first.
  std::thread([&backend, hold = backend.deferred.hold()] {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
    try {
      keep_symbol_line_indexes(backend, backend.lifetime.get_token());
    } catch (...) {
      std::fprintf(stderr, "[hoi4] reading the symbols' line indexes failed: %s\n",
                   panic_message(std::current_exception()).c_str());
    }
  }).detach();

  // Known files are the workspace's; without a workspace named none is walked.
  if (const auto workspace = backend.config->workspace_root())
    record_known_files(*backend.symbol_index, *workspace, *backend.config);

  // Findings go out from here on; a settings change from here on brings the
  // index to its ignore list itself, and one before it is caught up here.
  backend.index_pending.store(false);
  apply_ignore_files_change(backend, walked_ignore);
  validate_open_documents(backend, stop);
  if (stop.stop_requested()) return;
  if (backend.config->workspace_scan_enabled.load() != 0)
    run_latest_workspace_scan(backend, stop);
  if (stop.stop_requested()) return;
  // Only a client that declared it can take the registration.
  if (backend.config->watched_files_registration.load(std::memory_order_relaxed) != 0)
    register_file_watchers(backend, stop);
}

void start_initialized(Backend& backend) {
  if (backend.startup_begun.exchange(true)) return;
  backend.run_time->blocking.detach([&backend, hold = backend.deferred.hold()] {
    try {
      on_initialized(backend, backend.lifetime.get_token());
    } catch (...) {
      std::fprintf(stderr, "[hoi4] start-up failed: %s\n", panic_message(std::current_exception()).c_str());
    }
    // A start-up that ended early leaves the index as far as it came.
    backend.index_pending.store(false);
  });
}

}  // namespace qmk
