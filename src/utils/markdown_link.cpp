/*
 * Builds Markdown links to files, turning a path into a file URL and escaping the characters that
 * would end the link text early.
 */
#include "utils/markdown_link.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "utils/paths.h"
#include "utils/uri.h"

namespace qmk {

std::string file_link_url(std::string_view path) {
  std::error_code ec;
  const std::filesystem::path file(path);
  std::string target;
  // symlink_status looks at the link itself. If it fails, the path is not taken for a link, and
  // canonical below falls back to the path as given.
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec))) {
    target = link_keeping_file_key(path);  // named as the link, never as its target
  } else {
    const auto canonical = std::filesystem::canonical(file, ec);
    target = to_forward_slashes(ec ? std::string(path) : canonical.string());
  }
  if (std::optional<std::string> uri = path_to_uri(target)) return std::move(*uri);
  return "file://" + percent_encode_path(target);
}

std::string markdown_file_link(std::string_view path) {
  std::string out = "[";
  for (char c : path) {
    if (c == '\\' || c == '[' || c == ']') out += '\\';
    out += c;
  }
  out += "](";
  out += file_link_url(path);
  out += ')';
  return out;
}

}  // namespace qmk
