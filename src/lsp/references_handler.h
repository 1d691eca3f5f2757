#pragma once

#include <filesystem>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/json.h"
#include "protocol/protocol_types.h"

namespace qmk {

class Backend;
struct SentState;

// textDocument/references of an open document. A name a rename takes (the
// rename's target at the position): the places its rename edits in the
// workspace, and the sites outside it that keep it from renaming. Any other
// word: every whole-word occurrence (of a state's number, where a state is
// named) in the script, localisation and interface files of the workspace
// folder named in the handshake and of the game folder. Null when there is
// none. Only regular files up to the size limit are read. The search runs on
// the blocking pool and ends early, answering null, once `stop` is requested.
Json references(Backend& backend, std::string_view uri, Position position, std::stop_token stop);
// The same on the documents' texts as a request's state holds them.
Json references(Backend& backend, const SentState& sent, std::string_view uri, Position position,
                std::stop_token stop);

// Ranges (UTF-16 columns) of the whole-word occurrences of `word` in `text`,
// line by line, left to right, never overlapping, comments left out. A
// variable's sites are `variable_sites`, not these.
std::vector<Range> find_word_occurrences(std::string_view text, std::string_view word);

}  // namespace qmk
