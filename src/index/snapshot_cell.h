#pragma once

#include <atomic>
#include <memory>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define QMK_SNAPSHOT_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QMK_SNAPSHOT_TSAN 1
#endif
#endif
#ifdef QMK_SNAPSHOT_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace qmk {

// Holds one complete immutable table. Readers load a handle and keep that
// table for as long as they hold it; a store swaps in a new one without
// waiting for them.
template <class T>
class SnapshotCell {
 public:
  SnapshotCell() : cell_(std::make_shared<const T>()) {}
  explicit SnapshotCell(std::shared_ptr<const T> initial) : cell_(std::move(initial)) {}
  SnapshotCell(const SnapshotCell&) = delete;
  SnapshotCell& operator=(const SnapshotCell&) = delete;

  std::shared_ptr<const T> load() const {
    auto out = cell_.load(std::memory_order_acquire);
#ifdef QMK_SNAPSHOT_TSAN
    // libstdc++ 12 releases the cell's internal lock word with a relaxed
    // store after a load; the next exchange still waits on that word, but
    // ThreadSanitizer cannot see the order. State it.
    __tsan_release(const_cast<void*>(static_cast<const void*>(&cell_)));
#endif
    return out;
  }

  void store(std::shared_ptr<const T> next) { exchange(std::move(next)); }

  // Publishes `next` and gives back the snapshot it replaced.
  std::shared_ptr<const T> exchange(std::shared_ptr<const T> next) {
#ifdef QMK_SNAPSHOT_TSAN
    __tsan_acquire(static_cast<void*>(&cell_));
#endif
    return cell_.exchange(std::move(next), std::memory_order_acq_rel);
  }

 private:
  std::atomic<std::shared_ptr<const T>> cell_;
};

}  // namespace qmk
