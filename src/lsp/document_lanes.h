#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <unordered_map>

#include "lsp/worker_pool.h"

namespace qmk {

// Called by the handler of a notification once it has done the steps that
// must keep the arrival order; the next item of its lane may start from then
// on. Returning from the handler does the same. Does nothing on other threads.
void release_notification_order();

// The order in which work on the server's state starts. Items of one lane
// (a document, the settings changes, the watched-file changes) start one
// after another in arrival order: a notification holds its lane until it
// releases the order; a request lets the next item start once it starts
// itself. A barrier (a request that must answer for the state the client had
// sent) waits until every item of every lane that came before it has
// released the order, then takes what it reads on the thread that got it
// there, while no item that came after it has started; those start once it
// has taken it. What the barrier takes gives the work that then runs on the
// barrier's own pool, which nothing else waits on.
class DocumentLanes {
 public:
  using Run = std::function<void(std::stop_token)>;
  // Must be quick: the lanes after the barrier wait for it.
  using Take = std::function<Run()>;

  explicit DocumentLanes(WorkerPool& pool) : pool_(pool) {}

  // `holds_order`: a notification; else a request.
  void submit(std::string key, Run run, bool holds_order);
  void submit_barrier(Take take, WorkerPool& own_pool);

 private:
  struct Item {
    std::uint64_t sequence = 0;
    Run run;
    bool holds_order = true;
  };
  struct Lane {
    std::deque<Item> waiting;
    bool busy = false;             // an item started and has not released the order
    std::uint64_t busy_since = 0;  // that item's sequence
  };
  struct Barrier {
    std::uint64_t sequence = 0;
    Take take;
    WorkerPool* pool = nullptr;
    bool taking = false;
  };
  struct Startable {
    std::string key;
    Item item;
  };

  // Starts what may start now, and takes for the first barrier once it may;
  // called with the lock held, which it releases.
  void advance(std::unique_lock<std::mutex>& lock);
  void start(std::string key, Item item);
  void release(const std::string& key);

  WorkerPool& pool_;
  std::mutex mutex_;
  std::uint64_t next_sequence_ = 0;
  // A lane is present while it is busy or has items waiting.
  std::unordered_map<std::string, Lane> lanes_;
  // In arrival order; the first one may be taking.
  std::deque<Barrier> barriers_;
};

}  // namespace qmk
