#pragma once

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "utils/line_index.h"

namespace qmk {

struct PathTextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return absl::Hash<std::string_view>{}(s); }
};

struct PathTextEq {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};

// Line indexes of the defining files read for one workspace-symbol query,
// keyed by the path text exactly as the index stores it.
using LineIndexCache = absl::flat_hash_map<std::string, LineIndex, PathTextHash, PathTextEq>;

// The file URI of a defining file's path: the path made absolute against the
// current folder and percent-encoded; failing that, "file://" and the
// absolute path with "/" separators when that parses as a URI. None when
// neither gives a URI.
std::optional<std::string> symbol_location_uri(std::string_view path);

// The line index of a file as it is on disk, without a leading byte-order
// mark (the index's columns count from after it). An unreadable, oversized
// or non-UTF-8 file gives the index of the empty text.
LineIndex read_line_index(std::string_view path);

// The cached index of `path`, read and stored on first use.
const LineIndex& cached_line_index(LineIndexCache& cache, std::string_view path);

}  // namespace qmk
