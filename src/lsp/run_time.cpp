/*
 * Runs blocking jobs on threads that are started on demand and retire when idle. post queues a job
 * under mutex_, joins retired threads, and then wakes a thread or starts one. Each thread takes
 * jobs in queue order and runs them with the mutex released, so a job may post others.
 */
#include "lsp/run_time.h"

#include <algorithm>
#include <stdexcept>

#include "index/index_versions.h"

namespace qmk {

std::string panic_message(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "unknown panic";
}

BlockingPool::BlockingPool(std::size_t max_threads, std::chrono::milliseconds keep_alive)
    : max_threads_(std::max<std::size_t>(1, max_threads)), keep_alive_(keep_alive) {}

BlockingPool::~BlockingPool() { shutdown(); }

void BlockingPool::post(std::function<void()> job) {
  // The job reads the index as the posting thread's view sees it.
  if (auto view = current_index_view_handle())
    job = [view = std::move(view), job = std::move(job)] {
      const IndexViewScope scope(view);
      job();
    };
  std::lock_guard lock(mutex_);
  if (stopping_) return;  // dropping the job closes its channel: the task reads as cancelled
  // Reap threads that retired.
  for (auto id : finished_) {
    auto it = std::find_if(threads_.begin(), threads_.end(), [&](const std::jthread& t) { return t.get_id() == id; });
    if (it != threads_.end()) {
      it->join();
      threads_.erase(it);
    }
  }
  finished_.clear();
  queue_.push_back(std::move(job));
  // A notified thread counts as idle until it wakes, so the whole queue is compared: one idle
  // thread and two queued jobs start another thread.
  if (idle_ >= queue_.size() || live_ >= max_threads_) {
    ready_.notify_one();
    return;
  }
  ++live_;
  threads_.emplace_back([this](std::stop_token stop) { run(stop); });
}

void BlockingPool::run(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queue_.empty()) {
      ++idle_;
      const bool got = ready_.wait_for(lock, stop, keep_alive_, [this] { return !queue_.empty(); });
      --idle_;
      if (!got) break;
    }
    auto job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    job();
    // Destroys what the job captured before the mutex is taken again.
    job = nullptr;
    lock.lock();
  }
  --live_;
  if (!stop.stop_requested()) finished_.push_back(std::this_thread::get_id());
}

void BlockingPool::shutdown() {
  std::list<std::jthread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
    // The threads are joined outside the lock, since each needs the mutex to leave run.
    threads.swap(threads_);
    finished_.clear();
  }
  for (auto& t : threads) t.request_stop();
  ready_.notify_all();
  threads.clear();  // joins
}

bool SystemSleeper::sleep_for(std::chrono::nanoseconds delay, std::stop_token stop) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lock(m);
  cv.wait_for(lock, stop, delay, [] { return false; });
  return !stop.stop_requested();
}

}  // namespace qmk
