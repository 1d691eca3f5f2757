#include "lsp/watched_files.h"

#include <filesystem>
#include <utility>

#include <fmt/format.h>

#include "index/derived_tables.h"
#include "index/scan_roots.h"
#include "lsp/backend.h"
#include "lsp/client_log.h"
#include "lsp/run_time.h"
#include "lsp/validation_scheduler.h"
#include "scanner/affected_folders.h"
#include "scanner/incremental_update.h"
#include "utils/file_text.h"
#include "utils/paths.h"
#include "utils/uri.h"

namespace qmk {

namespace {

namespace fs = std::filesystem;

constexpr int kCreated = 1;
constexpr int kChanged = 2;
constexpr int kDeleted = 3;

bool file_is_gone(const std::string& key) {
  std::error_code ec;
  const auto status = fs::symlink_status(fs::path(key), ec);
  if (ec) return status.type() == fs::file_type::not_found;
  if (status.type() == fs::file_type::not_found) return true;
  // A dangling link counts as gone too.
  return status.type() == fs::file_type::symlink && !fs::exists(fs::path(key), ec) && !ec;
}

void purge(Backend& backend, const std::string& key) {
  purge_file_from_index(*backend.symbol_index, key);
  backend.symbol_index->known_files.erase(key);
}

}  // namespace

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

std::string disk_file_key(std::string_view path) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(fs::path(std::string(path)), ec);
  if (ec) return full_path(path).value_or(to_forward_slashes(path));
  return to_forward_slashes(resolved.string());
}

FileRefresh refresh_file_from_disk(Backend& backend, const std::string& key) {
  auto read = backend.run_time->blocking.spawn([key] { return read_utf8_file(fs::path(key)); }).join();
  if (read.status == TaskStatus::Finished && read.value && *read.value) {
    update_index_from_text(*backend.symbol_index, key, **read.value);
    backend.symbol_index->known_files.insert(normalize_path_key(key));
    return FileRefresh::Updated;
  }
  if (file_is_gone(key)) {
    purge(backend, key);
    return FileRefresh::Purged;
  }
  log_at_level(backend, LogLevel::Warn,
               fmt::format("{} could not be read as UTF-8 text; its index entries are kept", key));
  return FileRefresh::Kept;
}

void did_change_watched_files(Backend& backend, const std::vector<FileEvent>& events, std::stop_token stop) {
  PendingTask pending(backend);
  std::vector<std::string> affected;
  bool everything = false;
  for (const FileEvent& event : events) {
    const auto path = uri_to_path(event.uri).path;
    if (!path) continue;
    const std::string key = disk_file_key(*path);
    if (!everything) {
      const AffectedFolders folders = affected_folders_for_path(key);
      for (std::string_view folder : folders) {
        if (folder == "/") {
          everything = true;
          affected.clear();
          break;
        }
        affected.emplace_back(folder);
      }
    }
    if (event.type == kCreated || event.type == kChanged) refresh_file_from_disk(backend, key);
    else if (event.type == kDeleted) purge(backend, key);
  }

  for (const std::string& uri : backend.documents->uris()) {
    if (stop.stop_requested()) break;
    bool selected = everything;
    for (std::size_t i = 0; !selected && i < affected.size(); ++i) selected = uri.find(affected[i]) != std::string::npos;
    if (!selected || !parse_uri(uri)) continue;
    validate_document(backend, uri, stop);
  }
  refresh_derived_tables(backend);
}

}  // namespace qmk
