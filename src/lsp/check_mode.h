#pragma once

#include <cstdio>
#include <string>

namespace qmk {

// Exit status of check mode when the file cannot be read as UTF-8 text.
inline constexpr int kCheckReadFailure = 2;

// Checks one script file with the scope rule alone and prints the findings,
// then the syntax findings, to `out`; a read failure goes to `err`. Returns
// the process exit status: 0 when the file was checked (findings or not).
int run_cli_check(const std::string& path, std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace qmk
