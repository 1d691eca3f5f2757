#include "lsp/watched_files.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "index/derived_tables.h"
#include "index/indexed_files.h"
#include "index/scan_roots.h"
#include "lsp/backend.h"
#include "lsp/client_log.h"
#include "lsp/document_keys.h"
#include "lsp/index_write.h"
#include "lsp/run_time.h"
#include "lsp/validation_scheduler.h"
#include "scanner/affected_folders.h"
#include "scanner/file_scan_kinds.h"
#include "scanner/file_walk.h"
#include "scanner/incremental_update.h"
#include "scanner/scan_files.h"
#include "utils/file_text.h"
#include "utils/paths.h"
#include "utils/uri.h"
#include "utils/utf8.h"

namespace qmk {

namespace {

namespace fs = std::filesystem;

constexpr int kCreated = 1;
constexpr int kDeleted = 3;

// Gone for the index: nothing there, or what is there the walk never reads
// as a file, since it follows no link (a link in its place or on the way).
bool file_is_gone(const std::string& key) {
  std::error_code ec;
  const auto status = fs::symlink_status(fs::path(key), ec);
  if (ec) return status.type() == fs::file_type::not_found;
  return !walk_finds_file(key);
}

// A folder the walk enters: a link to one, or a folder behind a link, is none.
bool is_folder(const std::string& key) { return walk_finds_folder(key); }

void purge(Backend& backend, const std::string& key) {
  purge_file_from_index(*backend.symbol_index, key, backend.config->ignore_files(), open_texts(backend));
  backend.symbol_index->known_files.erase(key);
}

// The file key of the entry an event names: canonical down to the first
// folder on the way that lies under a scan root, kept as written below it, so
// a link there stands for itself and not for its target (the walk follows
// none). None for what names no local file.
std::optional<std::string> entry_key_of_uri(const Backend& backend, std::string_view uri) {
  const auto path = uri_to_path(uri).path;
  if (!path || !path->starts_with('/') || path->starts_with("//")) return std::nullopt;
  const fs::path lexical = fs::path(*path).lexically_normal();
  const fs::path name = lexical.filename();
  if (name.empty() || name == "." || name == ".." || !lexical.has_parent_path() || lexical.parent_path() == lexical)
    return file_key_of_path(*path);
  fs::path folder;
  fs::path rest;
  bool rooted = false;
  for (const fs::path& part : lexical.parent_path()) {
    if (rooted) {
      rest /= part;
      continue;
    }
    folder /= part;
    rooted = is_under_scan_roots(backend, file_key_of_path(folder.generic_string()));
  }
  std::string key = file_key_of_path(folder.generic_string());
  if (!key.ends_with('/')) key += '/';
  if (!rest.empty()) key += rest.generic_string() + '/';
  return key + name.generic_string();
}

}  // namespace

std::vector<std::string> files_on_disk_below(Backend& backend, const std::string& folder,
                                             const IgnorePatterns& patterns) {
  auto listing = backend.run_time->blocking
                     .spawn([folder, patterns] { return collect_files(fs::path(folder), SCAN_EXTENSIONS, patterns, true); })
                     .join();
  std::vector<std::string> out;
  if (listing.status != TaskStatus::Finished || !listing.value) return out;
  for (const fs::path& file : *listing.value) out.push_back(file_key_of_path(file.generic_string()));
  return out;
}

namespace {

// What one event did: the file keys whose folders it affects (none for an
// event outside the scan roots), and whether names came or went.
struct AppliedEvent {
  std::vector<std::string> touched;
  bool names_changed = false;
};

AppliedEvent apply_event(Backend& backend, const FileEvent& event) {
  const auto key = entry_key_of_uri(backend, event.uri);
  if (!key || !is_under_scan_roots(backend, *key)) {
    log_at_level(backend, LogLevel::Debug, fmt::format("watched-file event outside the scan roots ignored: {}", event.uri));
    return {};
  }
  AppliedEvent applied{{*key}};
  if (event.type < kCreated || event.type > kDeleted) return applied;
  const FileNames before = names_of_file(*backend.symbol_index, *key);
  std::vector<std::string> files = apply_path_change(backend, *key);
  // A folder's files are not compared one by one.
  applied.names_changed = files.size() != 1 || names_of_file(*backend.symbol_index, *key) != before;
  for (std::string& file : files) applied.touched.push_back(std::move(file));
  return applied;
}

}  // namespace

void HeldFileEvents::hold() {
  std::lock_guard lock(mutex_);
  holding_ = true;
}

bool HeldFileEvents::keep(const std::vector<FileEvent>& events) {
  std::lock_guard lock(mutex_);
  if (!holding_) return false;
  events_.insert(events_.end(), events.begin(), events.end());
  return true;
}

std::vector<FileEvent> HeldFileEvents::take_or_release() {
  std::lock_guard lock(mutex_);
  if (events_.empty()) holding_ = false;
  return std::exchange(events_, {});
}

std::vector<FileEvent> read_file_events(const Json& params) {
  std::vector<FileEvent> events;
  if (!params.is_object()) return events;
  const auto changes = params.find("changes");
  if (changes == params.end() || !changes->is_array()) return events;
  for (const Json& change : *changes) {
    if (!change.is_object()) continue;
    const auto uri = change.find("uri");
    const auto type = change.find("type");
    if (uri == change.end() || !uri->is_string() || type == change.end() || !type->is_number_integer()) continue;
    events.push_back(FileEvent{uri->get<std::string>(), type->get<int>()});
  }
  return events;
}

namespace {

// Indexes the editor text of `key` when the index takes one for it
// (take_open_text); false when it takes the disk's. The caller holds
// `index_writes`.
bool index_open_text(Backend& backend, const std::string& key) {
  const DocumentText text = take_open_text(backend, key);
  if (!text) return false;
  // The editor's text wins over the disk; the known files follow the disk.
  update_index_from_text(*backend.symbol_index, key, *text, backend.config->ignore_files(), open_texts(backend));
  if (file_is_gone(key)) backend.symbol_index->known_files.erase(key);
  else backend.symbol_index->known_files.insert(normalize_path_key(key));
  return true;
}

}  // namespace

FileRefresh refresh_file_from_disk(Backend& backend, const std::string& key) {
  if (file_is_gone(key)) {
    const IndexWrite write(backend);
    // Opened meanwhile: its text counts, not the disk.
    if (index_open_text(backend, key)) return FileRefresh::Updated;
    purge(backend, key);
    return FileRefresh::Purged;
  }
  auto read = backend.run_time->blocking.spawn([key] { return read_regular_file(fs::path(key)); }).join();
  if (read.status != TaskStatus::Finished || !read.value) {
    log_at_level(backend, LogLevel::Warn, fmt::format("{} could not be read; its index entries are kept", key));
    return FileRefresh::Kept;
  }
  const FileBytes& bytes = *read.value;
  std::string why;
  {
    const IndexWrite write(backend);
    if (index_open_text(backend, key)) return FileRefresh::Updated;
    // Gone since it was read: what was read is no longer the file.
    if (bytes.bytes && file_is_gone(key)) {
      purge(backend, key);
      return FileRefresh::Purged;
    }
    if (bytes.bytes && is_valid_utf8(*bytes.bytes)) {
      update_index_from_text(*backend.symbol_index, key, *bytes.bytes, backend.config->ignore_files(),
                             open_texts(backend));
      backend.symbol_index->known_files.insert(normalize_path_key(key));
      return FileRefresh::Updated;
    }
    if (file_is_gone(key)) {
      purge(backend, key);
      return FileRefresh::Purged;
    }
    // The scan skips a file it cannot read or that is not UTF-8: it leaves the
    // index as well, until it can be read again.
    purge_file_from_index(*backend.symbol_index, key, backend.config->ignore_files(), open_texts(backend));
    why = bytes.bytes ? fmt::format("{} is not UTF-8 text", key)
          : bytes.error == FileReadError::TooLarge
              ? too_large_note(key)
              : fmt::format("{} could not be read ({})", key, bytes.message);
  }
  log_at_level(backend, LogLevel::Warn, why + "; its index entries are removed");
  return FileRefresh::Purged;
}

FileRefresh refresh_file(Backend& backend, const std::string& key) {
  {
    const IndexWrite write(backend);
    if (index_open_text(backend, key)) return FileRefresh::Updated;
  }
  return refresh_file_from_disk(backend, key);
}

std::vector<std::string> apply_path_change(Backend& backend, const std::string& key) {
  std::vector<std::string> touched;
  if (is_folder(key)) {
    touched = files_on_disk_below(backend, key, backend.config->ignore_files());
  } else {
    touched.push_back(key);
    if (!file_is_gone(key)) {
      refresh_file(backend, key);
      return touched;
    }
  }
  // A folder, or a path that is gone and may have been one: what the index
  // holds below it is refreshed too, so files that went with it leave.
  for (std::string& file : indexed_files_below(*backend.symbol_index, key)) touched.push_back(std::move(file));
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
  for (const std::string& file : touched) refresh_file(backend, file);
  return touched;
}

void did_change_watched_files(Backend& backend, const std::vector<FileEvent>& events, std::stop_token stop,
                              const std::function<void()>& ordered) {
  PendingTask pending(backend);
  backend.revisions.changed_everything();
  // The start-up applies them after its scan, then validates every open document.
  if (backend.held_file_events.keep(events)) return;
  // The requests before the events read the index without them.
  const std::uint64_t readers = backend.index_readers.epoch();
  const MessageEpoch epoch(readers);
  write_changes_for_earlier_readers(backend, readers);
  std::vector<std::string> affected;
  bool everything = false;
  auto note = [&](std::string_view key) {
    if (everything) return;
    for (std::string_view folder : affected_folders_for_path(key)) {
      if (folder == "/") {
        everything = true;
        affected.clear();
        return;
      }
      affected.emplace_back(folder);
    }
  };
  for (const FileEvent& event : events) {
    AppliedEvent applied = apply_event(backend, event);
    // Any open document may use a name that came or went.
    if (applied.names_changed) {
      everything = true;
      affected.clear();
    }
    for (const std::string& file : applied.touched) note(file);
  }
  {
    const IndexWrite write(backend);
    refresh_derived_tables(backend);
    backend.completion_names.names_changed(backend.name_index.load());
  }
  // The index is as the events leave it: the next notification may start.
  if (ordered) ordered();

  for (const std::string& uri : backend.documents->uris()) {
    if (stop.stop_requested()) break;
    bool selected = everything;
    for (std::size_t i = 0; !selected && i < affected.size(); ++i) selected = uri.find(affected[i]) != std::string::npos;
    if (!selected || !parse_uri(uri)) continue;
    validate_document(backend, uri, stop);
  }
}

void apply_held_file_events(Backend& backend) {
  for (auto events = backend.held_file_events.take_or_release(); !events.empty();
       events = backend.held_file_events.take_or_release())
    for (const FileEvent& event : events) apply_event(backend, event);
}

}  // namespace qmk
