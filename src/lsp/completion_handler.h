#pragma once

#include <string_view>

#include "lsp/jsonrpc.h"
#include "utils/text_position.h"

namespace qmk {

class Backend;
struct SentState;

// textDocument/completion: null, or the array of completion items at the
// position, written as JSON text.
HandlerResult completion(Backend& backend, std::string_view uri, Position position);
// The same on the documents' texts as a request's state holds them.
HandlerResult completion(Backend& backend, const SentState& sent, std::string_view uri, Position position);

}  // namespace qmk
