/*
 * Queues jobs under a mutex and runs them on named threads, each of which pops the front job and
 * calls it unlocked until shutdown.
 */
#include "lsp/worker_pool.h"

#include <pthread.h>

namespace qmk {

void set_current_thread_name(const std::string& name) {
  // The kernel keeps 15 bytes.
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

WorkerPool::WorkerPool(std::size_t threads, std::string thread_name_prefix) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    threads_.emplace_back([this, name = thread_name_prefix + std::to_string(i)](std::stop_token stop) {
      set_current_thread_name(name);
      run(stop);
    });
  }
}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::post(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;  // dropped outside the lock
    queue_.push_back(std::move(job));
  }
  ready_.notify_one();
}

void WorkerPool::shutdown() {
  std::deque<Job> dropped;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    dropped.swap(queue_);
  }
  // Destroyed with the mutex free, so a destructor of something a job captured may call post
  // without deadlocking.
  dropped.clear();
  for (auto& t : threads_) t.request_stop();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
}

void WorkerPool::run(std::stop_token stop) {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      // A stop makes this false only when the queue is empty; shutdown therefore empties the queue
      // before it requests the stops.
      if (!ready_.wait(lock, stop, [this] { return !queue_.empty(); })) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job(stop);
  }
}

}  // namespace qmk
