/*
 * Chooses the shard count for maps and hands out seeds and ids. The count and the process seed are
 * fixed on first use; atomic counters set each map's seed and id apart, even across threads.
 */
#include "index/sharded_map.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace qmk {

std::size_t shard_count_for(unsigned processors) {
  // hardware_concurrency may return 0 when the count is unknown.
  if (processors == 0) return 4;
  const std::size_t want = static_cast<std::size_t>(processors) * 4;
  // Rounds up to a power of two: 6 processors want 24 and get 32.
  std::size_t n = 1;
  while (n < want) n <<= 1;
  return n;
}

std::size_t map_shard_count() {
  static const std::size_t count = shard_count_for(std::thread::hardware_concurrency());
  return count;
}

namespace detail {

std::uint64_t new_map_seed() {
  static const std::uint64_t process_seed = [] {
    std::random_device rd;
    std::uint64_t s = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
    return s ^ static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }();
  static std::atomic<std::uint64_t> counter{0};
  // splitmix64 over the process seed and a counter: a distinct seed per map.
  std::uint64_t z = process_seed + 0x9e3779b97f4a7c15ULL * (counter.fetch_add(1, std::memory_order_relaxed) + 1);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::uint64_t new_map_id() {
  // Ids count up from 1, so 0 is not handed out.
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace detail
}  // namespace qmk
