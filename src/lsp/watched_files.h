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

// The file key of a path on disk: absolute, links resolved as far as the
// path exists, "/" separators. Also works for a file that is gone.
std::string disk_file_key(std::string_view path);

// How a file on disk was brought into the index.
enum class FileRefresh { Updated, Purged, Kept };

// Re-indexes the file from its text on disk; purges it (and drops it from
// the known files) only when it no longer exists. A file that exists but
// cannot be read leaves the index as it was.
FileRefresh refresh_file_from_disk(Backend& backend, const std::string& key);

// Applies the events in order, re-validates the open documents in the folders
// they affect (each once) and rebuilds the derived tables.
void did_change_watched_files(Backend& backend, const std::vector<FileEvent>& events, std::stop_token stop = {});

}  // namespace qmk
