#pragma once

#include <cstdio>
#include <string>

namespace qmk {

// Exit status of check mode when the file cannot be read as UTF-8 text.
inline constexpr int kCheckReadFailure = 2;

// Checks one script file with the scope rule alone and prints the findings,
// then the syntax findings, to `out`; a read failure goes to `err`. A file
// that validation reads as map data or a table is only named as not a script
// file. Once `out` cannot be written (its reader has gone), the rest is
// dropped. Returns the process exit status: 0 when the file was checked
// (findings or not, output written or not).
int run_cli_check(const std::string& path, std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace qmk
