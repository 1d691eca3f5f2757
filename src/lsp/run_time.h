#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <deque>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "lsp/oneshot.h"
#include "lsp/timer.h"

namespace qmk {

// The message of a caught exception; "unknown panic" when it is not a std::exception.
std::string panic_message(std::exception_ptr error);

enum class TaskStatus { Finished, Panicked, Cancelled };

// How a blocking task ended: its value, the message of the exception that
// aborted it, or cancelled (dropped unrun when the pool stopped).
template <typename T>
struct TaskOutcome {
  TaskStatus status = TaskStatus::Cancelled;
  std::optional<T> value;
  std::string panic;
};

template <typename T>
class BlockingTask {
 public:
  explicit BlockingTask(OneShotReceiver<TaskOutcome<T>> receiver) : receiver_(std::move(receiver)) {}
  TaskOutcome<T> join() {
    auto got = receiver_.recv();
    if (got.status == RecvStatus::Value) return std::move(*got.value);
    return TaskOutcome<T>{};
  }

 private:
  OneShotReceiver<TaskOutcome<T>> receiver_;
};

// Threads for blocking work (file reads, parses, scan bodies): a thread per
// waiting task up to `max_threads`; idle threads end after a while.
class BlockingPool {
 public:
  explicit BlockingPool(std::size_t max_threads = 512,
                        std::chrono::milliseconds keep_alive = std::chrono::seconds(10));
  ~BlockingPool();
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  template <typename F>
  auto spawn(F f) -> BlockingTask<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    static_assert(!std::is_void_v<R>, "a blocking task returns a value");
    auto [sender, receiver] = make_oneshot<TaskOutcome<R>>();
    auto shared_sender = std::make_shared<OneShotSender<TaskOutcome<R>>>(std::move(sender));
    post([f = std::move(f), shared_sender]() mutable {
      TaskOutcome<R> outcome;
      try {
        outcome.value.emplace(f());
        outcome.status = TaskStatus::Finished;
      } catch (...) {
        outcome.status = TaskStatus::Panicked;
        outcome.panic = panic_message(std::current_exception());
      }
      shared_sender->send(std::move(outcome));
    });
    return BlockingTask<R>(std::move(receiver));
  }

  // Runs `job` with nobody waiting for it; it must not throw. Dropped unrun
  // once the pool stops.
  void detach(std::function<void()> job) { post(std::move(job)); }

  // Drops the tasks not yet started and joins every thread.
  void shutdown();

 private:
  void post(std::function<void()> job);
  void run(std::stop_token stop);

  std::size_t max_threads_;
  std::chrono::milliseconds keep_alive_;
  std::mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<std::function<void()>> queue_;
  std::list<std::jthread> threads_;
  std::list<std::thread::id> finished_;
  std::size_t idle_ = 0;
  std::size_t live_ = 0;
  bool stopping_ = false;
};

// Waits that tests can make instant: every delay of the server goes through one.
class Sleeper {
 public:
  virtual ~Sleeper() = default;
  // True when the full delay passed, false when `stop` was requested first.
  virtual bool sleep_for(std::chrono::nanoseconds delay, std::stop_token stop) = 0;
};

// Real time, raced against the stop token.
class SystemSleeper final : public Sleeper {
 public:
  bool sleep_for(std::chrono::nanoseconds delay, std::stop_token stop) override;
};

// The run time of server mode: the blocking pool and the timer of delays
// (stopped before the pool it hands actions to).
struct RunTime {
  BlockingPool blocking;
  std::shared_ptr<Timer> timer = std::make_shared<SystemTimer>(blocking);
};

}  // namespace qmk
