#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scanner/scan_messages.h"

namespace qmk {

// Runs scan bodies; the caller picks the threads.
class ScanExecutor {
 public:
  virtual ~ScanExecutor() = default;
  virtual void submit(std::function<void()> job) = 0;
};

// A plain pool of `threads` threads (at least one), joined on destruction
// after the queued jobs have run.
class ThreadScanExecutor final : public ScanExecutor {
 public:
  explicit ThreadScanExecutor(std::size_t threads);
  ~ThreadScanExecutor() override;
  ThreadScanExecutor(const ThreadScanExecutor&) = delete;
  ThreadScanExecutor& operator=(const ThreadScanExecutor&) = delete;
  void submit(std::function<void()> job) override;

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

struct ScanStage;
// Stores a finished body's result and sends its lines; runs on the thread
// that runs the scan. Returns the task's next stages, whose bodies then run
// at once; none when the task is done.
using ScanStore = std::function<std::vector<ScanStage>()>;

// One body of a task: runs on the executor and returns its store step.
struct ScanStage {
  std::string task;
  std::function<ScanStore()> body;
};

// How long the bodies and the stores of one task ran, each summed over its
// stages, its longest body, and when its last store ended, counted from the
// start of the scan.
struct ScanTaskTiming {
  std::string task;
  std::chrono::nanoseconds body{0};
  std::chrono::nanoseconds store{0};
  std::chrono::nanoseconds longest{0};
  std::chrono::nanoseconds done{0};
  std::size_t bodies = 0;
};

// Starts every stage's body at once; stores run one at a time on the calling
// thread in the order the bodies finish. A body or store that throws logs an
// error naming its task, that stage's line of work stops there and the others
// go on.
// Returns the timings in the order of `stages`.
std::vector<ScanTaskTiming> run_scan_stages(std::vector<ScanStage> stages, ScanExecutor& executor,
                                            ScanMessageSink& messages);

}  // namespace qmk
