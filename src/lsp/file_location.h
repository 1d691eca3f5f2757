#pragma once

#include <string>

namespace qmk {

class Backend;

// A file as an answer names it to the user: its path below its scan root and
// where that root lies: "events/a.txt of the workspace", "… of the game",
// "… of the dependency \"Name\"" (its descriptor's name, else its folder).
std::string file_with_location(const Backend& backend, const std::string& file);

}  // namespace qmk
