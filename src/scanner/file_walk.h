#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

#include "scanner/ignore_patterns.h"
#include "utils/file_extension.h"

namespace qmk {

// Whether the walk enters a folder below the root (given its full path).
using FolderTest = std::function<bool(const std::filesystem::path& folder)>;
using FileVisit = std::function<void(const std::filesystem::path& file)>;

// The one folder walk. Visits the regular files below `root` depth first: a
// folder's files before its sub-folders, the sub-folder found last visited
// first. Only real folders are entered and only regular files visited: a
// link is never followed (a target below the root is reached by its real
// path, any other target lies above or outside the walk), and FIFOs, devices
// and sockets are passed over. A folder already entered (same device and
// inode, as through a bind mount) and the folders above the root are not
// entered. Folders `enter` refuses are not listed; unlistable folders are
// passed over. Stops early once `stop` is requested. `passed_link`, when
// given, hears every link the walk passes over (to a folder or a file).
// `unlisted`, when given, hears each folder it would enter but cannot list
// whole or enter (no permission to read or search it, an error while
// listing), once, and the walk then passes over it; a folder gone since it
// was found is no such folder.
void walk_tree(const std::filesystem::path& root, const FolderTest& enter, const FileVisit& visit,
               std::stop_token stop = {}, const FileVisit& passed_link = {}, const FileVisit& unlisted = {});

// walk_tree, leaving out ignored paths (the root included) and, when
// `skip_git` is set, ".git" folders.
void walk_files(const std::filesystem::path& root, const IgnorePatterns& patterns, bool skip_git,
                const FileVisit& visit, std::stop_token stop = {}, const FileVisit& unlisted = {});

// `root` joined with `relative` ("/" separators) when every folder on the way
// is a real folder, not a link: where a walk of a folder inside a root starts,
// so that it stays inside the root. None otherwise (a link, a missing folder).
std::optional<std::filesystem::path> real_folder_below(const std::filesystem::path& root, std::string_view relative);

// The files of `walk_files` whose extension, lower-cased, is one of
// `extensions` (lower case, without the dot). The one collection of files
// for known files, references and the localisation loader.
std::vector<std::filesystem::path> collect_files(const std::filesystem::path& root,
                                                 std::span<const std::string_view> extensions,
                                                 const IgnorePatterns& patterns, bool skip_git,
                                                 std::stop_token stop = {}, const FileVisit& unlisted = {});

}  // namespace qmk
