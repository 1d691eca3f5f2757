#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "index/index_versions.h"

namespace qmk {

// The requests reading the index, in the order they took their state. Each
// gets the next epoch when it takes it and reads the index through a view
// (index_versions.h). A message's index writes belong to the epoch of the
// readers before it: each is a commit that the readers of that epoch or an
// earlier one must not see, so the commit gives them their limit when it
// begins, and they read the index as it stood before it. No write waits for
// a reader.
class IndexReaders {
 public:
  struct Entry;

  // A reader's registration and its view; it ends when the last copy goes,
  // or at once by `release`.
  class Reading {
   public:
    Reading() = default;
    explicit operator bool() const { return entry_ != nullptr; }
    std::shared_ptr<const IndexView> view() const;
    std::uint64_t epoch() const;
    void release();

   private:
    friend class IndexReaders;
    explicit Reading(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
    std::shared_ptr<Entry> entry_;
  };

  IndexReaders() = default;
  IndexReaders(const IndexReaders&) = delete;
  IndexReaders& operator=(const IndexReaders&) = delete;

  // Registers a reader with the next epoch. Called where the request takes
  // its state, while no later message has started.
  Reading begin();
  // The epoch of the last reader registered: a message's writes are of it.
  std::uint64_t epoch() const;
  // Begins a commit of writes of epoch `stamp`: every reader registered up to
  // that epoch that has no limit yet takes the commit's number as its limit.
  // Called under the server's lock of index writes. Returns the number.
  std::uint64_t begin_commit(std::uint64_t stamp);
  // The newest epoch up to `stamp` of a reader without a limit, which a
  // commit of `stamp` would give one; 0 when there is none.
  std::uint64_t newest_unlimited_through(std::uint64_t stamp) const;
  // Readers registered and not yet ended.
  std::size_t active() const;

 private:
  void end(Entry& entry);

  mutable std::mutex mutex_;
  std::uint64_t last_ = 0;
  // The registered readers by epoch.
  std::map<std::uint64_t, std::shared_ptr<IndexView>> active_;
};

}  // namespace qmk
