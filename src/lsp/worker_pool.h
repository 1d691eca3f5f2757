#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace qmk {

// A fixed set of threads taking jobs in arrival order; the request pool.
class WorkerPool {
 public:
  using Job = std::function<void(std::stop_token)>;

  WorkerPool(std::size_t threads, std::string thread_name_prefix);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // After the shutdown a job is dropped at once.
  void post(Job job);
  // Drops the jobs not yet started, asks the running ones to stop and joins.
  void shutdown();

 private:
  void run(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<Job> queue_;
  bool stopped_ = false;
  std::vector<std::jthread> threads_;
};

// Names the calling thread (shown by debuggers and `top -H`).
void set_current_thread_name(const std::string& name);

}  // namespace qmk
