#pragma once

#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "features/symbols/symbol_locations.h"
#include "lsp/jsonrpc.h"
#include "protocol/json.h"

namespace qmk {

class Backend;
struct SentState;
class BlockingPool;

// The line indexes of `files` as they are on disk, taken from `store` by a
// few tasks of `pool` at once; a file whose task failed, or not yet taken
// when `stop` is requested, is missing from the answer.
LineIndexCache read_line_indexes(BlockingPool& pool, LineIndexStore& store, std::vector<std::string> files,
                                 std::stop_token stop = {});

// Runs each walk once on the calling thread and a few tasks of `pool`, and
// returns when all have run.
void run_walks(BlockingPool& pool, std::span<const std::function<void()>> walks);

// The line indexes of the defining files of a query: an open document's
// from the editor's text (which the index holds), any other file's as it is
// on disk, through the server's store.
LineIndexCache symbol_line_indexes(Backend& backend, std::vector<std::string> files, std::stop_token stop = {});
// The same with the open documents' texts as a request's state holds them.
LineIndexCache symbol_line_indexes(Backend& backend, const SentState& sent, std::vector<std::string> files,
                                   std::stop_token stop = {});

// Reads into the server's store the line index of every file that defines a
// workspace symbol, so that the first queries read none; ends early once
// `stop` is requested.
void keep_symbol_line_indexes(Backend& backend, std::stop_token stop = {});

// workspace/symbol: a flat array of SymbolInformation, never null, written as
// JSON text. The index is only copied from; the defining files are read
// afterwards on the blocking pool, with no lock of the index or the store
// held. A cancelled query stops at the next shard or file and answers an
// empty array.
HandlerResult workspace_symbols(Backend& backend, std::string_view query, std::stop_token stop = {});
HandlerResult workspace_symbols(Backend& backend, const SentState& sent, std::string_view query,
                                std::stop_token stop = {});

// The query of workspace/symbol params; a missing or non-text query is empty
// (which matches everything).
std::string workspace_symbol_query(const Json& params);

// textDocument/documentSymbol: the outline of the document's script parse as
// nested DocumentSymbol objects; null when the document is not open.
Json document_symbols(Backend& backend, std::string_view uri);
Json document_symbols(Backend& backend, const SentState& sent, std::string_view uri);

}  // namespace qmk
