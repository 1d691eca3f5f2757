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

// textDocument/references: every whole-word occurrence of the name under the
// cursor (of a variable, also its scoped forms) in the script, localisation and interface files of the workspace
// folder named in the handshake and of the game folder; null when there is
// none. Only regular files up to the size limit are read. The search runs on
// the blocking pool and ends early, answering null, once `stop` is requested.
Json references(Backend& backend, std::string_view uri, Position position, std::stop_token stop);

// Ranges (UTF-16 columns) of the whole-word occurrences of `word` in `text`,
// line by line, left to right, never overlapping. For a variable, the
// variable's part of a scoped or typed form counts too: "x" of "ROOT.x",
// "GER.x", "global.x", "var:x", "x@GER", "x^0", "x?1" (a dotted prefix only
// when it names a scope); in a localisation text only the values its texts
// show count: "[?x]", "[?x|...]", "[?ROOT.x|...]".
std::vector<Range> find_word_occurrences(std::string_view text, std::string_view word, bool variable = false,
                                         bool localisation = false);

}  // namespace qmk
