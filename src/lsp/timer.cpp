#include "lsp/timer.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "lsp/run_time.h"

namespace qmk {

struct SystemTimer::Entry {
  std::stop_token stop;
  Action action;
  // Wakes the timer to drop the entry when its token is stopped.
  std::optional<std::stop_callback<std::function<void()>>> on_stop;
};

SystemTimer::SystemTimer(BlockingPool& pool)
    : pool_(pool), thread_([this](std::stop_token stop) { run(stop); }) {}

SystemTimer::~SystemTimer() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
  // Dropped outside the lock: an entry's stop callback takes it.
  std::multimap<Clock::time_point, std::unique_ptr<Entry>> left;
  {
    std::lock_guard lock(mutex_);
    left.swap(entries_);
  }
}

void SystemTimer::call_after(std::chrono::nanoseconds delay, std::stop_token stop, Action action) {
  auto entry = std::make_unique<Entry>();
  entry->stop = stop;
  entry->action = std::move(action);
  // Registered before the entry is in, so the timer never sees it half made;
  // a token stopped already marks a sweep at once.
  entry->on_stop.emplace(stop, std::function<void()>([this] {
                           {
                             std::lock_guard lock(mutex_);
                             sweep_ = true;
                           }
                           wake_.notify_one();
                         }));
  const auto deadline = Clock::now() + delay;
  {
    std::lock_guard lock(mutex_);
    entries_.emplace(deadline, std::move(entry));
  }
  wake_.notify_one();
}

std::size_t SystemTimer::waiting() {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void SystemTimer::run(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    std::vector<std::unique_ptr<Entry>> dropped;
    std::vector<std::unique_ptr<Entry>> due;
    if (std::exchange(sweep_, false)) {
      for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second->stop.stop_requested()) {
          dropped.push_back(std::move(it->second));
          it = entries_.erase(it);
        } else {
          ++it;
        }
      }
    }
    const auto now = Clock::now();
    while (!entries_.empty() && entries_.begin()->first <= now) {
      due.push_back(std::move(entries_.begin()->second));
      entries_.erase(entries_.begin());
    }
    if (!dropped.empty() || !due.empty()) {
      // Entries are released and actions handed on without the lock: a stop
      // callback being destroyed may wait for one that needs it.
      lock.unlock();
      dropped.clear();
      for (auto& entry : due) {
        entry->on_stop.reset();
        if (entry->stop.stop_requested()) continue;
        pool_.detach([action = std::move(entry->action)] {
          try {
            action();
          } catch (...) {
            std::fprintf(stderr, "[hoi4] Delayed task failed: %s\n", panic_message(std::current_exception()).c_str());
          }
        });
      }
      due.clear();
      lock.lock();
      continue;
    }
    if (entries_.empty()) {
      wake_.wait(lock, stop, [this] { return sweep_ || !entries_.empty(); });
    } else {
      const auto next = entries_.begin()->first;
      wake_.wait_until(lock, stop, next, [this, next] {
        return sweep_ || entries_.empty() || entries_.begin()->first < next;
      });
    }
  }
}

std::shared_ptr<void> DeferredWork::hold() {
  {
    std::lock_guard lock(mutex_);
    ++live_;
  }
  return std::shared_ptr<void>(nullptr, [this](void*) {
    std::lock_guard lock(mutex_);
    if (--live_ == 0) idle_.notify_all();
  });
}

void DeferredWork::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return live_ == 0; });
}

}  // namespace qmk
