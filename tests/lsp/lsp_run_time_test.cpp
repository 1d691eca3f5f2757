#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "lsp/oneshot.h"
#include "lsp/run_time.h"
#include "lsp/scan_pool.h"

namespace qmk {
namespace {

using namespace std::chrono_literals;

TEST(LspScanPool, Sizes) {
  const std::pair<unsigned, unsigned> cases[] = {{0, 8}, {1, 4}, {6, 4}, {7, 4}, {8, 5}, {12, 8}, {16, 10}, {32, 21}};
  for (const auto& [n, threads] : cases) EXPECT_EQ(scan_pool_threads(n), threads) << n;
  EXPECT_EQ(scan_thread_name(0), "qmk-scan-0");
  EXPECT_EQ(scan_thread_name(12), "qmk-scan-12");
}

TEST(LspScanPool, JobsRunOnNamedThreadsAndMapKeepsOrder) {
  std::mutex m;
  std::set<std::string> names;
  std::vector<int> squares;
  {
    ScanPool pool(4);
    EXPECT_EQ(pool.thread_count(), 4u);
    for (int i = 0; i < 8; ++i)
      pool.spawn([&] {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::lock_guard lock(m);
        names.insert(name);
      });
    pool.spawn([&] {
      std::vector<int> in(1000);
      for (int i = 0; i < 1000; ++i) in[i] = i;
      auto out = ScanPool::parallel_map(in, [](int v) { return v * v; });
      std::lock_guard lock(m);
      squares = std::move(out);
    });
    pool.spawn([] { throw std::runtime_error("job failure stays inside the pool"); });
  }  // waits for the jobs
  ASSERT_EQ(squares.size(), 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(squares[i], i * i);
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
    EXPECT_EQ(rx.recv().status, RecvStatus::Closed);
  }
  {
    auto [tx, rx] = make_oneshot<int>();
    EXPECT_EQ(rx.recv_for(1ms).status, RecvStatus::TimedOut);
  }
  {
    auto [tx, rx] = make_oneshot<int>();
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(rx.recv_for(10s, stop.get_token()).status, RecvStatus::Cancelled);
  }
}

TEST(LspRunTime, BlockingTasksTellFinishedFromPanicked) {
  BlockingPool pool(2, 50ms);
  auto ok = pool.spawn([] { return 5; });
  auto bad = pool.spawn([]() -> int { throw std::runtime_error("boom"); });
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
  EXPECT_EQ(pool.spawn([] { return 1; }).join().value, 1);
  pool.shutdown();
  EXPECT_EQ(pool.spawn([] { return 1; }).join().status, TaskStatus::Cancelled);
}

TEST(LspRunTime, SleeperEndsEarlyOnStop) {
  SystemSleeper sleeper;
  EXPECT_TRUE(sleeper.sleep_for(1ms, {}));
  std::stop_source stop;
  std::jthread canceller([&] {
    std::this_thread::sleep_for(20ms);
    stop.request_stop();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(sleeper.sleep_for(60s, stop.get_token()));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

}  // namespace
}  // namespace qmk
