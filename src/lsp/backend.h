#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "data/known_keys.h"
#include "features/symbols/symbol_locations.h"
#include "index/derived_tables.h"
#include "index/index_kind.h"
#include "index/sharded_map.h"
#include "index/snapshot_cell.h"
#include "index/symbol_index.h"
#include "lsp/client.h"
#include "lsp/config.h"
#include "index/document_maps.h"
#include "lsp/document_publication.h"
#include "lsp/document_revisions.h"
#include "lsp/document_timings.h"
#include "lsp/index_pending.h"
#include "lsp/completion_names.h"
#include "lsp/index_readers.h"
#include "lsp/parses_in_flight.h"
#include "lsp/run_time.h"
#include "lsp/scan_pool.h"
#include "lsp/unindexed_changes.h"
#include "lsp/watched_files.h"
#include "lsp/workspace_scan_state.h"
#include "utils/memory_probe.h"

namespace qmk {

// The server object every handler receives. Built once in server mode.
class Backend {
 public:
  Backend(Client client, std::shared_ptr<RunTime> run_time, unsigned scan_threads);
  // Cancels the edit pauses still waiting and waits for the deferred work that refers to it.
  ~Backend();
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  Client client;
  std::shared_ptr<RunTime> run_time;

  // Document store, keyed by the URI text as the client sent it. The first
  // three maps are shared with validation snapshots.
  std::shared_ptr<DocumentMap> documents;
  std::shared_ptr<ParsedScriptMap> parsed_scripts;
  std::shared_ptr<ParsedLocMap> parsed_loc_files;
  // Script parses under way, shared by whoever asks for the same text.
  ParsesInFlight parses_in_flight;
  PendingValidationMap pending_validations;
  // The file key of each open document, made when it opens.
  OpenFileKeys open_files;
  // The documents' versions, and what each notification changed.
  DocumentRevisions revisions;

  // Delays of document handling, and the order of publications: every
  // validation takes the next sequence number with the text it checks.
  DocumentTimings timings;
  std::atomic<std::uint64_t> validation_sequence{0};
  DiagnosticsGate diagnostics_gate;

  // Work that runs after its handler has returned (a change once its pause
  // is over) holds `deferred`; `lifetime` ends its waits when Backend goes.
  DeferredWork deferred;
  std::stop_source lifetime;

  std::shared_ptr<SymbolIndex> symbol_index;
  // Held while a document or watched-file handler writes one file's entries.
  // Each writer takes the file's state (open, its newest text, closed) under
  // it, so the last writer writes what the messages so far ask for, whatever
  // order the handlers reach their writes in.
  std::mutex index_writes;
  // The requests reading the index: a message's writes are commits the
  // ones that came before the message do not see (IndexWrite).
  IndexReaders index_readers;
  // What the index took last from the editor for each open file; used under
  // `index_writes`.
  IndexedEditorTexts indexed_editor_texts;
  // Changes whose edit pause still runs: a rename writes them to the index
  // before it reads it.
  UnindexedChanges unindexed_changes;
  std::shared_ptr<Config> config;
  std::unique_ptr<ScanPool> scan_pool;
  std::shared_ptr<const KnownKeys> static_known_keys;

  std::mutex system_probe_mutex;
  MemoryProbe system_probe;  // guarded by system_probe_mutex

  SnapshotCell<std::vector<std::string>> scan_roots;
  std::atomic<std::uint64_t> pending_tasks{0};
  SnapshotCell<KnownKeys> known_keys;
  SnapshotCell<KindTable> kind_table;
  SnapshotCell<SymbolCompletionList> name_index;
  // The completion items of the indexed names, as each request reads the index.
  CompletionNames completion_names;
  // Line indexes of defining files kept for workspace-symbol queries.
  LineIndexStore symbol_lines;

  WorkspaceScanState workspace_scan;
  // Watched-file events that came while the start-up scan ran.
  HeldFileEvents held_file_events;
  // Set by the first `initialized`; a repeated one starts nothing.
  std::atomic<bool> startup_begun{false};
  // From the handshake until the start-up has stored its scan: no finding
  // is published meanwhile, as the index is not filled yet, and a rename
  // waits.
  IndexPending index_pending;
};

// Counts one handler in `pending_tasks` for as long as it lives.
class PendingTask {
 public:
  explicit PendingTask(Backend& backend) : counter_(backend.pending_tasks) { counter_.fetch_add(1); }
  ~PendingTask() { counter_.fetch_sub(1); }
  PendingTask(const PendingTask&) = delete;
  PendingTask& operator=(const PendingTask&) = delete;

 private:
  std::atomic<std::uint64_t>& counter_;
};

}  // namespace qmk
