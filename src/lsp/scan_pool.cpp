/*
 * Runs each job as a task in a TBB arena and keeps a count of unfinished jobs under a mutex. A job
 * is counted before it is enqueued and uncounted after it returns or throws, so the destructor can
 * wait for zero before the members go away.
 */
#include "lsp/scan_pool.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <thread>

#include <oneapi/tbb/info.h>

#include "lsp/run_time.h"
#include "lsp/worker_pool.h"

namespace qmk {

unsigned scan_pool_threads(unsigned n) {
  if (n == 0) return 8;
  // Multiplies before dividing, which keeps the fraction: 8 processors give 16 / 3 = 5, while 4
  // give 2 and are raised to 4.
  return std::max(4u, 2 * n / 3);
}

std::string scan_thread_name(unsigned index) { return "qmk-scan-" + std::to_string(index); }

unsigned logical_processor_count() { return std::thread::hardware_concurrency(); }

void ScanPool::name_current_thread() {
  thread_local int named_index = -1;
  const int index = tbb::this_task_arena::current_thread_index();
  if (index < 0 || index == named_index) return;
  named_index = index;
  set_current_thread_name(scan_thread_name(static_cast<unsigned>(index)));
}

ScanPool::ScanPool(unsigned threads) : threads_(std::max(1u, threads)) {
  // The scheduler caps its workers at the machine's concurrency; lift the cap
  // when the pool asks for more threads than that.
  const auto wanted = static_cast<std::size_t>(threads_) + 1;
  // The limit counts the calling thread too, hence the extra one: 8 threads on a machine of 8 want
  // 9.
  if (wanted > static_cast<std::size_t>(tbb::info::default_concurrency()))
    limit_ = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, wanted);
  // No slot is reserved for outside threads, so workers can fill them all.
  arena_.initialize(static_cast<int>(threads_), 0);
}

ScanPool::~ScanPool() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return running_ == 0; });
}

void ScanPool::spawn(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    ++running_;
  }
  arena_.enqueue([this, job = std::move(job)] {
    name_current_thread();
    try {
      job();
    } catch (...) {
      std::fprintf(stderr, "[hoi4] scan pool job failed: %s\n", panic_message(std::current_exception()).c_str());
    }
    std::lock_guard lock(mutex_);
    // Notified under the lock, so the destructor cannot destroy the condition variable during the
    // call.
    if (--running_ == 0) idle_.notify_all();
  });
}

}  // namespace qmk
