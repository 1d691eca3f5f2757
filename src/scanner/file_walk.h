#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

#include "scanner/ignore_patterns.h"

namespace qmk {

// Visits the files below `root` depth first: a folder's files before its
// sub-folders, the sub-folder found last visited first. Folder links are
// followed; a folder already entered (same device and inode) is not entered
// again, so a link cycle ends. Ignored paths are not entered, unlistable
// folders are passed over, and ".git" folders are skipped when `skip_git` is
// set. Stops early once `stop` is requested.
void walk_files(const std::filesystem::path& root, const IgnorePatterns& patterns, bool skip_git,
                const std::function<void(const std::filesystem::path&)>& visit, std::stop_token stop = {});

// The extension of a file name, after its last dot; empty when it has none
// or the only dot leads the name.
std::string_view file_extension(std::string_view name);

// Whether a file name's extension is `extension` (given in small letters) in
// any letter case: the one extension rule of every walk and file selection.
bool extension_is(std::string_view name, std::string_view extension);

// The files of `walk_files` whose extension, lower-cased, is one of
// `extensions` (lower case, without the dot). The one collection of files
// for known files, references and the localisation loader.
std::vector<std::filesystem::path> collect_files(const std::filesystem::path& root,
                                                 std::span<const std::string_view> extensions,
                                                 const IgnorePatterns& patterns, bool skip_git,
                                                 std::stop_token stop = {});

}  // namespace qmk
