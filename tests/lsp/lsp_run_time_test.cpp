/*
 * Exercises the threads and timers that the language server runs on: the scan pool, one-shot
 * channels, blocking tasks, a stoppable sleep, delayed actions and holds on unfinished work. Most
 * checks start work on another thread, then wait through a join, a future or a bounded poll, so
 * that a fault shows as a failed expectation. Objects that jobs capture by reference are declared
 * before the pool or thread that uses them, because the destructors at the end of the scope do the
 * waiting.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lsp/oneshot.h"
#include "lsp/run_time.h"
#include "lsp/scan_pool.h"
#include "lsp/timer.h"

namespace qmk {
namespace {

using namespace std::chrono_literals;

TEST(LspScanPool, Sizes) {
  const std::pair<unsigned, unsigned> cases[] = {{0, 8}, {1, 4}, {6, 4}, {7, 4}, {8, 5}, {12, 8}, {16, 10}, {32, 21}};
  // From 1 upwards the expected counts fit two thirds of n rounded down, but at least 4: 8 gives
  // 5, 32 gives 21, 1 gives 4. Zero stands apart and gives 8.
  for (const auto& [n, threads] : cases) EXPECT_EQ(scan_pool_threads(n), threads) << n;
  EXPECT_EQ(scan_thread_name(0), "qmk-scan-0");
  EXPECT_EQ(scan_thread_name(12), "qmk-scan-12");
}

TEST(LspScanPool, JobsRunOnNamedThreadsAndMapKeepsOrder) {
  std::mutex m;
  std::set<std::string> names;
  std::vector<int> squares;
  {
    // The mutex and both results live outside this block, since the jobs write to them until the
    // pool's destructor has waited. After the block they are read without the lock.
    ScanPool pool(4);
    EXPECT_EQ(pool.thread_count(), 4u);
    for (int i = 0; i < 8; ++i)
      pool.spawn([&] {
        // Linux limits a thread name to 16 bytes with its terminator, so "qmk-scan-12" fits whole.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::lock_guard lock(m);
        names.insert(name);
      });
    // Calls parallel_map from inside a pool job, so the map must also finish when its caller
    // occupies one of the four threads.
    pool.spawn([&] {
      std::vector<int> in(1000);
      for (int i = 0; i < 1000; ++i) in[i] = i;
      auto out = ScanPool::parallel_map(in, [](int v) { return v * v; });
      std::lock_guard lock(m);
      squares = std::move(out);
    });
    // An exception that left a thread's function would terminate the process, so reaching the
    // checks below is itself the proof.
    pool.spawn([] { throw std::runtime_error("job failure stays inside the pool"); });
  }  // waits for the jobs
  ASSERT_EQ(squares.size(), 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(squares[i], i * i);
  // The number of names is left open, because one quick thread may take several of the jobs.
  ASSERT_FALSE(names.empty());
  for (const auto& n : names) EXPECT_EQ(n.rfind("qmk-scan-", 0), 0u) << n;
}

TEST(LspRunTime, OneShotOutcomes) {
  {
    auto [tx, rx] = make_oneshot<int>();
    tx.send(7);
    auto r = rx.recv_for(1s);
    EXPECT_EQ(r.status, RecvStatus::Value);
    EXPECT_EQ(r.value, 7);
  }
  {
    auto [tx, rx] = make_oneshot<int>();
    { auto dropped = std::move(tx); }
    // The sender was moved into a scope that has ended, so it died without sending. This recv has
    // no time limit and returns because that closed the channel.
    EXPECT_EQ(rx.recv().status, RecvStatus::Closed);
  }
  {
    auto [tx, rx] = make_oneshot<int>();
    // The sender is still alive here, which is what tells TimedOut from Closed.
    EXPECT_EQ(rx.recv_for(1ms).status, RecvStatus::TimedOut);
  }
  {
    auto [tx, rx] = make_oneshot<int>();
    std::stop_source stop;
    stop.request_stop();
    // The stop was requested before the wait began, so it must be noticed at once and not after 10
    // s.
    EXPECT_EQ(rx.recv_for(10s, stop.get_token()).status, RecvStatus::Cancelled);
  }
}

TEST(LspRunTime, BlockingTasksTellFinishedFromPanicked) {
  BlockingPool pool(2, 50ms);
  auto ok = pool.spawn([] { return 5; });
  auto bad = pool.spawn([]() -> int { throw std::runtime_error("boom"); });
  // An int carries no message as std::exception does, so its panic text falls back to "unknown
  // panic".
  auto odd = pool.spawn([]() -> int { throw 3; });
  auto r1 = ok.join();
  EXPECT_EQ(r1.status, TaskStatus::Finished);
  EXPECT_EQ(r1.value, 5);
  auto r2 = bad.join();
  EXPECT_EQ(r2.status, TaskStatus::Panicked);
  EXPECT_EQ(r2.panic, "boom");
  EXPECT_EQ(odd.join().panic, "unknown panic");
  // Idle threads retire; the pool still takes work afterwards.
  std::this_thread::sleep_for(150ms);
  // The sleep was three times the pool's 50 ms idle limit, so this task has to get a thread again
  // after the earlier ones have retired.
  EXPECT_EQ(pool.spawn([] { return 1; }).join().value, 1);
  pool.shutdown();
  // Spawning after shutdown still gives a handle that can be joined; the refusal shows as its
  // status, not as an exception or a hang.
  EXPECT_EQ(pool.spawn([] { return 1; }).join().status, TaskStatus::Cancelled);
}

TEST(LspRunTime, SleeperEndsEarlyOnStop) {
  SystemSleeper sleeper;
  // The result is true when the full time has passed and false when a stop cut it short; an empty
  // token can never stop.
  EXPECT_TRUE(sleeper.sleep_for(1ms, {}));
  std::stop_source stop;
  std::jthread canceller([&] {
    std::this_thread::sleep_for(20ms);
    stop.request_stop();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(sleeper.sleep_for(60s, stop.get_token()));
  // The bound is loose on purpose of the clock: a loaded machine may wake late, but a sleep that
  // ran its full 60 s still fails.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

// Runs on a thread of the pool after its delay, or is released unrun once its
// token stops; destroying the timer releases what still waits.
TEST(LspRunTime, TimerRunsDueActionsAndReleasesStoppedOnes) {
  // Declared before the timer, which holds on to it for running actions, so that it is destroyed
  // after the timer.
  BlockingPool pool(4);
  auto timer = std::make_unique<SystemTimer>(pool);
  struct Case {
    const char* name;
    std::chrono::milliseconds delay;
    bool stop_before;
    bool stop_after;
    bool runs;
  };
  const Case cases[] = {
      {"due", 1ms, false, false, true},
      {"stopped before it is set", 1ms, true, false, false},
      {"stopped while it waits", 60s, false, true, false},
      {"left when the timer goes", 60s, false, false, false},
  };
  struct Probe {
    std::promise<std::thread::id> ran;
  };
  std::vector<std::weak_ptr<Probe>> released;
  std::vector<std::future<std::thread::id>> runs;
  std::vector<std::stop_source> stops(std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto probe = std::make_shared<Probe>();
    runs.push_back(probe->ran.get_future());
    // Once this iteration ends, the action's capture is what keeps the probe alive, so an expired
    // weak pointer means that the action was released. The future is taken above for the same
    // reason.
    released.push_back(probe);
    if (cases[i].stop_before) stops[i].request_stop();
    timer->call_after(cases[i].delay, stops[i].get_token(),
                      [probe] { probe->ran.set_value(std::this_thread::get_id()); });
  }
  for (std::size_t i = 0; i < std::size(cases); ++i)
    if (cases[i].stop_after) stops[i].request_stop();

  auto released_within = [](const std::weak_ptr<Probe>& p) {
    // Polls up to 1000 times at 5 ms, about 5 s, because another thread does the releasing.
    for (int i = 0; i < 1000 && !p.expired(); ++i) std::this_thread::sleep_for(5ms);
    return p.expired();
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    if (c.runs) {
      ASSERT_EQ(runs[i].wait_for(10s), std::future_status::ready) << c.name;
      EXPECT_NE(runs[i].get(), std::this_thread::get_id()) << c.name;
    }
    if (c.stop_before || c.stop_after) {
      EXPECT_TRUE(released_within(released[i])) << c.name << ": released unrun";
    }
  }
  // Of the four actions one has run and two were released by their stop, which leaves the one that
  // waits 60 s.
  EXPECT_EQ(timer->waiting(), 1u);
  timer.reset();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // A run action is released by the pool thread once it returns.
    EXPECT_TRUE(cases[i].runs ? released_within(released[i]) : released[i].expired()) << cases[i].name;
    if (!cases[i].runs) {
      // An action released unrun destroys its promise without a value, and the future reports that
      // as a broken promise.
      EXPECT_THROW(runs[i].get(), std::future_error) << cases[i].name << ": released without running";
    }
  }
}

TEST(LspRunTime, DeferredWorkWaitsForEveryHold) {
  DeferredWork work;
  work.wait_idle();
  auto a = work.hold();
  // A copy shares the first hold, so resetting a alone does not end it while b remains.
  auto b = a;
  auto c = work.hold();
  std::atomic<bool> idle{false};
  std::jthread waiter([&] {
    work.wait_idle();
    idle = true;
  });
  a.reset();
  c.reset();
  // Gives the waiter time to pass wrongly. The later check needs no such sleep, as the join orders
  // it after the store.
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(idle) << "a copy of a hold still counts";
  b.reset();
  waiter.join();
  EXPECT_TRUE(idle);
}

}  // namespace
}  // namespace qmk
