#pragma once

#include <optional>
#include <string_view>

#include "features/hover/hover_request.h"
#include "protocol/json.h"
#include "protocol/protocol_types.h"

namespace qmk {

class Backend;
struct SentState;

// The hover of an open document at a position; none when the document is not
// open or nothing is to be shown. Holds no lock of the document store while
// it renders: the text and the parse are shared snapshots.
std::optional<HoverAnswer> compute_hover(Backend& backend, std::string_view uri, Position position);
// The same on the documents' texts as a request's state holds them.
std::optional<HoverAnswer> compute_hover(Backend& backend, const SentState& sent, std::string_view uri,
                                         Position position);

// textDocument/hover: null, or {"contents": {"kind": "markdown", "value"}, "range"?}.
Json hover(Backend& backend, std::string_view uri, Position position);
Json hover(Backend& backend, const SentState& sent, std::string_view uri, Position position);

// The protocol form of an answer.
Json hover_json(const std::optional<HoverAnswer>& answer);

}  // namespace qmk
