#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "index/index_versions.h"
#include "index/sharded_map.h"
#include "index/snapshot_cell.h"

namespace qmk {
namespace {

constexpr int kKeys = 48;
// At least so many commits, and on until the readers have checked so often.
constexpr int kCommits = 2000;
constexpr long kChecks = 2000;

// Readers registered between commits, each given its limit by the first
// commit after it, as the server's readers are.
class Readers {
 public:
  std::shared_ptr<IndexView> join() {
    std::lock_guard lock(mutex_);
    auto view = std::make_shared<IndexView>();
    views_.push_back(view);
    return view;
  }
  void leave(const std::shared_ptr<IndexView>& view) {
    std::uint64_t limit = kNoIndexLimit;
    {
      std::lock_guard lock(mutex_);
      std::erase(views_, view);
      limit = view->limit();
    }
    if (limit != kNoIndexLimit) release_index_limit(limit);
  }
  std::uint64_t begin_commit() {
    const std::uint64_t commit = next_index_commit();
    std::lock_guard lock(mutex_);
    for (const auto& view : views_) {
      if (view->limit() != kNoIndexLimit) continue;
      hold_index_limit(commit);
      view->set_limit(commit);
    }
    return commit;
  }

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<IndexView>> views_;
};

// Commits that set every key (and a cell) to their own number, some of them
// dropping half the keys, while readers that joined between two commits read
// on through their views: each reader sees one state throughout, the one
// before the first commit after it joined, on every way of reading.
TEST(IndexVersionsStress, AReaderSeesOneStateWhateverCommitsCome) {
  ShardedMap<std::string, int> map;
  SnapshotCell<int> cell(std::make_shared<const int>(0));
  for (int k = 0; k < kKeys; ++k) map.insert("k" + std::to_string(k), 0);
  Readers readers;
  // Held for a whole commit: readers join between commits.
  std::mutex commits;
  std::atomic<int> done{0};
  std::atomic<long> checks{0};
  std::atomic<bool> stop{false};

  std::thread writer([&] {
    for (int n = 1; n <= kCommits || (checks.load() < kChecks && n < 100 * kCommits); ++n) {
      std::lock_guard lock(commits);
      const IndexCommitScope scope(readers.begin_commit());
      const bool drop = n % 7 == 0;
      for (int k = 0; k < kKeys; ++k) {
        const std::string key = "k" + std::to_string(k);
        if (drop && k % 2 == 0) {
          map.remove(key);
        } else {
          auto guard = map.lock_key(key);
          *guard.try_emplace(key, 0).first = n;
        }
      }
      cell.store(std::make_shared<const int>(n));
      done.store(n);
      // Readers join between commits now and then.
      if (n % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    stop = true;
  });

  auto reader = [&] {
    while (!stop.load()) {
      std::shared_ptr<IndexView> view;
      int state = 0;
      {
        std::lock_guard lock(commits);
        view = readers.join();
        state = done.load();
      }
      const bool dropped = state > 0 && state % 7 == 0;
      {
        const IndexViewScope scope(view);
        for (int pass = 0; pass < 3; ++pass) {
          for (int k = 0; k < kKeys; ++k) {
            const auto value = map.get("k" + std::to_string(k));
            if (dropped && k % 2 == 0) {
              EXPECT_FALSE(value.has_value()) << "state " << state << " key " << k;
            } else {
              EXPECT_EQ(value, std::optional<int>(state)) << "key " << k;
            }
          }
          int entries = 0;
          for (std::size_t s = 0; s < map.shard_count(); ++s)
            map.for_each_in_shard(s, [&](const std::string&, int value) {
              ++entries;
              EXPECT_EQ(value, state);
            });
          EXPECT_EQ(entries, dropped ? kKeys / 2 : kKeys);
          EXPECT_EQ(*cell.load(), state);
          checks.fetch_add(1);
          std::this_thread::yield();
        }
      }
      readers.leave(view);
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back(reader);
  writer.join();
  for (auto& t : threads) t.join();
  EXPECT_GE(checks.load(), kChecks);
  EXPECT_EQ(oldest_index_limit(), kNoIndexLimit);
}

}  // namespace
}  // namespace qmk
