/*
 * Settles where a document lies among the scan roots and answers folder questions from the result.
 * Each entry point first reduces its input to a path with forward slashes, then hands it to one
 * shared builder that finds the root and cuts off the part below it. Folder tests split that
 * relative part again on every call and compare whole components, so "events_old" never counts as
 * "events".
 */
#include "index/document_identity.h"

#include <algorithm>

#include "index/scan_roots.h"
#include "utils/ascii_case.h"
#include "utils/paths.h"
#include "utils/uri.h"

namespace qmk {
namespace {

// Empty pieces are dropped, so "/common//ideas/" gives "common" and "ideas". The views point into
// `path` and are good only while its text lives.
std::vector<std::string_view> split_components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    const std::size_t slash = path.find('/', pos);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    if (end > pos) out.push_back(path.substr(pos, end - pos));
    if (slash == std::string_view::npos) break;
    pos = slash + 1;
  }
  return out;
}

bool same_component(std::string_view a, std::string_view b, bool ignore_case) {
  return ignore_case ? equals_ignore_ascii_case(a, b) : a == b;
}

// Whether `folder` occurs in `parts` at `at`; the last part (the file name) is never a folder.
bool folder_at(const std::vector<std::string_view>& parts, std::size_t at,
               const std::vector<std::string_view>& folder, bool ignore_case) {
  // With parts "common", "ideas", "x.txt" and a two-part folder, 0 + 2 is below 3 and may match,
  // while 1 + 2 would need the file name. The test also keeps parts[at + i] in range.
  if (at + folder.size() >= parts.size()) return false;
  for (std::size_t i = 0; i < folder.size(); ++i)
    if (!same_component(parts[at + i], folder[i], ignore_case)) return false;
  return true;
}

DocumentIdentity place(std::string uri, std::optional<std::string> file_key, std::string path,
                       std::span<const std::string> roots) {
  DocumentIdentity id;
  id.uri = std::move(uri);
  id.file_key = std::move(file_key);
  id.path = std::move(path);
  id.root_index = root_index_of_path(roots, id.path);
  std::string_view below = id.path;
  if (id.root_index) {
    std::string_view root = roots[*id.root_index];
    while (root.size() > 1 && (root.back() == '/' || root.back() == '\\')) root.remove_suffix(1);
    // The root may be longer than the path, and the minimum keeps the cut within it.
    below.remove_prefix(std::min(root.size(), below.size()));
    while (below.starts_with('/')) below.remove_prefix(1);
  }
  id.relative_path = below;
  return id;
}

}  // namespace

std::vector<std::string_view> DocumentIdentity::components() const { return split_components(relative_path); }

bool DocumentIdentity::in_folder(std::string_view folder, bool ignore_case) const {
  const std::vector<std::string_view> wanted = split_components(folder);
  if (wanted.empty()) return false;
  const std::vector<std::string_view> parts = components();
  // Under a root, "common/events/x.txt" is not in "events"; with no root it is, because every
  // start position is tried.
  if (root_index) return folder_at(parts, 0, wanted, ignore_case);
  for (std::size_t at = 0; at < parts.size(); ++at)
    if (folder_at(parts, at, wanted, ignore_case)) return true;
  return false;
}

DocumentIdentity identify_document(std::string_view uri, std::span<const std::string> roots) {
  return identify_document(uri, file_key_of_uri(uri), roots);
}

DocumentIdentity identify_document(std::string_view uri, std::optional<std::string> key,
                                   std::span<const std::string> roots) {
  std::string path;
  if (key) {
    path = *key;
  } else if (auto named = uri_to_path(uri).path) {
    path = to_forward_slashes(*named);
  } else if (auto parsed = parse_uri(uri)) {
    // Path text that cannot be percent-decoded is used as it was written.
    path = to_forward_slashes(percent_decode(parsed->path).value_or(parsed->path));
  } else {
    path = to_forward_slashes(uri);
  }
  return place(std::string(uri), std::move(key), std::move(path), roots);
}

DocumentIdentity identify_file(std::string_view path, std::span<const std::string> roots) {
  std::string key = to_forward_slashes(path);
  std::string uri = path_to_uri(path).value_or(key);
  return place(std::move(uri), key, key, roots);
}

}  // namespace qmk
