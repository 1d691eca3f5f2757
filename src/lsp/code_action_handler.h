#pragma once

#include <vector>

#include "features/code_actions/code_action_types.h"
#include "protocol/json.h"

namespace qmk {

class Backend;
struct SentState;

// textDocument/codeAction: null, or the list of quick fixes for the
// diagnostics the client sent back and the whole-file fixes they call for.
Json code_action(Backend& backend, const Json& params);
// The same on the documents' texts as a request's state holds them.
Json code_action(Backend& backend, const SentState& sent, const Json& params);

// The protocol form of the actions of one document; null when there are none.
Json code_actions_json(std::string_view uri, std::vector<CodeActionValue> actions);

}  // namespace qmk
