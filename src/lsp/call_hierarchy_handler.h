#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/json.h"

namespace qmk {

class Backend;
struct SentState;

// textDocument/prepareCallHierarchy: null, or a list of the one event,
// scripted trigger or scripted effect whose definition holds the position.
Json prepare_call_hierarchy(Backend& backend, const Json& params);

// callHierarchy/incomingCalls: one entry per definition of an open script
// document that calls `item.name`; never null.
Json incoming_calls(Backend& backend, const Json& params);

// callHierarchy/outgoingCalls: the events, scripted triggers and scripted
// effects that the definition `item.name` calls in the open document
// `item.uri`; never null.
Json outgoing_calls(Backend& backend, const Json& params);

// The URI of a defining file: its canonical path as a file URI; else
// "file://" and the absolute path, when that is a URI.
std::optional<std::string> call_hierarchy_uri(std::string_view path);

// The same three on the documents' texts as a request's state holds them.
Json prepare_call_hierarchy(Backend& backend, const SentState& sent, const Json& params);
Json incoming_calls(Backend& backend, const SentState& sent, const Json& params);
Json outgoing_calls(Backend& backend, const SentState& sent, const Json& params);

}  // namespace qmk
