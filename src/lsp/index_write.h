#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "index/index_versions.h"

namespace qmk {

class Backend;

// The epoch of the index readers registered before the message the calling
// thread handles (IndexReaders::epoch at its ordered steps), for the index
// writes that message makes; set while it lives.
class MessageEpoch {
 public:
  explicit MessageEpoch(std::uint64_t epoch);
  ~MessageEpoch();
  MessageEpoch(const MessageEpoch&) = delete;
  MessageEpoch& operator=(const MessageEpoch&) = delete;

 private:
  std::uint64_t previous_;
};

// Holds the server's lock of index writes for one commit: the writes made
// meanwhile belong to a message after the readers up to `epoch`, who do not
// see them. Before the commit, the changes still in their pause whose text
// such a reader's state holds are written, each as a commit of its own
// change's epoch, so the writes keep the order of their messages. No write
// waits for a reader.
class IndexWrite {
 public:
  IndexWrite(Backend& backend, std::uint64_t epoch);
  // Of the message the calling thread handles (MessageEpoch); without one
  // (the start-up's own writes) the writes are no commit: every reader sees them.
  explicit IndexWrite(Backend& backend);
  IndexWrite(const IndexWrite&) = delete;
  IndexWrite& operator=(const IndexWrite&) = delete;

 private:
  void begin(Backend& backend, std::uint64_t epoch);

  std::unique_lock<std::mutex> lock_;
  std::optional<IndexCommitScope> commit_;
};

// At the start of a message's ordered steps, before it changes the documents
// the changes still in their pause were made on (a close, an open again):
// writes those changes that the readers before the message (`epoch`) read.
void write_changes_for_earlier_readers(Backend& backend, std::uint64_t epoch);

}  // namespace qmk
