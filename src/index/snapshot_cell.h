#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "index/index_versions.h"

namespace qmk {

// Holds one complete immutable table. Readers load a handle and keep that
// table for as long as they hold it; a store swaps in a new one without
// waiting for them. The lock only covers the handle copy, never a table's
// lifetime: a replaced table is released outside it. A thread with a view of
// the index (index_versions.h) loads the table that was in the cell before
// the view's limit: a store of a commit that some view must not see keeps
// the table it replaces until no view needs it.
template <class T>
class SnapshotCell {
 public:
  SnapshotCell() : cell_(std::make_shared<const T>()) {}
  explicit SnapshotCell(std::shared_ptr<const T> initial) : cell_(std::move(initial)) {}
  SnapshotCell(const SnapshotCell&) = delete;
  SnapshotCell& operator=(const SnapshotCell&) = delete;

  std::shared_ptr<const T> load() const {
    const IndexView* view = current_index_view();
    std::lock_guard lock(mutex_);
    if (view && !kept_.empty()) {
      const std::uint64_t limit = view->limit();
      for (const auto& [commit, before] : kept_)
        if (commit >= limit) return before;
    }
    return cell_;
  }

  void store(std::shared_ptr<const T> next) { exchange(std::move(next)); }

  // Publishes `next` and gives back the snapshot it replaced.
  std::shared_ptr<const T> exchange(std::shared_ptr<const T> next) {
    const std::uint64_t commit = index_commit_to_keep();
    std::lock_guard lock(mutex_);
    if (commit != 0 && (kept_.empty() || kept_.back().first != commit)) kept_.emplace_back(commit, cell_);
    cell_.swap(next);
    return next;
  }

 private:
  // Drops the tables kept for commits before the oldest limit held, read
  // under the lock.
  void drop_unneeded_kept() {
    std::vector<std::pair<std::uint64_t, std::shared_ptr<const T>>> dropped;  // released outside the lock
    std::lock_guard lock(mutex_);
    if (kept_.empty()) return;
    const std::uint64_t oldest = oldest_index_limit();
    auto keep_from = kept_.begin();
    while (keep_from != kept_.end() && keep_from->first < oldest) ++keep_from;
    dropped.assign(std::make_move_iterator(kept_.begin()), std::make_move_iterator(keep_from));
    kept_.erase(kept_.begin(), keep_from);
  }

  mutable std::mutex mutex_;
  std::shared_ptr<const T> cell_;
  // The tables stores of commits a view must not see replaced, oldest first.
  std::vector<std::pair<std::uint64_t, std::shared_ptr<const T>>> kept_;
  // Last: registers once the cell is whole, leaves before anything else goes.
  KeptVersions versions_{this, [](void* cell) { static_cast<SnapshotCell*>(cell)->drop_unneeded_kept(); }};
};

}  // namespace qmk
