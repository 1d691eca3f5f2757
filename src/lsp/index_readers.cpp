/*
 * Registers index readers by epoch and limits what they see once a later commit begins. A reader's
 * entry shares its view with the `active_` map, which begin_commit walks to set limits. Release or
 * the loss of the last copy ends the entry, taking it off the map and giving back its limit. One
 * mutex guards the counter, the map and the setting of limits.
 */
#include "lsp/index_readers.h"

#include <utility>

namespace qmk {

struct IndexReaders::Entry {
  IndexReaders* owner = nullptr;
  std::uint64_t epoch = 0;
  std::shared_ptr<IndexView> view;
  std::once_flag ended;
  ~Entry() {
    if (owner) owner->end(*this);
  }
};

std::shared_ptr<const IndexView> IndexReaders::Reading::view() const {
  return entry_ ? std::shared_ptr<const IndexView>(entry_->view) : nullptr;
}

std::uint64_t IndexReaders::Reading::epoch() const { return entry_ ? entry_->epoch : 0; }

void IndexReaders::Reading::release() {
  // The entry is kept, so `view` and `epoch` still answer after a release.
  if (entry_) entry_->owner->end(*entry_);
}

IndexReaders::Reading IndexReaders::begin() {
  auto entry = std::make_shared<Entry>();
  entry->owner = this;
  entry->view = std::make_shared<IndexView>();
  std::lock_guard lock(mutex_);
  // Epochs start at 1, which leaves 0 to mean no reader.
  entry->epoch = ++last_;
  active_.emplace(entry->epoch, entry->view);
  return Reading(std::move(entry));
}

std::uint64_t IndexReaders::epoch() const {
  std::lock_guard lock(mutex_);
  return last_;
}

std::uint64_t IndexReaders::begin_commit(std::uint64_t stamp) {
  const std::uint64_t number = next_index_commit();
  std::lock_guard lock(mutex_);
  // The map is ordered by epoch: with stamp 3 and readers 2, 3 and 5, the walk stops at 5, which
  // will see the commit.
  for (auto it = active_.begin(); it != active_.end() && it->first <= stamp; ++it) {
    if (it->second->limit() != kNoIndexLimit) continue;
    // Held once for each reader limited, and matched by the release in `end`.
    hold_index_limit(number);
    it->second->set_limit(number);
  }
  return number;
}

std::uint64_t IndexReaders::newest_unlimited_through(std::uint64_t stamp) const {
  std::lock_guard lock(mutex_);
  std::uint64_t newest = 0;
  for (auto it = active_.begin(); it != active_.end() && it->first <= stamp; ++it)
    if (it->second->limit() == kNoIndexLimit) newest = it->first;
  return newest;
}

std::size_t IndexReaders::active() const {
  std::lock_guard lock(mutex_);
  return active_.size();
}

void IndexReaders::end(Entry& entry) {
  // An explicit release followed by the entry's destruction must give the limit back only once.
  std::call_once(entry.ended, [&] {
    std::uint64_t limit = kNoIndexLimit;
    {
      std::lock_guard lock(mutex_);
      active_.erase(entry.epoch);
      limit = entry.view->limit();
    }
    // The view's limit is set under the lock, never after the reader left.
    if (limit != kNoIndexLimit) release_index_limit(limit);
  });
}

}  // namespace qmk
