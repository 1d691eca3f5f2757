#pragma once

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "features/symbols/symbol_locations.h"
#include "protocol/json.h"

namespace qmk {

class Backend;
class BlockingPool;

// The line indexes of `files`, read by a few tasks of `pool` at once; a file
// whose task failed, or not yet read when `stop` is requested, is missing
// from the answer.
LineIndexCache read_line_indexes(BlockingPool& pool, std::vector<std::string> files, std::stop_token stop = {});

// workspace/symbol: a flat array of SymbolInformation, never null. The index
// is only copied from; the defining files are read afterwards on the blocking
// pool, with no lock of the index or the store held. A cancelled query
// stops at the next shard or file and answers an empty array.
Json workspace_symbols(Backend& backend, std::string_view query, std::stop_token stop = {});

// The query of workspace/symbol params; a missing or non-text query is empty
// (which matches everything).
std::string workspace_symbol_query(const Json& params);

// textDocument/documentSymbol: the outline of the document's script parse as
// nested DocumentSymbol objects; null when the document is not open.
Json document_symbols(Backend& backend, std::string_view uri);

}  // namespace qmk
