/*
 * Builds the shared state of the server and takes it down in an order that lets deferred work end
 * while the members it uses still exist.
 */
#include "lsp/backend.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace qmk {

namespace {

// Never returns null: a pool that cannot be built ends the process with a message on stderr.
std::unique_ptr<ScanPool> build_scan_pool(unsigned threads) {
  try {
    return std::make_unique<ScanPool>(threads);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Failed building the scan pool: %s\n", e.what());
    std::abort();
  }
}

}  // namespace

Backend::Backend(Client client_handle, std::shared_ptr<RunTime> rt, unsigned scan_threads)
    : client(std::move(client_handle)),
      run_time(std::move(rt)),
      static_known_keys(std::make_shared<const KnownKeys>(build_known_keys())) {
  scan_pool = build_scan_pool(scan_threads);
  documents = std::make_shared<DocumentMap>();
  parsed_scripts = std::make_shared<ParsedScriptMap>();
  parsed_loc_files = std::make_shared<ParsedLocMap>();
  symbol_index = std::make_shared<SymbolIndex>();
  config = std::make_shared<Config>();
  // A separate copy, so known_keys has a value to read from the start and can be replaced while
  // static_known_keys stays as built.
  known_keys.store(std::make_shared<const KnownKeys>(*static_known_keys));
}

Backend::~Backend() {
  // Stops are requested before the wait, as work still in its pause would otherwise hold up
  // wait_idle.
  lifetime.request_stop();
  for (std::size_t shard = 0; shard < pending_validations.shard_count(); ++shard)
    for (const auto& [uri, token] : pending_validations.copy_shard(shard)) token->request_stop();
  deferred.wait_idle();
}

}  // namespace qmk
