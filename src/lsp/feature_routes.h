#pragma once

#include <string_view>

#include "protocol/json.h"

namespace qmk {

class Backend;
class Router;
struct SentState;

// Routes the feature requests (definition, references, hover, completion,
// code actions, formatting, symbols, semantic tokens, colours) to their
// handlers on `backend`. Each counts itself in `pending_tasks` while it runs,
// and answers for the documents as the client had sent them with it.
void register_feature_routes(Router& router, Backend& backend);

// textDocument/formatting: one edit replacing the whole of a ".yml" or ".csv"
// document with its formatted text; null for other and unknown documents.
Json format_document(Backend& backend, std::string_view uri);
Json format_document(Backend& backend, const SentState& sent, std::string_view uri);

}  // namespace qmk
