#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace qmk {

// Holds one complete immutable table. Readers load a handle and keep that
// table for as long as they hold it; a store swaps in a new one without
// waiting for them. The lock only covers the handle copy, never a table's
// lifetime: a replaced table is released outside it.
template <class T>
class SnapshotCell {
 public:
  SnapshotCell() : cell_(std::make_shared<const T>()) {}
  explicit SnapshotCell(std::shared_ptr<const T> initial) : cell_(std::move(initial)) {}
  SnapshotCell(const SnapshotCell&) = delete;
  SnapshotCell& operator=(const SnapshotCell&) = delete;

  std::shared_ptr<const T> load() const {
    std::lock_guard lock(mutex_);
    return cell_;
  }

  void store(std::shared_ptr<const T> next) { exchange(std::move(next)); }

  // Publishes `next` and gives back the snapshot it replaced.
  std::shared_ptr<const T> exchange(std::shared_ptr<const T> next) {
    std::lock_guard lock(mutex_);
    cell_.swap(next);
    return next;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const T> cell_;
};

}  // namespace qmk
