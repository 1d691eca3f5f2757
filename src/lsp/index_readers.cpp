#include "lsp/index_readers.h"

namespace qmk {

IndexReaders::Reading IndexReaders::begin() {
  std::uint64_t epoch = 0;
  {
    std::lock_guard lock(mutex_);
    epoch = ++last_;
    active_.insert(epoch);
  }
  return Reading(static_cast<void*>(this), [this, epoch](void*) { end(epoch); });
}

std::uint64_t IndexReaders::epoch() const {
  std::lock_guard lock(mutex_);
  return last_;
}

void IndexReaders::wait_through(std::uint64_t epoch) {
  std::unique_lock lock(mutex_);
  ended_.wait(lock, [&] { return active_.empty() || *active_.begin() > epoch; });
}

void IndexReaders::end(std::uint64_t epoch) {
  {
    std::lock_guard lock(mutex_);
    active_.erase(epoch);
  }
  ended_.notify_all();
}

}  // namespace qmk
