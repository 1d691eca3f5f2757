#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace qmk {

class BlockingPool;

// Delayed work without a sleeping thread per wait: every delay of the server
// goes through one, and tests put in one that fires when they say so.
class Timer {
 public:
  using Action = std::function<void()>;
  virtual ~Timer() = default;
  // Runs `action` once `delay` has passed; when `stop` is requested first it
  // never runs and is released soon after. The action may block.
  virtual void call_after(std::chrono::nanoseconds delay, std::stop_token stop, Action action) = 0;
};

// Real time: one thread keeps the deadlines and hands each due action to the
// blocking pool, which must outlive the timer.
class SystemTimer final : public Timer {
 public:
  explicit SystemTimer(BlockingPool& pool);
  ~SystemTimer() override;
  SystemTimer(const SystemTimer&) = delete;
  SystemTimer& operator=(const SystemTimer&) = delete;

  void call_after(std::chrono::nanoseconds delay, std::stop_token stop, Action action) override;
  // Actions waiting for their deadline (stopped ones included until swept).
  std::size_t waiting();

 private:
  struct Entry;
  using Clock = std::chrono::steady_clock;

  void run(std::stop_token stop);

  BlockingPool& pool_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::multimap<Clock::time_point, std::unique_ptr<Entry>> entries_;
  bool sweep_ = false;  // an entry was stopped
  std::jthread thread_;
};

// Runs every action at once on the caller's thread (benchmarks, tests).
class ImmediateTimer final : public Timer {
 public:
  void call_after(std::chrono::nanoseconds, std::stop_token stop, Action action) override {
    if (!stop.stop_requested()) action();
  }
};

// Counts work handed to other threads that refers to its owner; the owner
// waits for all of it before it goes away.
class DeferredWork {
 public:
  // The work counts while a copy of the hold lives.
  std::shared_ptr<void> hold();
  // Waits until no hold is left.
  void wait_idle();

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  std::size_t live_ = 0;
};

}  // namespace qmk
