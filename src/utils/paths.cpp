/*
 * Brings paths into one "/"-separated form and tests whether one lies below another. full_path
 * works on the text and asks the system only for the current folder, whereas file_key_of_path
 * looks at the disk and follows links, with full_path as its fallback. link_keeping_file_key
 * resolves only the parent folder when the path is itself a link. The containment tests compare
 * text alone.
 */
#include "utils/paths.h"

#include <filesystem>
#include <system_error>

namespace qmk {

std::string to_forward_slashes(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

bool is_windows_drive_path(std::string_view path) {
  if (path.size() < 3) return false;
  const char d = path[0];
  const bool letter = (d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z');
  return letter && path[1] == ':' && (path[2] == '/' || path[2] == '\\');
}

bool is_absolute_path(std::string_view path) {
  if (path.empty()) return false;
  return path[0] == '/' || path.starts_with("\\\\") || is_windows_drive_path(path);
}

std::optional<std::string> full_path(std::string_view path) {
  const std::string text = to_forward_slashes(path);
  // Outside Windows, std::filesystem takes "C:/a" for a relative path and would join it to the
  // current folder, so these forms return early with only their separators changed.
  if (is_windows_drive_path(text) || text.starts_with("//")) return text;
  std::filesystem::path p(text);
  if (!p.is_absolute()) {
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    if (ec) return std::nullopt;
    p = cwd / p;
  }
  return p.lexically_normal().generic_string();
}

std::string file_key_of_path(std::string_view path) {
  std::error_code ec;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::path(std::string(path)), ec);
  if (ec) return full_path(path).value_or(to_forward_slashes(path));
  return to_forward_slashes(resolved.generic_string());
}

std::string link_keeping_file_key(std::string_view path) {
  const std::filesystem::path p{std::string(path)};
  std::error_code ec;
  // A failed status lookup counts as "not a link", so such a path gets its ordinary key.
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(p, ec)) || !p.has_parent_path())
    return file_key_of_path(path);
  std::string folder = file_key_of_path(p.parent_path().generic_string());
  // The root folder already ends in "/" and must not get a second one.
  if (!folder.ends_with('/')) folder += '/';
  return folder + p.filename().generic_string();
}

bool path_is_under(std::string_view root, std::string_view path) {
  std::string r = to_forward_slashes(root);
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  if (r.empty()) return false;
  return key_is_under(r, to_forward_slashes(path));
}

bool key_is_under(std::string_view root, std::string_view key) {
  if (root.empty() || !key.starts_with(root)) return false;
  if (key.size() == root.size()) return true;
  // The match has to end at a separator: root "/a/b" holds "/a/b/c" but not "/a/bc".
  return root.back() == '/' || key[root.size()] == '/';
}

}  // namespace qmk
