#pragma once

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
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
using LineIndexCache = absl::flat_hash_map<std::string, std::shared_ptr<const LineIndex>, PathTextHash, PathTextEq>;

// The file URI of a defining file's path: the path made absolute against the
// current folder and percent-encoded; failing that, "file://" and the
// absolute path with "/" separators when that parses as a URI. None when
// neither gives a URI.
std::optional<std::string> symbol_location_uri(std::string_view path);

// The line index of a file as it is on disk, read by read_disk_text (the
// columns count from after a byte-order mark). A link, an unreadable,
// oversized or non-UTF-8 file gives the index of the empty text.
LineIndex read_line_index(std::string_view path);

// The cached index of `path`, read and stored on first use.
const LineIndex& cached_line_index(LineIndexCache& cache, std::string_view path);

// What the file system tells of a file's content without reading it: a
// rewritten file gets another stamp.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the file a path names (a link's own, never its target's);
// none when it cannot be had.
std::optional<FileStamp> file_stamp(std::string_view path);

// Line indexes of files on disk kept from one query to the next. Each is
// stored with the stamp of its file when it was read and read again once the
// stamp differs, so an index always belongs to the file as it is now. A file
// without a stamp (missing, unreadable) is not kept. When the kept indexes
// grow past `budget_bytes`, all are dropped. Safe to use from many threads.
class LineIndexStore {
 public:
  explicit LineIndexStore(std::size_t budget_bytes = std::size_t{64} << 20) : budget_(budget_bytes) {}
  LineIndexStore(const LineIndexStore&) = delete;
  LineIndexStore& operator=(const LineIndexStore&) = delete;

  // The index of the file as it is on disk, as read_line_index gives it.
  std::shared_ptr<const LineIndex> get(std::string_view path);

  // Indexes kept, and their size in bytes.
  std::size_t size() const;
  std::size_t bytes() const;

 private:
  struct Entry {
    FileStamp stamp;
    std::shared_ptr<const LineIndex> lines;
    std::size_t bytes = 0;
  };
  const std::size_t budget_;
  mutable std::mutex mutex_;
  absl::flat_hash_map<std::string, Entry, PathTextHash, PathTextEq> entries_;
  std::size_t bytes_ = 0;
};

}  // namespace qmk
