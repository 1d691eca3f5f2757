#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "index/derived_tables.h"
#include "index/snapshot_cell.h"

namespace qmk {

// The completion items of the indexed names, as the calling thread's view of
// the index has them. A commit that makes names come or go gives the names a
// new version (kept for the views that read an older one); a list is built
// from the index for each version asked for, and the lists of the last few
// versions are kept.
class CompletionNames {
 public:
  std::shared_ptr<const SymbolCompletionList> get(const SymbolIndex& index);
  // Called in a commit whose writes made names come or go.
  void names_changed();
  // The same, with the list of the new names, already built.
  void names_changed(std::shared_ptr<const SymbolCompletionList> list);

 private:
  std::uint64_t next_version();

  std::atomic<std::uint64_t> last_version_{0};
  SnapshotCell<std::uint64_t> version_;
  std::mutex mutex_;
  std::vector<std::pair<std::uint64_t, std::shared_ptr<const SymbolCompletionList>>> built_;  // newest last
};

}  // namespace qmk
