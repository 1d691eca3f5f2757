/*
 * Checks the files below a folder that are not open in the editor and publishes their findings. A
 * scan passes through stages: the blocking pool walks the folder and reads the texts, one job on
 * the scan pool validates them in parallel, and the calling thread publishes. The set of published
 * URIs links one scan to the next, so that files whose findings are gone get an empty list. That
 * set is guarded by the `running` mutex, which a scan holds from start to end, and the stop token
 * is looked at between stages.
 */
#include "lsp/workspace_diagnostic_scan.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include <fmt/format.h>
#include <oneapi/tbb/parallel_for.h>

#include "lsp/backend.h"
#include "lsp/client_log.h"
#include "lsp/oneshot.h"
#include "lsp/run_time.h"
#include "lsp/validation_scheduler.h"
#include "scanner/file_walk.h"
#include "utils/numbers.h"
#include "utils/paths.h"
#include "utils/uri.h"

namespace qmk {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kWorkspaceExtensions[] = {"txt", "yml", "csv"};
constexpr std::size_t kPublicationsPerPause = 100;

std::chrono::nanoseconds since(Clock::time_point start) {
  return std::max(std::chrono::nanoseconds::zero(), Clock::now() - start);
}

// The file key of a path on disk, links resolved where they exist.
std::string disk_key(const fs::path& path) {
  std::error_code ec;
  // weakly_canonical also accepts a path whose last parts do not exist. When it fails, the path is
  // used as given, so the file still has a key to compare.
  fs::path resolved = fs::weakly_canonical(path, ec);
  if (ec) resolved = path;
  return to_forward_slashes(resolved.string());
}

// The file keys of the documents open in the editor.
std::set<std::string> open_document_keys(const Backend& backend) {
  std::set<std::string> keys;
  for (const std::string& uri : backend.documents->uris())
    if (auto path = uri_to_path(uri).path) keys.insert(disk_key(*path));
  return keys;
}

void info(const Backend& backend, std::string_view text) { backend.client.log_message(MessageType::Info, text); }
void error(const Backend& backend, std::string_view text) { backend.client.log_message(MessageType::Error, text); }

}  // namespace

std::uint64_t count_text_lines(std::string_view text) {
  const auto newlines = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
  const bool tail = !text.empty() && text.back() != '\n';
  return newlines + (tail ? 1 : 0);
}

std::string_view uri_file_name(std::string_view uri) {
  const auto slash = uri.rfind('/');
  return slash == std::string_view::npos ? uri : uri.substr(slash + 1);
}

bool is_slow_file(std::chrono::nanoseconds elapsed) { return elapsed > SLOW_FILE_THRESHOLD; }

FileScanResult validate_file_timed(const ValidationContext& context, WorkspaceFileText file,
                                   FileValidator validator) {
  const auto start = Clock::now();
  FileScanResult result{file.uri, validator(context, file.uri, file.text), std::nullopt};
  const auto elapsed = since(start);
  if (is_slow_file(elapsed))
    result.slow = SlowFileEntry{std::string(uri_file_name(file.uri)), count_text_lines(file.text), elapsed};
  // The ranges need the text, which is destroyed with the by-value `file` on return. The clamping
  // comes after the clock is read and does not count towards the file's time.
  clamp_ranges_to_text(result.diagnostics, file.text);
  return result;
}

std::variant<std::vector<FileScanResult>, std::string> validate_workspace_files(
    const ValidationContext& context, std::vector<WorkspaceFileText> files, FileValidator validator,
    std::stop_token stop) {
  // Sized up front so that each parallel iteration writes only its own slot: no lock is needed and
  // input order is kept. A file skipped after a stop leaves a default entry with an empty URI.
  std::vector<FileScanResult> results(files.size());
  try {
    tbb::parallel_for(std::size_t{0}, files.size(), [&](std::size_t i) {
      // A cancelled scan leaves the files not yet begun; its results are dropped.
      if (stop.stop_requested()) return;
      // Moved out, so each text goes as soon as its file is done.
      results[i] = validate_file_timed(context, std::move(files[i]), validator);
    });
  } catch (...) {
    // parallel_for rethrows an exception from its body on this thread, so one catch here covers
    // the worker threads too.
    return panic_message(std::current_exception());
  }
  return results;
}

std::vector<SlowFileEntry> slowest_files(const std::vector<FileScanResult>& results, std::size_t limit) {
  std::vector<SlowFileEntry> slow;
  for (const FileScanResult& r : results)
    if (r.slow) slow.push_back(*r.slow);
  std::stable_sort(slow.begin(), slow.end(),
                   [](const SlowFileEntry& a, const SlowFileEntry& b) { return a.duration > b.duration; });
  if (slow.size() > limit) slow.resize(limit);
  return slow;
}

void run_workspace_diagnostic_scan(Backend& backend, const std::string& root, std::stop_token stop) {
  using Checks = std::vector<Diagnostic> (*)(const ValidationContext&, std::string_view, std::string_view);
  run_workspace_diagnostic_scan(backend, root, static_cast<Checks>(&validate_content), std::move(stop));
}

void run_workspace_diagnostic_scan(Backend& backend, const std::string& root, FileValidator validator,
                                   std::stop_token stop) {
  // A scan asked for while another runs waits here, possibly for long, which is why the stop token
  // is checked right after the lock is taken.
  std::lock_guard one_at_a_time(backend.workspace_scan.running);
  if (stop.stop_requested()) return;
  BlockingPool& blocking = backend.run_time->blocking;
  info(backend, fmt::format("Starting workspace diagnostic scan in: {}", root));

  auto collected = blocking
                       .spawn([root, patterns = backend.config->ignore_files(), stop] {
                         return collect_files(fs::path(root), kWorkspaceExtensions, patterns, true, stop);
                       })
                       .join();
  // Checked before the status, so a scan cancelled during the walk ends quietly instead of logging
  // a failure.
  if (stop.stop_requested()) return;
  if (collected.status != TaskStatus::Finished || !collected.value) {
    error(backend, fmt::format("Workspace scan failed while collecting files: {}",
                               collected.status == TaskStatus::Cancelled ? "task cancelled" : collected.panic));
    return;
  }
  // Open documents are checked against the editor's text, not the disk's.
  const std::set<std::string> open = open_document_keys(backend);
  std::vector<std::string> paths;
  for (const fs::path& path : *collected.value)
    if (!open.contains(disk_key(path))) paths.push_back(path.string());
  const std::size_t n = paths.size();
  info(backend, fmt::format("Workspace scan collecting {} files...", n));

  // What earlier scans published stays recorded until it is cleared here, so
  // a cancelled scan loses none of it.
  std::set<std::string>& published = backend.workspace_scan.published;
  // A copy, because `published` itself changes below: publishing inserts into it and
  // clear_previous erases from it while looping.
  const std::set<std::string> previous = published;
  // Files whose earlier findings are gone get an empty list.
  auto clear_previous = [&](const std::set<std::string>& now) {
    for (const std::string& uri : previous) {
      if (now.contains(uri)) continue;
      // The list of a document now open belongs to the editor's own validation, so no empty list
      // is sent for it, but its URI is still forgotten.
      if (!open.contains(disk_key(uri_to_path(uri).path.value_or(""))))
        backend.client.publish_diagnostics(uri, std::vector<Diagnostic>{});
      published.erase(uri);
    }
  };
  if (n == 0) {
    clear_previous({});
    info(backend, "Workspace scan complete. No files found.");
    return;
  }

  // Started after the walk, so the times logged at the end cover reading, validating and
  // publishing but not the search for files.
  const auto t0 = Clock::now();
  std::vector<BlockingTask<std::optional<WorkspaceFileText>>> reads;
  reads.reserve(n);
  for (const std::string& path : paths)
    reads.push_back(blocking.spawn([path, stop]() -> std::optional<WorkspaceFileText> {
      if (stop.stop_requested()) return std::nullopt;
      return read_file_job(path);
    }));
  std::vector<WorkspaceFileText> files;
  // Joined in the order spawned, so the texts keep the order of `paths` whichever read ends first.
  // A file that could not be read is left out and the scan goes on.
  for (auto& task : reads) {
    auto outcome = task.join();
    if (outcome.status == TaskStatus::Finished && outcome.value && *outcome.value)
      files.push_back(std::move(**outcome.value));
  }
  reads.clear();
  if (stop.stop_requested()) return;
  const std::size_t r = files.size();
  const auto read_time = since(t0);
  log_at_level(backend, LogLevel::Debug,
               fmt::format("Workspace scan: read {} / {} files in {}", r, n, format_duration(read_time)));
  if (r == 0) {
    clear_previous({});
    info(backend, "Workspace scan complete. No readable files.");
    return;
  }

  using Answer = std::variant<std::vector<FileScanResult>, std::string>;
  auto [sender, receiver] = make_oneshot<Answer>();
  // The wait below can end on a stop while the pool job still runs. The job therefore keeps its
  // context, texts and sender in this shared tuple and refers to no local of this function.
  auto job = std::make_shared<std::tuple<ValidationContext, std::vector<WorkspaceFileText>, OneShotSender<Answer>>>(
      snapshot_validation_context(backend), std::move(files), std::move(sender));
  backend.scan_pool->spawn([job, validator, stop] {
    auto& [context, texts, answer] = *job;
    answer.send(validate_workspace_files(context, std::move(texts), validator, stop));
  });
  // Gives up this thread's share, leaving the pool's job as the owner. If that job is dropped
  // without running, the sender goes with it instead of staying alive here while this thread waits
  // on the receiver.
  job.reset();
  auto got = receiver.recv(stop);
  if (got.status == RecvStatus::Cancelled || stop.stop_requested()) return;
  Answer outcome = got.status == RecvStatus::Value ? std::move(*got.value) : Answer(std::string("compute-pool task was cancelled"));
  if (auto* failure = std::get_if<std::string>(&outcome)) {
    // Nothing new is known: the findings published before stay as they are.
    error(backend, fmt::format("Workspace scan failed during validation: {}", *failure));
    return;
  }
  auto& results = std::get<std::vector<FileScanResult>>(outcome);

  for (const SlowFileEntry& slow : slowest_files(results))
    log_at_level(backend, LogLevel::Debug,
                 fmt::format("[perf] slow file: {} ({} lines) in {}", slow.name, slow.line_count,
                             format_duration(slow.duration)));
  // Done after the slow files are logged, so a slow file without findings is still reported. From
  // here on `results` holds just the files to publish.
  std::erase_if(results, [](const FileScanResult& f) { return f.diagnostics.empty(); });
  const auto validated_at = since(t0);
  // With 200 ms of reading and 900 ms on the clock now, validation is given as 700 ms; that
  // includes waiting for the scan pool and logging the slow files.
  const auto validate_time = validated_at - read_time;

  std::size_t total = 0;
  std::set<std::string> now;
  SystemSleeper sleeper;
  for (std::size_t i = 0; i < results.size(); ++i) {
    // Returning here skips clear_previous, so the earlier URIs stay recorded and a later scan can
    // still clear them.
    if (stop.stop_requested()) return;
    backend.client.publish_diagnostics(results[i].uri, results[i].diagnostics);
    total += results[i].diagnostics.size();
    now.insert(results[i].uri);
    // Recorded at once rather than after the loop, so a stop at the next file does not lose track
    // of a list already sent.
    published.insert(results[i].uri);
    // With 250 results the pauses come after indexes 100 and 200, the first one thus after 101
    // publications. A pause length of zero turns them off.
    if (i != 0 && i % kPublicationsPerPause == 0 && backend.timings.publication_pause.count() > 0)
      sleeper.sleep_for(backend.timings.publication_pause, stop);
  }
  clear_previous(now);
  const auto publish_time = since(t0) - validated_at;
  info(backend, fmt::format("Workspace scan complete. Scanned {} files with {} diagnostics in {} (read {}, validate {}, "
                            "publish {}).",
                            r, total, format_duration(since(t0)), format_duration(read_time),
                            format_duration(validate_time), format_duration(publish_time)));
}

void clear_workspace_scan_lists(Backend& backend, std::optional<std::uint64_t> generation) {
  std::lock_guard one_at_a_time(backend.workspace_scan.running);
  if (generation) {
    // Compared only once `running` is held, since waiting for it may take as long as a whole scan
    // and a newer start may have raised the generation meanwhile. The order, `running` before
    // `control`, is the one the state requires.
    std::lock_guard lock(backend.workspace_scan.control);
    if (backend.workspace_scan.generation != *generation) return;
  }
  const std::set<std::string> open = open_document_keys(backend);
  for (const std::string& uri : backend.workspace_scan.published)
    if (!open.contains(disk_key(uri_to_path(uri).path.value_or(""))))
      backend.client.publish_diagnostics(uri, std::vector<Diagnostic>{});
  // Also forgets the open documents' URIs, for which nothing was sent.
  backend.workspace_scan.published.clear();
}

}  // namespace qmk
