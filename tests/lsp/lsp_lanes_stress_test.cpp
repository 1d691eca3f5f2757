#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "lsp/document_lanes.h"
#include "lsp/worker_pool.h"

namespace qmk {
namespace {

constexpr int kLanes = 6;
constexpr int kItems = 4000;

// Notifications, requests and barriers of several lanes at once, each
// checking what it sees against what was sent before it: a request sees every
// notification of its lane sent before it; a barrier sees exactly the
// notifications of every lane sent before it, none after. Under ThreadSanitizer it also proves the lanes free of
// data races; a deadlock would hang the test.
TEST(LanesStress, EveryItemSeesExactlyTheNotificationsSentBeforeIt) {
  WorkerPool pool(4, "stress-lsp-");
  WorkerPool own(2, "stress-own-");
  std::array<std::atomic<int>, kLanes> applied{};
  std::array<int, kLanes> sent{};
  std::atomic<int> wrong{0};
  std::atomic<int> finished{0};
  int submitted = 0;
  {
    DocumentLanes lanes(pool);
    std::mt19937 random(7);
    for (int i = 0; i < kItems; ++i) {
      const int lane = static_cast<int>(random() % kLanes);
      const std::string key = "lane" + std::to_string(lane);
      const unsigned kind = random() % 10;
      ++submitted;
      if (kind < 6) {
        const bool early = random() % 2;
        lanes.submit(key,
                     [&, lane, early, expected = sent[lane]](std::stop_token) {
                       if (applied[lane].load() != expected) ++wrong;
                       applied[lane].fetch_add(1);
                       if (early) release_notification_order();
                       // Work after the ordered steps overlaps later items.
                       std::this_thread::yield();
                       ++finished;
                     },
                     true);
        ++sent[lane];
      } else if (kind < 8) {
        lanes.submit(key,
                     [&, lane, expected = sent[lane]](std::stop_token) {
                       if (applied[lane].load() < expected) ++wrong;
                       ++finished;
                     },
                     false);
      } else {
        lanes.submit_barrier(
            [&, expected = sent]() -> DocumentLanes::Run {
              for (int l = 0; l < kLanes; ++l)
                if (applied[l].load() != expected[l]) ++wrong;
              return [&](std::stop_token) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                ++finished;
              };
            },
            own);
      }
    }
    for (int waited = 0; finished.load() < submitted && waited < 60000; ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    pool.shutdown();
    own.shutdown();
  }
  EXPECT_EQ(finished.load(), submitted);
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace qmk
