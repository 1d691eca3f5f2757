#pragma once

#include <string_view>
#include <vector>

#include "scanner/ignore_patterns.h"
#include "scanner/scan_kinds.h"

namespace qmk {

// What the full scan makes of one file, judged from its place below its scan
// root (scan_kinds_of_key): the kinds it reads the file for, and whether it
// reads the file at all. It does not when an ignore pattern or a built-in
// name leaves the root, a folder on the way or the file out, or when a link
// stands on the way or in the file's place (no walk follows one). A file or
// folder that is not on disk does not count against it: an open document may
// not be saved yet. A file under no scan root (an open document elsewhere)
// takes the kinds of scan_kinds_for_path and counts as read.
struct FileScanKinds {
  std::vector<ScanKind> kinds;
  bool read = false;
};

FileScanKinds file_scan_kinds(std::string_view path, const IgnorePatterns& patterns);

// The kinds a file may have fed, whatever the patterns and links say now:
// those of its place, as file_scan_kinds gives them.
std::vector<ScanKind> placed_scan_kinds(std::string_view path);

// Whether a walk from the file's scan root finds a regular file at `path`:
// every folder on the way a real folder, the file itself no link. A path
// under no root is tested on its own, links followed only above it.
bool walk_finds_file(std::string_view path);

// The same for a folder the walk enters: every step a real folder.
bool walk_finds_folder(std::string_view path);

// Whether a fresh scan takes the file at `path` now, whatever its content:
// the walk finds it and file_scan_kinds reads it.
bool scan_reads_file(std::string_view path, const IgnorePatterns& patterns);

}  // namespace qmk
