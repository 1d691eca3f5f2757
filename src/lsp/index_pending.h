#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace qmk {

// Whether the start-up has yet to store its scan, with a wait for the
// moment it has.
class IndexPending {
 public:
  bool load() const { return pending_.load(); }
  void store(bool pending);
  // Waits until nothing is pending; false when `stop` came first.
  bool wait_until_stored(std::stop_token stop);

 private:
  std::atomic<bool> pending_{false};
  std::mutex mutex_;
  std::condition_variable_any stored_;
};

}  // namespace qmk
