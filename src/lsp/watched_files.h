#pragma once

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/json.h"

namespace qmk {

class Backend;

// One event of workspace/didChangeWatchedFiles: 1 created, 2 changed, 3 deleted.
struct FileEvent {
  std::string uri;
  int type = 0;
};

// The events of the notification's parameters; malformed entries are left out.
std::vector<FileEvent> read_file_events(const Json& params);

// How a file on disk was brought into the index.
enum class FileRefresh { Updated, Purged, Kept };

// Re-indexes the file from its text on disk; purges it (and drops it from
// the known files) only when it no longer exists. A file that exists but
// cannot be read leaves the index as it was.
FileRefresh refresh_file_from_disk(Backend& backend, const std::string& key);

// Brings one file into the index as a fresh scan would see it now: an open
// document from its editor text, else from the disk (refresh_file_from_disk).
FileRefresh refresh_file(Backend& backend, const std::string& key);

// Applies one event at `key` (a file or a folder under the scan roots),
// whatever its type: the disk is trusted, so a deleted file that still exists
// is re-indexed and a created one that is gone is purged. A folder applies to
// every file below it, present on disk or indexed. Gives the keys it touched.
std::vector<std::string> apply_path_change(Backend& backend, const std::string& key);

// Applies the events in order, re-validates the open documents in the folders
// they affect (each once) and rebuilds the derived tables. An event whose URI
// names no local file by an absolute path, or a path outside every scan
// root, changes nothing.
void did_change_watched_files(Backend& backend, const std::vector<FileEvent>& events, std::stop_token stop = {});

}  // namespace qmk
