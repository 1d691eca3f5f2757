#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/layered_value.h"
#include "utils/paths.h"
#include "utils/shared_str.h"

namespace qmk {

// The file key of a path: a new shared string of `to_forward_slashes(path)`.
SharedStr normalize_path_key(std::string_view path);

// A root as the list keeps it: absolute, canonical where the file system
// allows, "/" separators, no trailing "/" (except a bare root such as "/").
std::string canonical_root(std::string_view root);

// Replaces the process-wide scan-root list (layer order: game, dependency
// mods, workspace last) and the folders the workspace replaces (its
// descriptor's replace_path values, below their roots: no root but the last
// is read there). Every root is made canonical with canonical_root.
void set_scan_roots(std::vector<std::string> roots, std::vector<std::string> replace_paths = {});

// A copy of the replaced folders published with the roots.
std::vector<std::string> scan_replace_paths();

// A copy of the current scan-root list.
std::vector<std::string> scan_roots();

// Holds the scan-root mutex. Lock order: a map shard first, then this.
class ScanRootsLock {
 public:
  ScanRootsLock();
  const std::vector<std::string>& roots() const { return *roots_; }

 private:
  std::unique_lock<std::mutex> lock_;
  const std::vector<std::string>* roots_;
};

// Index of the root that `path` lies under: the longest root that is a
// prefix of the path's key at a "/" boundary; the first entry naming that
// root when the list holds it twice. None when no root contains the path.
std::optional<std::size_t> root_index_of_path(std::span<const std::string> roots, std::string_view path);

// Whether a stored file path (of a layer or an occurrence) denotes the file
// asked about. Keys compare whole; an empty stored path matches nothing; a
// relative stored path (one leading "./" dropped) matches the end of the
// asked path only at a "/" boundary.
bool is_same_file(std::string_view stored, std::string_view query);

namespace detail {
inline std::string_view layer_file_text(const SharedStr& file) { return file.view(); }
inline std::string_view layer_file_text(std::string_view file) { return file; }
}  // namespace detail

// The order in which the full scan reads one root's files for a kind map:
// `read_before(a, b)` tells whether the file at `a` (its path below the root)
// is read before the one at `b`. With `first_kept` the first file read keeps
// the name, so one root's layers stand in reverse reading order; otherwise a
// later file's layer goes after (the last layer is in force).
struct LayerOrder {
  bool (*read_before)(std::string_view, std::string_view) = nullptr;  // key order when null
  bool first_kept = false;
};

// The path of `file` below the root `root` ("/" separators).
std::string path_below_root(std::string_view root, std::string_view file);

// Whether a layer of `file` under the root `root` goes before one of
// `other` under the same root, as the full scan puts them.
bool layer_goes_before(const LayerOrder& order, std::string_view root, std::string_view file, std::string_view other);

// Position of a new layer of `file` among `value`'s layers, where the full
// scan would put it: after every layer under no root or under a lower root,
// and after the layers of its own root that come before it in `order`. A
// file under no root goes last.
template <class R>
std::size_t root_order_position(const LayeredValue<R>& value, std::string_view file,
                                std::span<const std::string> roots, const LayerOrder& order = {}) {
  const auto r = root_index_of_path(roots, file);
  if (!r) return value.len();
  std::size_t position = 0;
  for (const R& layer : value.layers()) {
    const std::string_view other = detail::layer_file_text(layer.file);
    const auto lr = root_index_of_path(roots, other);
    if (!lr || *lr < *r || (*lr == *r && layer_goes_before(order, roots[*r], other, file))) ++position;
  }
  return position;
}

// Places `layer` (a definition from `file`) into an existing value where a
// full scan would put it. The caller holds the write lock of the value's map
// shard.
template <class R>
void insert_layer_in_root_order(LayeredValue<R>& value, R layer, std::string_view file, const LayerOrder& order = {}) {
  std::size_t position;
  {
    ScanRootsLock lock;
    position = root_order_position(value, file, lock.roots(), order);
  }
  value.insert_layer(position, std::move(layer));
}

}  // namespace qmk
