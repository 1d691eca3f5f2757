#pragma once

#include <string_view>
#include <vector>

#include "index/definition_lookup.h"
#include "index/document_maps.h"
#include "protocol/json.h"
#include "protocol/protocol_types.h"

namespace qmk {

class Backend;
struct SentState;

// textDocument/definition: null or an array of Location.
Json goto_definition(Backend& backend, std::string_view uri, Position position);
// The same on the documents' texts as a request's state holds them.
Json goto_definition(Backend& backend, const SentState& sent, std::string_view uri, Position position);

// One Location per definition, in order. An open file keeps the URI the
// editor sent for it; each range is converted with the text of its own file:
// the open document's when the file is open, else the file on disk (byte
// columns kept when it cannot be read). Built-in records (no file) and files
// whose path makes no URI are left out.
std::vector<Location> definitions_to_locations(const std::vector<DefinitionLocation>& found, const Backend& backend);
std::vector<Location> definitions_to_locations(const std::vector<DefinitionLocation>& found, const Backend& backend,
                                               const SentState& sent);

}  // namespace qmk
