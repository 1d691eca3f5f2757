/*
 * Exercises the containers that hold the index: a map and a set split into shards, an interner
 * that shares equal path strings, a cell whose readers keep the snapshot they loaded, and a value
 * made of ordered layers. Map writes go either through the map or through a guard that locks the
 * shard of one key, and both ways must keep the entry counts right. Two tests use threads and
 * assert only what holds under any interleaving; the others run on one thread.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "data/layered_value.h"
#include "index/path_interner.h"
#include "index/sharded_map.h"
#include "utils/shared_str.h"
#include "index/snapshot_cell.h"

namespace qmk {
namespace {

TEST(IndexStore, ShardCountFollowsProcessorCount) {
  const struct {
    unsigned processors;
    std::size_t shards;
  } cases[] = {{0, 4}, {1, 4}, {2, 8}, {3, 16}, {6, 32}, {8, 32}, {12, 64}, {16, 64}, {17, 128}};
  // The results fit four shards per processor, rounded up to a power of two, with 0 counted as 1:
  // 3 gives 12 and so 16, 17 gives 68 and so 128.
  for (const auto& c : cases) EXPECT_EQ(shard_count_for(c.processors), c.shards) << c.processors;
  const ShardedMap<std::string, int> map;
  EXPECT_EQ(map.shard_count(), map_shard_count());
}

TEST(IndexStore, MapOperations) {
  ShardedMap<SharedStr, int> map;
  EXPECT_TRUE(map.empty());
  EXPECT_FALSE(map.get("a").has_value());
  EXPECT_FALSE(map.insert(SharedStr("a"), 1).has_value());
  // insert replaces the value and hands back the one it displaced; a new key gives an empty
  // optional.
  EXPECT_EQ(map.insert(SharedStr("a"), 2), std::optional<int>(1));
  EXPECT_EQ(map.get(std::string_view("a")), std::optional<int>(2));
  EXPECT_FALSE(map.contains("A")) << "case counts";
  map.insert(SharedStr("b"), 3);
  EXPECT_EQ(map.size(), 2u);
  {
    // The braces end the guard before map.get below goes to the same shard.
    auto guard = map.lock_key("b");
    // try_emplace leaves an existing value alone: b keeps 3, not 9, and the increment through the
    // returned pointer makes it 4.
    auto [value, created] = guard.try_emplace(SharedStr("b"), 9);
    EXPECT_FALSE(created);
    *value += 1;
  }
  EXPECT_EQ(map.get("b"), std::optional<int>(4));
  auto removed = map.remove("a");
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(removed->first.view(), "a");
  EXPECT_EQ(removed->second, 2);
  EXPECT_FALSE(map.remove("a").has_value());
  map.clear();
  EXPECT_EQ(map.size(), 0u);
}

// The entry counts behind empty() and the lookup shortcut follow every way of writing, down to empty and back.
TEST(IndexStore, EntryCountsFollowEveryWrite) {
  ShardedMap<std::string, int> map;
  using Map = ShardedMap<std::string, int>;
  // Two keys of different shards: one thread must not hold two guards of one shard.
  const std::string a = "a";
  std::string b = "b";
  while (map.shard_of(b) == map.shard_of(a)) b += "b";
  // The steps run in order on one map, and each row states what is left after it, so a step can't
  // be moved or dropped without adjusting those that follow.
  const struct {
    const char* step;
    void (*apply)(Map&, const std::string& a, const std::string& b);
    bool has_a;
    bool has_b;
  } steps[] = {
      {"insert", [](Map& m, const std::string& a, const std::string& b) { m.insert(a, 1); }, true, false},
      {"remove", [](Map& m, const std::string& a, const std::string& b) { m.remove(a); }, false, false},
      {"guard emplace", [](Map& m, const std::string& a, const std::string& b) { m.lock_key(b).try_emplace(b, 2); }, false, true},
      {"guard erase", [](Map& m, const std::string& a, const std::string& b) { m.lock_key(b).erase(b); }, false, false},
      {"table through guard", [](Map& m, const std::string& a, const std::string& b) { m.lock_key(a).table().emplace(a, 3); }, true, false},
      {"explicit release",
       [](Map& m, const std::string& a, const std::string& b) {
         auto guard = m.lock_key(b);
         guard.insert(b, 4);
         guard.release();
         // A second release must have no effect, nor may the guard's destructor count the insert
         // again.
         guard.release();
       },
       true, true},
      {"moved guard",
       [](Map& m, const std::string& a, const std::string& b) {
         auto first = m.lock_key(a);
         first.erase(a);
         // The lock moves along with the guard. The second erase finds nothing, so the count must
         // fall by one and not by two.
         auto second = std::move(first);
         second.erase(a);
       },
       false, true},
      {"guard replaced by move",
       [](Map& m, const std::string& a, const std::string& b) {
         auto held = m.lock_key(b);
         held.erase(b);
         // The new guard is taken before the old one is let go, so both shards are locked for a
         // moment. With a and b in one shard this line would break the rule stated above.
         held = m.lock_key(a);
         held.insert(a, 5);
       },
       true, false},
      {"replace keeps count", [](Map& m, const std::string& a, const std::string& b) { m.insert(a, 6); }, true, false},
      {"clear", [](Map& m, const std::string& a, const std::string& b) { m.clear(); }, false, false},
      {"insert after clear", [](Map& m, const std::string& a, const std::string& b) { m.insert(b, 7); }, false, true},
  };
  EXPECT_TRUE(map.empty());
  for (const auto& s : steps) {
    s.apply(map, a, b);
    SCOPED_TRACE(s.step);
    EXPECT_EQ(map.empty(), !s.has_a && !s.has_b);
    EXPECT_EQ(map.size(), std::size_t{s.has_a} + std::size_t{s.has_b});
    EXPECT_EQ(map.contains(a), s.has_a);
    EXPECT_EQ(map.get(b).has_value(), s.has_b);
    // Three ways of walking the shards must agree with size(), also when the map is empty.
    std::size_t walked = 0, copied = 0, keys = 0;
    for (std::size_t shard = 0; shard < map.shard_count(); ++shard) {
      map.for_each_in_shard(shard, [&](const std::string&, int) { ++walked; });
      copied += map.copy_shard(shard).size();
      keys += map.keys_of_shard(shard).size();
    }
    EXPECT_EQ(walked, map.size());
    EXPECT_EQ(copied, map.size());
    EXPECT_EQ(keys, map.size());
  }
}

// Readers racing with a writer see a key or not, never a torn state; once the writer is done every key is found.
TEST(IndexStore, LookupsRacingWritesSettle) {
  // With 20 keys in 4 shards, some shard holds at least five, so reader and writer meet often.
  ShardedMap<std::string, int> map(4);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    // Each round empties the map again, which takes the entry counts through zero while the reader
    // is looking.
    for (int round = 0; round < 200; ++round) {
      for (int i = 0; i < 20; ++i) map.insert(std::to_string(i), i);
      for (int i = 0; i < 20; ++i) map.remove(std::to_string(i));
    }
    for (int i = 0; i < 20; ++i) map.insert(std::to_string(i), i);
    // Set after the final inserts, so the reader keeps racing with those too.
    done = true;
  });
  std::thread reader([&] {
    while (!done)
      for (int i = 0; i < 20; ++i)
        if (auto v = map.get(std::to_string(i))) {
          // Key i is only ever stored with value i; a missing key is fine, another number is not.
          EXPECT_EQ(*v, i);
        }
  });
  writer.join();
  reader.join();
  EXPECT_FALSE(map.empty());
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(map.contains(std::to_string(i))) << i;
}

TEST(IndexStore, NumericAndPairKeys) {
  ShardedMap<std::uint32_t, std::string> ids;
  ids.insert(42u, "x");
  EXPECT_EQ(ids.get(42u), std::optional<std::string>("x"));
  EXPECT_FALSE(ids.contains(43u));

  ShardedSet<std::pair<SharedStr, SharedStr>> pairs;
  // The set returns true for a new element, whereas the map's insert returns a filled optional for
  // a key it already had.
  EXPECT_TRUE(pairs.insert({SharedStr("english"), SharedStr("KEY")}));
  EXPECT_FALSE(pairs.insert({SharedStr("english"), SharedStr("KEY")}));
  // A pair of views finds a pair of SharedStr, so a lookup needs no owned strings.
  EXPECT_TRUE(pairs.contains(std::pair<std::string_view, std::string_view>("english", "KEY")));
  EXPECT_FALSE(pairs.contains(std::pair<std::string_view, std::string_view>("german", "KEY")));
}

TEST(IndexStore, ShardWalkSeesEveryEntryOnce) {
  ShardedMap<std::string, int> map;
  for (int i = 0; i < 1000; ++i) map.insert(std::to_string(i), i);
  std::vector<bool> seen(1000);
  for (std::size_t s = 0; s < map.shard_count(); ++s)
    for (const auto& [k, v] : map.copy_shard(s)) {
      // Values equal their keys, 0 to 999, and serve as positions in seen; an entry met twice
      // fails here, a missed one in the count below.
      EXPECT_FALSE(seen[v]);
      seen[v] = true;
    }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 1000);
}

TEST(IndexStore, InternerSharesAndPurges) {
  PathInterner interner;
  SharedStr a = interner.intern("C:/mod/a.txt");
  SharedStr b = interner.intern("C:/mod/a.txt");
  EXPECT_TRUE(a.same_buffer(b));
  SharedStr other = interner.intern("C:/mod/b.txt");
  EXPECT_EQ(interner.size(), 2u);

  // Held strings survive a purge; the one only the interner holds goes.
  other = SharedStr();
  // purge returns how many strings it dropped: just b.txt, since a and b still hold the other.
  EXPECT_EQ(interner.purge(), 1u);
  EXPECT_EQ(interner.size(), 1u);
  EXPECT_TRUE(interner.intern("C:/mod/a.txt").same_buffer(a));

  const std::string old_text = "C:/mod/a.txt";
  const void* old_buffer = a.data();
  // Both handles have to go, as either one would keep the string through the purge.
  a = SharedStr();
  b = SharedStr();
  EXPECT_EQ(interner.purge(), 1u);
  SharedStr again = interner.intern(old_text);
  EXPECT_EQ(again.view(), old_text);
  EXPECT_EQ(interner.size(), 1u);
  (void)old_buffer;
}

TEST(IndexStore, InternerRaceYieldsOneString) {
  PathInterner interner;
  // Sized before the threads start, so each writes its own element and the vector never
  // reallocates.
  std::vector<SharedStr> got(8);
  std::vector<std::thread> threads;
  // t is captured by value because the loop goes on changing it.
  for (int t = 0; t < 8; ++t) threads.emplace_back([&, t] { got[t] = interner.intern("same/path.txt"); });
  for (auto& th : threads) th.join();
  for (const auto& s : got) EXPECT_TRUE(s.same_buffer(got[0]));
}

TEST(IndexStore, SnapshotReaderKeepsItsView) {
  SnapshotCell<std::vector<int>> cell;
  // A fresh cell yields an empty object, not a null pointer.
  EXPECT_TRUE(cell.load()->empty());
  cell.store(std::make_shared<const std::vector<int>>(std::vector<int>{1, 2}));
  auto held = cell.load();
  cell.store(std::make_shared<const std::vector<int>>(std::vector<int>{3}));
  EXPECT_EQ(*held, (std::vector<int>{1, 2}));
  EXPECT_EQ(*cell.load(), (std::vector<int>{3}));
}

struct Layer {
  std::string file;
  int value = 0;
};

// Lists the layers from lowest to highest; the last one is the current one.
std::vector<int> values_of(const LayeredValue<Layer>& v) {
  std::vector<int> out;
  for (const auto& l : v.layers()) out.push_back(l.value);
  return out;
}

TEST(LayeredValueTest, InsertAndCurrent) {
  LayeredValue<Layer> v(Layer{"g", 1});
  EXPECT_EQ(v.len(), 1u);
  EXPECT_EQ(v.current().value, 1);
  v.insert_layer(0, Layer{"x", 0});
  EXPECT_EQ(v.current().value, 1) << "a layer inserted in front leaves the current one";
  // Position 2 equals the length, so this appends and the new layer becomes current.
  v.insert_layer(2, Layer{"w", 2});
  EXPECT_EQ(v.current().value, 2);
  EXPECT_EQ(values_of(v), (std::vector<int>{0, 1, 2}));
  // With three layers, 3 would still append; 4 would leave a gap and throws.
  EXPECT_THROW(v.insert_layer(4, Layer{"z", 9}), std::logic_error);
}

TEST(LayeredValueTest, RemoveLayersKeepsOrderAndReportsRest) {
  LayeredValue<Layer> v(Layer{"a", 1});
  v.push_layer(Layer{"b", 2});
  v.push_layer(Layer{"a", 3});
  v.push_layer(Layer{"c", 4});
  // The result tells whether any layer is left, not whether one was removed.
  EXPECT_TRUE(v.remove_layers([](const Layer& l) { return l.file == "nobody"; }));
  EXPECT_EQ(values_of(v), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(v.remove_layers([](const Layer& l) { return l.file == "a"; }));
  EXPECT_EQ(values_of(v), (std::vector<int>{2, 4}));
  // False tells the owner of the value to drop its entry, because current() throws on a value
  // without layers.
  EXPECT_FALSE(v.remove_layers([](const Layer&) { return true; }));
  EXPECT_EQ(v.len(), 0u);
  try {
    (void)v.current();
    FAIL() << "no assertion";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "LayeredValue is empty \xE2\x80\x94 stale map entry");
    // Counted in bytes: the dash takes three in UTF-8, so 39 characters make 41.
    EXPECT_EQ(std::string(e.what()).size(), 41u);
  }
}

}  // namespace
}  // namespace qmk
