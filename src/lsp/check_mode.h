#pragma once

#include <cstdio>
#include <string>

namespace qmk {

// Exit status of check mode when the file cannot be read as UTF-8 text.
inline constexpr int kCheckReadFailure = 2;
// Exit status of check mode when its output cannot be written (other than to
// a reader that closed the pipe).
inline constexpr int kCheckWriteFailure = 1;

// Checks one script file with the scope rule alone and prints the findings,
// then the syntax findings, to `out`; a read or write failure goes to `err`.
// The file is judged by its absolute, link-resolved path below its mod folder
// (the nearest folder above it holding descriptor.mod), whose map settings it
// takes; the path printed is `path` as given. A file that the server reads as
// map data, a table or prose, a ".yml" file outside localisation, or a file it
// ignores, is only named as not a script file. Once `out` cannot be written,
// the rest is dropped. Returns the process exit status: 0 when the file was
// checked (findings or not), or its output went to a reader that closed the
// pipe.
int run_cli_check(const std::string& path, std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace qmk
