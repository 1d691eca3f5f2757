#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qmk {

// The parts of a URI (RFC 3986); components stay percent-encoded.
struct Uri {
  std::string scheme;
  std::optional<std::string> authority;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

// Parses text that is a URI with a scheme; none for anything else (a
// relative reference, a Windows path with backslashes, blanks, non-ASCII).
std::optional<Uri> parse_uri(std::string_view text);

// The file URI of a path: "file://" and the percent-encoded absolute path with
// "/" separators. A drive path keeps its drive ("C:\a b.txt" gives
// "file:///C%3A/a%20b.txt"), a "\\server\share" path gives "file://///server/share",
// a relative path is made absolute against the current folder. Every byte but
// ASCII letters, digits and "-._~/" is encoded. None when no URI can be made.
std::optional<std::string> path_to_uri(std::string_view path);

// The path of a file URI, or why there is none.
struct UriPath {
  std::optional<std::string> path;
  std::string error;
};

// Reverses path_to_uri: the percent-decoded path, a drive path without the
// slash before its (upper-cased) drive letter, "//server/..." for UNC forms.
// Anything but a file URI, and malformed percent escapes, give an error.
UriPath uri_to_path(std::string_view uri);

// The file key (see file_key_of_path) of the local file a URI names. None for
// anything but a file URI with an absolute path on this machine: a relative
// path ("file:a/b.txt"), a host ("file://server/a.txt"), a drive path and a
// malformed URI name no file here, so nothing is read for them.
std::optional<std::string> file_key_of_uri(std::string_view uri);

// Percent-encodes every byte except ASCII letters, digits and "-._~/".
std::string percent_encode_path(std::string_view text);

// Decodes "%XX" escapes; none on a malformed or truncated escape.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace qmk
