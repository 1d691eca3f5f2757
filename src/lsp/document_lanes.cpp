/*
 * Starts work in arrival order within a lane, with barriers that cut across all lanes. Submitting
 * and releasing both end in advance, which picks what may start under the lock and posts it after
 * unlocking. A posted item gives its lane back through release, which calls advance again, so the
 * queues move on without a thread of their own.
 */
#include "lsp/document_lanes.h"

#include <limits>
#include <utility>
#include <vector>

namespace qmk {

namespace {

// Set only while an order-holding item runs on this thread; it points into that item's stack
// frame.
thread_local std::function<void()>* current_release = nullptr;

}  // namespace

void release_notification_order() {
  if (current_release) (*current_release)();
}

void DocumentLanes::submit(std::string key, Run run, bool holds_order) {
  std::unique_lock lock(mutex_);
  lanes_[std::move(key)].waiting.push_back(Item{next_sequence_++, std::move(run), holds_order});
  advance(lock);
}

void DocumentLanes::submit_barrier(Take take, WorkerPool& own_pool) {
  std::unique_lock lock(mutex_);
  barriers_.push_back(Barrier{next_sequence_++, std::move(take), &own_pool, false});
  advance(lock);
}

void DocumentLanes::advance(std::unique_lock<std::mutex>& lock) {
  for (;;) {
    // Nothing that came after the first barrier starts before it has taken.
    const std::uint64_t limit =
        barriers_.empty() ? std::numeric_limits<std::uint64_t>::max() : barriers_.front().sequence;
    std::vector<Startable> ready;
    bool earlier_unreleased = false;
    for (auto it = lanes_.begin(); it != lanes_.end();) {
      Lane& lane = it->second;
      // With item 0, barrier 1 and item 2 in one lane, the limit is 1: item 0 starts, and item 2
      // waits until the barrier is gone.
      if (!lane.busy && !lane.waiting.empty() && lane.waiting.front().sequence < limit) {
        lane.busy = true;
        lane.busy_since = lane.waiting.front().sequence;
        ready.push_back(Startable{it->first, std::move(lane.waiting.front())});
        lane.waiting.pop_front();
      }
      if ((lane.busy && lane.busy_since < limit) || (!lane.waiting.empty() && lane.waiting.front().sequence < limit))
        earlier_unreleased = true;
      if (!lane.busy && lane.waiting.empty()) it = lanes_.erase(it);
      else ++it;
    }
    Take take;
    WorkerPool* own_pool = nullptr;
    if (!barriers_.empty() && !barriers_.front().taking && !earlier_unreleased) {
      // The barrier stays at the front while the lock is dropped: this flag stops another thread
      // from taking it twice, and its sequence still holds later items back.
      barriers_.front().taking = true;
      take = std::move(barriers_.front().take);
      own_pool = barriers_.front().pool;
    }
    lock.unlock();
    for (Startable& s : ready) start(std::move(s.key), std::move(s.item));
    if (!take) return;
    own_pool->post(take());
    lock.lock();
    // Removing the barrier lifts the limit, so the loop goes round to start the items it held.
    barriers_.pop_front();
  }
}

void DocumentLanes::start(std::string key, Item item) {
  pool_.post([this, key = std::move(key), item = std::move(item)](std::stop_token stop) {
    if (!item.holds_order) {
      // A request frees its lane before running, so a slow one does not delay the next item.
      release(key);
      item.run(stop);
      return;
    }
    bool released = false;
    std::function<void()> release_once = [&] {
      // The handler may release early and the call after the run releases again; a second real
      // release could free the lane under the next item.
      if (std::exchange(released, true)) return;
      release(key);
    };
    auto* outer = std::exchange(current_release, &release_once);
    item.run(stop);
    current_release = outer;
    release_once();
  });
}

void DocumentLanes::release(const std::string& key) {
  std::unique_lock lock(mutex_);
  if (auto it = lanes_.find(key); it != lanes_.end()) it->second.busy = false;
  advance(lock);
}

}  // namespace qmk
