#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

namespace qmk {

// The requests reading the index, in the order they took their state. Each
// gets the next epoch when it takes it; a message's index write belongs to
// the epoch of the readers before it and waits until every one of them has
// finished, so a request reads the index as the messages before it leave it
// and no later one changes it under the request.
class IndexReaders {
 public:
  // A reader's registration; it ends when the last copy goes.
  using Reading = std::shared_ptr<void>;

  // Registers a reader with the next epoch. Called where the request takes
  // its state, while no later message has started.
  Reading begin();
  // The epoch of the last reader registered: a message's writes wait for it
  // and every one before it.
  std::uint64_t epoch() const;
  // Blocks until no reader of an epoch up to `epoch` is still registered.
  // Never called while holding a lock a reader takes.
  void wait_through(std::uint64_t epoch);
  // The same for the readers registered so far: called by a notification
  // in its ordered steps, before it changes what they read.
  void wait_for_earlier() { wait_through(epoch()); }

 private:
  void end(std::uint64_t epoch);

  mutable std::mutex mutex_;
  std::condition_variable ended_;
  std::uint64_t last_ = 0;
  std::set<std::uint64_t> active_;
};

}  // namespace qmk
