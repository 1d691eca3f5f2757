/*
 * Lets threads sleep until the pending flag clears or a stop is requested.
 */
#include "lsp/index_pending.h"

namespace qmk {

void IndexPending::store(bool pending) {
  {
    // Under the lock, no waiter can miss the change between its test and its sleep.
    std::lock_guard lock(mutex_);
    pending_.store(pending);
  }
  if (!pending) stored_.notify_all();
}

bool IndexPending::wait_until_stored(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  return stored_.wait(lock, stop, [this] { return !pending_.load(); });
}

}  // namespace qmk
