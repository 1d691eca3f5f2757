/*
 * Makes index writes under one lock and, when an epoch is known, as a numbered commit.
 * MessageEpoch leaves the epoch in a thread-local for the IndexWrite constructor that is given
 * none. Before a commit limits earlier readers, the paused changes they should see are written.
 */
#include "lsp/index_write.h"

#include <utility>

#include "lsp/backend.h"
#include "lsp/text_document_sync.h"

namespace qmk {

namespace {

// Zero is a real epoch, the one before any reader registers, so the largest value marks no
// message.
constexpr std::uint64_t kNoMessage = ~std::uint64_t{0};
thread_local std::uint64_t t_message_epoch = kNoMessage;

}  // namespace

MessageEpoch::MessageEpoch(std::uint64_t epoch) : previous_(std::exchange(t_message_epoch, epoch)) {}

// Restoring the previous value lets these scopes nest.
MessageEpoch::~MessageEpoch() { t_message_epoch = previous_; }

IndexWrite::IndexWrite(Backend& backend, std::uint64_t epoch) : lock_(backend.index_writes) { begin(backend, epoch); }

IndexWrite::IndexWrite(Backend& backend) : lock_(backend.index_writes) {
  if (t_message_epoch != kNoMessage) begin(backend, t_message_epoch);
}

void write_changes_for_earlier_readers(Backend& backend, std::uint64_t epoch) {
  std::lock_guard lock(backend.index_writes);
  if (const std::uint64_t newest = backend.index_readers.newest_unlimited_through(epoch))
    write_paused_changes_before(backend, newest);
}

void IndexWrite::begin(Backend& backend, std::uint64_t epoch) {
  // A reader this commit gives a limit reads every change before it.
  if (const std::uint64_t newest = backend.index_readers.newest_unlimited_through(epoch))
    write_paused_changes_before(backend, newest);
  // `commit_` is declared after `lock_`, so it is destroyed first, while the lock is still held.
  commit_.emplace(backend.index_readers.begin_commit(epoch));
}

}  // namespace qmk
