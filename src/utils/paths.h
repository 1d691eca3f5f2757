#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qmk {

// The path with every backslash turned into "/".
std::string to_forward_slashes(std::string_view path);

// A Windows drive path ("C:\..." or "C:/..."): a letter, a colon, a separator.
bool is_windows_drive_path(std::string_view path);

// Absolute on either platform: "/...", "\\server\..." or a drive path.
bool is_absolute_path(std::string_view path);

// The absolute form of a path with "/" separators: a relative path is joined to
// the current folder and "." and ".." segments are resolved lexically (links
// are not followed). None when the current folder cannot be read.
std::optional<std::string> full_path(std::string_view path);

// The file key of an absolute local path: links resolved as far as the path
// exists, "." and ".." resolved, "/" separators. The same key the walk gives a
// file it finds (its root made canonical), and the key of a file that is gone
// when its folders are left.
std::string file_key_of_path(std::string_view path);

// The key an answer names a file found on disk by: file_key_of_path, except
// that a path which is itself a link is named as the link (its folders
// resolved), never as its target.
std::string link_keeping_file_key(std::string_view path);

// Whether `path` is `root` itself or lies below it, compared on whole "/"
// components after turning backslashes into "/" (a trailing "/" of the root is
// ignored). Letter case counts.
bool path_is_under(std::string_view root, std::string_view path);

// The same test on texts that already use "/" only, taken as they are: an
// empty root holds nothing; a root ending in "/" holds what starts with it.
bool key_is_under(std::string_view root, std::string_view key);

}  // namespace qmk
