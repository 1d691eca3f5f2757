/*
 * Runs the stages of a scan: their bodies go to an executor, and the store step each body returns
 * runs on the calling thread. Finished bodies come back through a queue, in the order they end
 * rather than the order they were started. A store may return further stages, which are started
 * under the slot of the stage that led to them, and the run ends when no body is outstanding.
 * Because stores run one at a time on one thread, they need no locking among themselves.
 */
#include "scanner/scan_orchestrator.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include <fmt/format.h>

namespace qmk {

ThreadScanExecutor::ThreadScanExecutor(std::size_t threads) {
  // With no worker, submitted jobs would never run and a scan would wait forever.
  if (threads == 0) threads = 1;
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    threads_.emplace_back([this] {
      while (true) {
        std::function<void()> job;
        {
          std::unique_lock lock(mutex_);
          ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
          // Tests the queue, not `stopping_`, so jobs already queued at shutdown still run before
          // the workers leave.
          if (queue_.empty()) return;
          job = std::move(queue_.front());
          queue_.pop_front();
        }
        // Runs without the lock, so other workers can take jobs meanwhile. An exception leaving a
        // job would end the program.
        job();
      }
    });
  }
}

ThreadScanExecutor::~ThreadScanExecutor() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void ThreadScanExecutor::submit(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  ready_.notify_one();
}

namespace {

std::string error_text(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

struct Finished {
  std::size_t slot = 0;
  ScanStore store;
  std::exception_ptr error;
  std::chrono::nanoseconds took{0};
};

// Finished bodies, handed from the executor to the scanning thread.
struct FinishedQueue {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<Finished> items;

  void push(Finished f) {
    {
      std::lock_guard lock(mutex);
      items.push_back(std::move(f));
    }
    ready.notify_one();
  }
  Finished pop() {
    std::unique_lock lock(mutex);
    ready.wait(lock, [&] { return !items.empty(); });
    Finished f = std::move(items.front());
    items.pop_front();
    return f;
  }
};

}  // namespace

std::vector<ScanTaskTiming> run_scan_stages(std::vector<ScanStage> stages, ScanExecutor& executor,
                                            ScanMessageSink& messages) {
  const auto scan_start = std::chrono::steady_clock::now();
  // Shared with each job, because a worker may still be inside push, about to notify, when the
  // last item is popped and this function returns.
  auto queue = std::make_shared<FinishedQueue>();
  std::vector<ScanTaskTiming> timings(stages.size());
  std::size_t running = 0;
  auto start = [&](std::size_t slot, std::function<ScanStore()> body) {
    // Counted before the submit and touched only by the calling thread, so it needs no lock.
    ++running;
    executor.submit([queue, slot, body = std::move(body)] {
      Finished f;
      f.slot = slot;
      const auto begin = std::chrono::steady_clock::now();
      // A throwing body must still push its result, or the loop below would wait for it forever.
      try {
        f.store = body();
      } catch (...) {
        f.error = std::current_exception();
      }
      f.took = std::chrono::steady_clock::now() - begin;
      queue->push(std::move(f));
    });
  };
  for (std::size_t i = 0; i < stages.size(); ++i) {
    timings[i].task = stages[i].task;
    if (stages[i].body) start(i, std::move(stages[i].body));
  }
  while (running > 0) {
    Finished f = queue->pop();
    --running;
    // Two bodies of 30 ms and 50 ms in one slot give body 80 ms, longest 50 ms and bodies 2.
    timings[f.slot].body += f.took;
    timings[f.slot].longest = std::max(timings[f.slot].longest, f.took);
    ++timings[f.slot].bodies;
    std::vector<ScanStage> next;
    const auto store_start = std::chrono::steady_clock::now();
    if (!f.error) {
      try {
        if (f.store) next = f.store();
      } catch (...) {
        f.error = std::current_exception();
      }
    }
    const auto store_end = std::chrono::steady_clock::now();
    timings[f.slot].store += store_end - store_start;
    // Overwritten by each body of the slot, so it ends as the time from the scan's start to the
    // slot's last store.
    timings[f.slot].done = store_end - scan_start;
    if (f.error) {
      messages.log(MessageType::Error,
                   fmt::format("Scan task '{}' failed: {}", timings[f.slot].task, error_text(f.error)));
      // A failure costs only this body's result and follow-ups; the other stages go on.
      continue;
    }
    for (ScanStage& stage : next)
      if (stage.body) start(f.slot, std::move(stage.body));
  }
  return timings;
}

}  // namespace qmk
