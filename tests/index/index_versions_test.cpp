#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "index/index_versions.h"
#include "index/parallel_shards.h"
#include "index/sharded_map.h"
#include "index/snapshot_cell.h"

namespace qmk {
namespace {

using Map = ShardedMap<std::string, int>;
using Contents = std::map<std::string, int>;

// A reader's view that a commit has given its limit; the limit is held
// while it lives.
struct LimitedView {
  std::shared_ptr<IndexView> view = std::make_shared<IndexView>();
  std::uint64_t limit = 0;
  explicit LimitedView(std::uint64_t commit) : limit(commit) {
    hold_index_limit(commit);
    view->set_limit(commit);
  }
  ~LimitedView() { release_index_limit(limit); }
};

// Everything the map's readers answer, which must agree: the entries shard
// by shard, and each key looked up alone.
Contents contents(const Map& map, const std::vector<std::string>& keys) {
  Contents out;
  for (std::size_t s = 0; s < map.shard_count(); ++s)
    map.for_each_in_shard(s, [&](const std::string& k, int v) { out[k] = v; });
  Contents copied;
  for (std::size_t s = 0; s < map.shard_count(); ++s)
    for (auto& [k, v] : map.copy_shard(s)) copied[k] = v;
  EXPECT_EQ(copied, out);
  for (const std::string& key : keys) {
    const auto it = out.find(key);
    EXPECT_EQ(map.get(key), it == out.end() ? std::nullopt : std::optional<int>(it->second)) << key;
    EXPECT_EQ(map.contains(key), it != out.end()) << key;
  }
  EXPECT_EQ(map.size(), out.size());
  EXPECT_EQ(map.empty(), out.empty());
  std::vector<std::string> keys_seen = map.keys();
  std::sort(keys_seen.begin(), keys_seen.end());
  std::vector<std::string> expected_keys;
  for (const auto& [k, v] : out) expected_keys.push_back(k);
  EXPECT_EQ(keys_seen, expected_keys);
  return out;
}

// A reader whose view a commit limited reads the map as it stood before that
// commit, whichever way the commit wrote; a reader without a view reads it
// as it stands.
TEST(IndexVersions, AViewReadsTheMapAsItStoodBeforeItsLimit) {
  const Contents before = {{"a", 1}, {"b", 2}, {"c", 3}};
  const std::vector<std::string> keys = {"a", "b", "c", "d"};
  const struct {
    const char* name;
    std::function<void(Map&)> write;
    Contents after;
  } cases[] = {
      {"insert a new key", [](Map& m) { m.insert("d", 4); }, {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}}},
      {"replace a value", [](Map& m) { m.insert("a", 10); }, {{"a", 10}, {"b", 2}, {"c", 3}}},
      {"remove a key", [](Map& m) { m.remove("b"); }, {{"a", 1}, {"c", 3}}},
      {"change a value found through a guard",
       [](Map& m) {
         auto guard = m.lock_key("c");
         *guard.find("c") += 30;
       },
       {{"a", 1}, {"b", 2}, {"c", 33}}},
      {"change a value emplaced through a guard",
       [](Map& m) {
         auto guard = m.lock_key("a");
         *guard.try_emplace("a", 0).first += 5;
       },
       {{"a", 6}, {"b", 2}, {"c", 3}}},
      {"write one key twice",
       [](Map& m) {
         m.insert("a", 7);
         m.insert("a", 8);
         m.remove("a");
         m.insert("d", 9);
       },
       {{"b", 2}, {"c", 3}, {"d", 9}}},
      {"sweep",
       [](Map& m) {
         for (std::size_t s = 0; s < m.shard_count(); ++s)
           m.lock_shard(s).sweep([](const int& v) { return v != 1; },
                                 [](int& v) {
                                   v *= 10;
                                   return v != 20;
                                 });
       },
       {{"a", 1}, {"c", 30}}},
      {"clear", [](Map& m) { m.clear(); }, {}},
      {"the whole table",
       [](Map& m) {
         for (std::size_t s = 0; s < m.shard_count(); ++s) m.lock_shard(s).table().clear();
         m.insert("e", 5);
       },
       {{"e", 5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Map map;
    for (const auto& [k, v] : before) map.insert(k, v);
    const std::uint64_t commit = next_index_commit();
    const LimitedView reader(commit);
    {
      const IndexCommitScope scope(commit);
      c.write(map);
    }
    EXPECT_EQ(contents(map, keys), c.after);
    {
      const IndexViewScope view(reader.view);
      EXPECT_EQ(contents(map, keys), before);
    }
  }
}

// Two readers limited by two commits: each reads the state before its own.
TEST(IndexVersions, EachViewReadsTheStateBeforeItsOwnLimit) {
  Map map;
  map.insert("a", 1);
  const std::uint64_t first = next_index_commit();
  const LimitedView oldest(first);
  {
    const IndexCommitScope scope(first);
    map.insert("a", 2);
    map.insert("b", 1);
  }
  const std::uint64_t second = next_index_commit();
  const LimitedView newer(second);
  {
    const IndexCommitScope scope(second);
    map.insert("a", 3);
    map.remove("b");
  }
  const std::vector<std::string> keys = {"a", "b"};
  EXPECT_EQ(contents(map, keys), (Contents{{"a", 3}}));
  {
    const IndexViewScope view(oldest.view);
    EXPECT_EQ(contents(map, keys), (Contents{{"a", 1}}));
  }
  {
    const IndexViewScope view(newer.view);
    EXPECT_EQ(contents(map, keys), (Contents{{"a", 2}, {"b", 1}}));
  }
}

// Values are kept only while a limit asks for them: a commit no view must
// not see keeps nothing, and once the last limit goes the kept values go,
// so a view that reads on sees the map as it stands.
TEST(IndexVersions, KeptValuesLastAsLongAsALimitNeedsThem) {
  Map map;
  map.insert("a", 1);
  const auto view = std::make_shared<IndexView>();
  {
    const IndexCommitScope scope(next_index_commit());
    EXPECT_EQ(index_commit_to_keep(), 0u);
    map.insert("a", 2);
  }
  {
    const IndexViewScope scope(view);
    EXPECT_EQ(map.get("a"), std::optional<int>(2)) << "no limit: the map as it stands";
  }
  {
    const std::uint64_t commit = next_index_commit();
    const LimitedView reader(commit);
    {
      const IndexCommitScope scope(commit);
      EXPECT_EQ(index_commit_to_keep(), commit);
      map.insert("a", 3);
    }
    view->set_limit(commit);
    const IndexViewScope scope(view);
    EXPECT_EQ(map.get("a"), std::optional<int>(2));
    EXPECT_FALSE(map.reads_as_it_stands());
  }
  // The limit was released with `reader`: nothing is kept any more.
  EXPECT_EQ(oldest_index_limit(), kNoIndexLimit);
  const IndexViewScope scope(view);
  EXPECT_EQ(map.get("a"), std::optional<int>(3));
}

TEST(IndexVersions, ACellLoadsTheTableStoredBeforeTheViewsLimit) {
  SnapshotCell<int> cell(std::make_shared<const int>(1));
  const std::uint64_t commit = next_index_commit();
  auto reader = std::make_unique<LimitedView>(commit);
  {
    const IndexCommitScope scope(commit);
    cell.store(std::make_shared<const int>(2));
    cell.store(std::make_shared<const int>(3));
  }
  EXPECT_EQ(*cell.load(), 3);
  const auto view = reader->view;
  {
    const IndexViewScope scope(view);
    EXPECT_EQ(*cell.load(), 1);
  }
  reader.reset();
  const IndexViewScope scope(view);
  EXPECT_EQ(*cell.load(), 3) << "kept tables go with the last limit";
}

// Work a reader hands to the thread pool reads through its view.
TEST(IndexVersions, AViewGoesWithTheWorkItHandsToThePool) {
  Map map;
  for (int i = 0; i < 64; ++i) map.insert("k" + std::to_string(i), 1);
  const std::uint64_t commit = next_index_commit();
  const LimitedView reader(commit);
  {
    const IndexCommitScope scope(commit);
    for (int i = 0; i < 64; ++i) map.insert("k" + std::to_string(i), 2);
  }
  const IndexViewScope scope(reader.view);
  std::vector<int> seen(64, 0);
  parallel_for_each_index(seen.size(), [&](std::size_t i) { seen[i] = map.get("k" + std::to_string(i)).value_or(0); });
  EXPECT_EQ(seen, std::vector<int>(64, 1));
}

}  // namespace
}  // namespace qmk
