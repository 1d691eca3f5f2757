/*
 * Decides whether a document lies in a given folder by comparing whole path components, not raw
 * text. The URI becomes a path with forward slashes, is cut below its scan root when it has one,
 * and is split into views that are matched against the folder, split the same way. The split
 * document is kept per thread, so repeated questions with the same URI and roots skip that work.
 */
#include "rules/rule_paths.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "utils/ascii_case.h"
#include "index/scan_roots.h"
#include "utils/paths.h"
#include "utils/uri.h"

namespace qmk {
namespace {

// Empty segments are dropped, so "/common//ideas/" gives {common, ideas}. The views point into the
// text behind `path`, which must outlive them.
std::vector<std::string_view> components(std::string_view path) {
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
  // With >=, at least one part must follow the folder: {events, a.txt} passes for "events" at 0 (1
  // < 2), {events} alone does not (1 >= 1).
  if (at + folder.size() >= parts.size()) return false;
  for (std::size_t i = 0; i < folder.size(); ++i)
    if (!same_component(parts[at + i], folder[i], ignore_case)) return false;
  return true;
}

std::string document_path(std::string_view uri) {
  if (auto path = uri_to_path(uri).path) return to_forward_slashes(*path);
  if (auto parsed = parse_uri(uri)) return to_forward_slashes(percent_decode(parsed->path).value_or(parsed->path));
  return to_forward_slashes(uri);
}

// Where a document lies, kept for the last document asked about on this
// thread: its rules ask several times per validation.
struct DocumentPlace {
  std::string uri;
  std::vector<std::string> roots;
  // `parts` holds views into this string, so changing it means splitting it again.
  std::string path;
  bool under_root = false;
  std::vector<std::string_view> parts;  // below the root when under one, else of the whole path
};

// The reference is to the thread's single entry; a later call with another URI or other roots
// overwrites it.
const DocumentPlace& place_of(std::string_view uri, std::span<const std::string> roots) {
  thread_local DocumentPlace place;
  thread_local bool filled = false;
  if (filled && place.uri == uri && std::equal(roots.begin(), roots.end(), place.roots.begin(), place.roots.end()))
    return place;
  place.uri.assign(uri);
  place.roots.assign(roots.begin(), roots.end());
  place.path = document_path(uri);
  std::string_view below = place.path;
  const std::optional<std::size_t> root = root_index_of_path(roots, place.path);
  place.under_root = root.has_value();
  // The slash left in front, as in "/events/a.txt", does no harm because components() drops the
  // empty segment.
  if (root) below = below.substr(std::min(roots[*root].size(), below.size()));
  place.parts = components(below);
  filled = true;
  return place;
}

}  // namespace

bool document_in_folder(std::string_view uri, std::span<const std::string> roots, std::string_view folder,
                        bool ignore_case) {
  const std::vector<std::string_view> wanted = components(folder);
  // A folder without components, such as "" or "/", would otherwise match at once, as folder_at()
  // would have nothing to compare.
  if (wanted.empty()) return false;
  const DocumentPlace& place = place_of(uri, roots);
  if (place.under_root) return folder_at(place.parts, 0, wanted, ignore_case);
  for (std::size_t at = 0; at < place.parts.size(); ++at)
    if (folder_at(place.parts, at, wanted, ignore_case)) return true;
  return false;
}

}  // namespace qmk
