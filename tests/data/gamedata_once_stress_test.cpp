#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "data/game_lookups.h"
#include "data/hoi4_data.h"

namespace qmk {
namespace {

// Many threads make the first use of the database at once: one load, one
// value, and every lookup answers from it.
TEST(GameDataOnceStress, ConcurrentFirstUseLoadsOnce) {
  constexpr int kThreads = 8;
  std::array<const AllDataV2*, kThreads> seen{};
  std::array<const HOI4Entity*, kThreads> found{};
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      found[i] = find_entity(i % 2 == 0 ? "add_political_power" : "Add_Political_Power");
      seen[i] = &*GAME_DATA;
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(seen[i], seen[0]);
    EXPECT_NE(found[i], nullptr);
    EXPECT_EQ(found[i], found[0]);
  }
  EXPECT_EQ(&GAME_EFFECTS->at("add_political_power"), found[0]);
}

}  // namespace
}  // namespace qmk
