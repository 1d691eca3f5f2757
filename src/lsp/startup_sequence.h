#pragma once

#include <stop_token>
#include <string>

#include "protocol/protocol_types.h"

namespace qmk {

class Backend;
class Config;
struct SymbolIndex;

// "Config: styling=on, workspace_scan=off, ..." as the start-up logs it.
std::string config_summary(const Config& config);

// The registration of the file watcher for workspace/didChangeWatchedFiles.
Registration watched_files_registration();

// Fills `known_files` anew with the file keys of the script and localisation
// files below `root`.
void record_known_files(SymbolIndex& index, const std::string& root, const Config& config);

// Re-indexes every open document from its stored text, so an edit newer
// than the disk is what the index holds.
void reindex_open_documents(Backend& backend);

// The whole start-up after the handshake: roots, full scan, derived tables,
// colour codes, known files, the open documents, the workspace scan when
// enabled, and the file-watcher registration. `stop` ends the waits early.
void on_initialized(Backend& backend, std::stop_token stop = {});

// Runs on_initialized on the blocking pool and returns at once, so request
// workers keep answering while the scan runs.
void start_initialized(Backend& backend);

}  // namespace qmk
