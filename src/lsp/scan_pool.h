#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

namespace qmk {

// max(4, floor(2n/3)) for n logical processors; 8 when n reads 0.
unsigned scan_pool_threads(unsigned logical_processors);

// "qmk-scan-{index}".
std::string scan_thread_name(unsigned index);

// The number of logical processors the system reports (0 when unknown).
unsigned logical_processor_count();

// The work-stealing pool that runs validation jobs.
class ScanPool {
 public:
  explicit ScanPool(unsigned threads);
  // Waits for the jobs already spawned.
  ~ScanPool();
  ScanPool(const ScanPool&) = delete;
  ScanPool& operator=(const ScanPool&) = delete;

  unsigned thread_count() const { return threads_; }

  // Runs `job` on a pool thread; returns at once. A job that throws is
  // reported on standard error.
  void spawn(std::function<void()> job);

  // Inside a job: `f` applied to every item in parallel, results in input order.
  template <typename T, typename F>
  static auto parallel_map(const std::vector<T>& items, F&& f) {
    using R = std::invoke_result_t<F&, const T&>;
    std::vector<R> out(items.size());
    tbb::parallel_for(std::size_t{0}, items.size(), [&](std::size_t i) { out[i] = f(items[i]); });
    return out;
  }

 private:
  // Names a pool thread after its arena slot when a job starts on it. Done
  // from the job: a scheduler observer's record can outlive the arena and leak.
  static void name_current_thread();

  unsigned threads_;
  std::unique_ptr<tbb::global_control> limit_;
  tbb::task_arena arena_;
  std::mutex mutex_;
  std::condition_variable idle_;
  std::size_t running_ = 0;
};

}  // namespace qmk
