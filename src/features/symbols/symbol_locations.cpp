/*
 * Turns the paths of defining files into URIs and reads the line indexes needed to convert
 * positions in them. Indexes can be kept for one query in a plain map, or across queries in a
 * locked store that compares a file's stamp before it reuses an entry.
 */
#include "features/symbols/symbol_locations.h"

#include <sys/stat.h>

#include <filesystem>

#include "utils/file_text.h"
#include "utils/paths.h"
#include "utils/uri.h"

namespace qmk {

std::optional<std::string> symbol_location_uri(std::string_view path) {
  if (auto uri = path_to_uri(path)) return uri;
  const std::optional<std::string> absolute = full_path(path);
  std::string fallback = "file://" + to_forward_slashes(absolute ? std::string_view(*absolute) : path);
  if (!parse_uri(fallback)) return std::nullopt;
  return fallback;
}

LineIndex read_line_index(std::string_view path) {
  const std::optional<std::string> text = read_disk_text(std::filesystem::path(path));
  return LineIndex(text ? std::string_view(*text) : std::string_view());
}

// The reference points at the index owned by the shared pointer, not into the map's slots, so
// later insertions leave it valid; erasing the entry may not.
const LineIndex& cached_line_index(LineIndexCache& cache, std::string_view path) {
  if (auto it = cache.find(path); it != cache.end()) return *it->second;
  return *cache.try_emplace(std::string(path), std::make_shared<const LineIndex>(read_line_index(path))).first->second;
}

std::optional<FileStamp> file_stamp(std::string_view path) {
  struct stat st {};
  if (::lstat(std::string(path).c_str(), &st) != 0) return std::nullopt;
  // Seconds and nanoseconds join into one number: 2 s and 5 ns give 2000000005.
  const auto ns = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
  return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                   static_cast<std::uint64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

std::shared_ptr<const LineIndex> LineIndexStore::get(std::string_view path) {
  // Taken before the read: the other order could pair old content with a newer stamp and keep
  // serving it.
  const std::optional<FileStamp> stamp = file_stamp(path);
  if (!stamp) return std::make_shared<const LineIndex>(read_line_index(path));
  {
    std::lock_guard lock(mutex_);
    if (const auto it = entries_.find(path); it != entries_.end() && it->second.stamp == *stamp) return it->second.lines;
  }
  // Read outside the lock; a file rewritten meanwhile has another stamp by
  // the next query, which then reads it again.
  auto lines = std::make_shared<const LineIndex>(read_line_index(path));
  const std::size_t bytes = lines->table_bytes() + path.size() + sizeof(Entry);
  std::lock_guard lock(mutex_);
  // Another thread may have stored this path while the lock was free; its bytes are taken off
  // first, so they are not counted twice.
  if (const auto it = entries_.find(path); it != entries_.end()) {
    bytes_ -= it->second.bytes;
    entries_.erase(it);
  }
  if (bytes_ + bytes > budget_) {
    entries_.clear();
    bytes_ = 0;
  }
  // An index larger than the whole budget is still returned, but not kept.
  if (bytes <= budget_) {
    entries_.try_emplace(std::string(path), Entry{*stamp, lines, bytes});
    bytes_ += bytes;
  }
  return lines;
}

std::size_t LineIndexStore::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::size_t LineIndexStore::bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

}  // namespace qmk
