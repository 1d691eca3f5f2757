#pragma once

#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/json.h"
#include "scanner/ignore_patterns.h"

namespace qmk {

class Backend;

// One event of workspace/didChangeWatchedFiles: 1 created, 2 changed, 3 deleted.
struct FileEvent {
  std::string uri;
  int type = 0;
};

// The events of the notification's parameters; malformed entries are left out.
std::vector<FileEvent> read_file_events(const Json& params);

// Watched-file events that arrive while the start-up scan runs: its stores
// would replace what they did, so they wait and are applied after them.
class HeldFileEvents {
 public:
  // Events are held from now on.
  void hold();
  // Holds `events` and gives true while holding; gives false otherwise.
  bool keep(const std::vector<FileEvent>& events);
  // The events held so far, in arrival order; when there are none, holding
  // ends (and nothing is given).
  std::vector<FileEvent> take_or_release();

 private:
  std::mutex mutex_;
  bool holding_ = false;            // guarded by mutex_
  std::vector<FileEvent> events_;  // guarded by mutex_
};

// How a file on disk was brought into the index.
enum class FileRefresh { Updated, Purged, Kept };

// Re-indexes the file from its text on disk; purges it (and drops it from
// the known files) only when it no longer exists. A file that exists but
// cannot be read leaves the index as it was. A file opened in the editor by
// the time of the write is indexed from its editor text instead.
FileRefresh refresh_file_from_disk(Backend& backend, const std::string& key);

// Brings one file into the index as a fresh scan would see it now: an open
// document from its editor text, else from the disk (refresh_file_from_disk).
FileRefresh refresh_file(Backend& backend, const std::string& key);

// The files a full scan with the `ignoreFiles` list `patterns` reads below a
// folder, as file keys in walk order.
std::vector<std::string> files_on_disk_below(Backend& backend, const std::string& folder,
                                             const IgnorePatterns& patterns);

// Applies one event at `key` (a file or a folder under the scan roots),
// whatever its type: the disk is trusted, so a deleted file that still exists
// is re-indexed and a created one that is gone is purged. A folder applies to
// every file below it, present on disk or indexed. Gives the keys it touched.
std::vector<std::string> apply_path_change(Backend& backend, const std::string& key);

// Applies the events in order, rebuilds the derived tables, calls `ordered`
// and re-validates the open documents in the folders they affect (each
// once), every open document when a file's names came or went. An event
// whose URI names no local file by an absolute path, or a path outside every
// scan root, changes nothing. While the start-up scan runs the events are
// held (`Backend::held_file_events`) instead.
void did_change_watched_files(Backend& backend, const std::vector<FileEvent>& events, std::stop_token stop = {},
                              const std::function<void()>& ordered = {});

// Applies the held events to the index, in arrival order, until none is left
// and holding ends; the start-up calls it after the scan's stores. Neither
// validates nor rebuilds the derived tables.
void apply_held_file_events(Backend& backend);

}  // namespace qmk
