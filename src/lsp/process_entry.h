#pragma once

#include <string>
#include <vector>

namespace qmk {

// True for server mode: no argument after the program name, or a first
// argument that begins with "--". Anything else is a file to check.
bool is_server_mode(const std::vector<std::string>& args);

// Builds the run time and runs the mode the arguments select. Returns the
// process exit status.
int run_async_main(const std::vector<std::string>& args);

}  // namespace qmk
