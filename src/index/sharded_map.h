#pragma once

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "index/index_versions.h"
#include "utils/shared_str.h"

namespace qmk {

// Shard count for a machine with `processors` logical processors: the smallest
// power of two not below 4 * processors; 4 when the count is 0.
std::size_t shard_count_for(unsigned processors);

// The shard count of every map of this process, computed once.
std::size_t map_shard_count();

namespace detail {

// Keys are hashed and compared through one canonical form, so that owned,
// shared and borrowed texts meet in one table.
inline std::string_view key_form(const SharedStr& s) { return s.view(); }
inline std::string_view key_form(const std::string& s) { return s; }
inline std::string_view key_form(std::string_view s) { return s; }
inline std::string_view key_form(const char* s) { return s; }
template <class T>
  requires std::is_integral_v<T>
T key_form(T v) {
  return v;
}
template <class A, class B>
auto key_form(const std::pair<A, B>& p) {
  return std::pair(key_form(p.first), key_form(p.second));
}

// A fresh random hash seed; every map takes its own.
std::uint64_t new_map_seed();

// A number no other map of this process has had.
std::uint64_t new_map_id();

}  // namespace detail

struct SeededHash {
  using is_transparent = void;
  std::uint64_t seed = 0;
  template <class T>
  std::size_t operator()(const T& v) const {
    return absl::HashOf(seed, detail::key_form(v));
  }
};

struct KeyFormEq {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return detail::key_form(a) == detail::key_form(b);
  }
};

// Concurrent hash map split into shards, each an ordinary hash table behind a
// reader-writer lock. Readers copy out and hold no lock afterwards. Entry
// counts, kept by the writers before they unlock, let lookups into an empty
// map or shard answer without hashing or locking. Changes
// that must read first go through a WriteGuard, which keeps one shard
// write-locked; while a guard lives the same thread must not call into the
// same map again.
//
// A thread with a view of the index (index_versions.h) reads the map as it
// stood before the view's limit: while a commit that some view must not see
// writes, each shard keeps the value every key had before it (once per key
// and commit), and such a reader takes it from there.
template <class K, class V>
class ShardedMap {
 public:
  using key_type = K;
  using mapped_type = V;
  using Table = absl::flat_hash_map<K, V, SeededHash, KeyFormEq>;

 private:
  struct Shard;

 public:

  // Exclusive access to one shard. Pointers it hands out stay valid until
  // the next insertion or erasure through it, or until it is released.
  class WriteGuard {
   public:
    WriteGuard(WriteGuard&& other) noexcept
        : lock_(std::move(other.lock_)), table_(other.table_), map_(other.map_), shard_(other.shard_),
          size_before_(other.size_before_) {}
    WriteGuard& operator=(WriteGuard&& other) noexcept {
      if (this != &other) {
        release();
        lock_ = std::move(other.lock_);
        table_ = other.table_;
        map_ = other.map_;
        shard_ = other.shard_;
        size_before_ = other.size_before_;
      }
      return *this;
    }
    ~WriteGuard() { release(); }

    // The whole table, to change as the caller likes: a view that must not
    // see the change keeps every entry of the shard first.
    Table& table() {
      if (const std::uint64_t commit = map_->versioned_ ? index_commit_to_keep() : 0)
        for (const auto& entry : *table_) map_->keep(*shard_, entry.first, commit);
      return *table_;
    }

    template <class Q>
    V* find(const Q& key) {
      auto it = table_->find(key);
      if (it == table_->end()) return nullptr;
      keep(it->first);
      return &it->second;
    }
    // The entry of `key`, created from `args` when missing; the flag tells
    // whether it was created.
    template <class... Args>
    std::pair<V*, bool> try_emplace(K key, Args&&... args) {
      keep(key);
      auto [it, inserted] = table_->try_emplace(std::move(key), std::forward<Args>(args)...);
      return {&it->second, inserted};
    }
    // Inserts or replaces; gives back the replaced value.
    std::optional<V> insert(K key, V value) {
      keep(key);
      auto [it, inserted] = table_->try_emplace(std::move(key), std::move(value));
      if (inserted) return std::nullopt;
      return std::exchange(it->second, std::move(value));
    }
    template <class Q>
    std::optional<std::pair<K, V>> erase(const Q& key) {
      auto it = table_->find(key);
      if (it == table_->end()) return std::nullopt;
      keep(it->first);
      std::pair<K, V> out{it->first, std::move(it->second)};
      table_->erase(it);
      return out;
    }
    // Calls `change(value)` for every entry for which `touches(value)` holds;
    // the entry goes when `change` answers false.
    template <class Touches, class Change>
    void sweep(Touches&& touches, Change&& change) {
      for (auto it = table_->begin(); it != table_->end();) {
        if (!touches(std::as_const(it->second))) {
          ++it;
          continue;
        }
        keep(it->first);
        if (change(it->second))
          ++it;
        else
          table_->erase(it++);
      }
    }
    void release() {
      if (!lock_.owns_lock()) return;
      map_->publish_size(*shard_, size_before_, table_->size());
      map_->generation_.fetch_add(1, std::memory_order_acq_rel);
      lock_.unlock();
    }

   private:
    friend class ShardedMap;
    WriteGuard(std::unique_lock<std::shared_mutex> lock, ShardedMap* map, Shard* shard)
        : lock_(std::move(lock)), table_(&shard->table), map_(map), shard_(shard), size_before_(table_->size()) {}
    // Before `key` changes.
    void keep(const K& key) {
      if (!map_->versioned_) return;
      if (const std::uint64_t commit = index_commit_to_keep()) map_->keep(*shard_, key, commit);
    }
    std::unique_lock<std::shared_mutex> lock_;
    Table* table_;
    ShardedMap* map_;
    Shard* shard_;
    std::size_t size_before_;
  };

  // A map outside the index, whose old values no view reads.
  struct Unversioned {};

  ShardedMap() : ShardedMap(map_shard_count()) {}
  explicit ShardedMap(Unversioned) : ShardedMap(map_shard_count()) { versioned_ = false; }
  explicit ShardedMap(std::size_t shards) : hash_{detail::new_map_seed()} {
    std::size_t n = 1;
    while (n < shards) n <<= 1;
    shift_ = 64;
    for (std::size_t m = n; m > 1; m >>= 1) --shift_;
    shards_ = std::vector<Shard>(n);
    for (auto& s : shards_) s.table = Table(0, hash_, KeyFormEq{});
  }
  ShardedMap(const ShardedMap&) = delete;
  ShardedMap& operator=(const ShardedMap&) = delete;

  std::size_t shard_count() const { return shards_.size(); }

  template <class Q>
  std::size_t shard_of(const Q& key) const {
    return shard_index(hash_(key));
  }

  template <class Q>
  bool contains(const Q& key) const {
    return read_value(key, [](const V&) { return true; }).has_value();
  }

  // A copy of the value of `key`.
  template <class Q>
  std::optional<V> get(const Q& key) const {
    return read_value(key, [](const V& v) { return v; });
  }

  // Inserts or replaces; gives back the replaced value.
  std::optional<V> insert(K key, V value) { return lock_key(key).insert(std::move(key), std::move(value)); }

  // Removes `key`; gives back the removed key and value.
  template <class Q>
  std::optional<std::pair<K, V>> remove(const Q& key) {
    return lock_key(key).erase(key);
  }

  void clear() {
    for (auto& s : shards_) {
      Table dropped(0, hash_, KeyFormEq{});
      {
        std::unique_lock lock(s.mu);
        if (const std::uint64_t commit = versioned_ ? index_commit_to_keep() : 0)
          for (const auto& entry : s.table) keep(s, entry.first, commit);
        dropped.swap(s.table);
        publish_size(s, dropped.size(), 0);
        generation_.fetch_add(1, std::memory_order_acq_rel);
      }
    }
  }

  // Sum of the shard sizes, one shard at a time (not one consistent count).
  std::size_t size() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < shards_.size(); ++i) {
      std::shared_lock lock(shards_[i].mu);
      if (const std::uint64_t limit = limit_under_lock(shards_[i])) {
        lock.unlock();
        for_each_at(i, limit, [&](const K&, const V&) { ++n; });
        continue;
      }
      n += shards_[i].table.size();
    }
    return n;
  }
  // No entry in any shard, as the writers that have unlocked left it.
  bool empty() const {
    const bool now = total_.load(std::memory_order_acquire) == 0;
    const IndexView* view = current_index_view();
    if (!view || view->limit() == kNoIndexLimit || kept_keys_.load(std::memory_order_acquire) == 0) return now;
    return size() == 0;
  }

  // Which map this is and how often it was written: a table derived from it
  // while both stay the same is still current. Read the version before
  // deriving, so a write during the walk makes the stored version stale.
  struct Version {
    std::uint64_t map = 0;
    std::uint64_t generation = 0;
    friend bool operator==(const Version&, const Version&) = default;
  };
  Version version() const { return {id_, generation_.load(std::memory_order_acquire)}; }
  // Whether the calling thread reads the map as it stands: no view, or no
  // commit since its limit wrote the map. Ask after `version()`: a table
  // derived for the map as it stands serves only such a reader.
  bool reads_as_it_stands() const {
    const IndexView* view = current_index_view();
    if (!view) return true;
    const std::uint64_t limit = view->limit();
    return limit == kNoIndexLimit || last_kept_.load(std::memory_order_acquire) < limit;
  }

  // Copies of the entries of one shard, taken under its read lock.
  std::vector<std::pair<K, V>> copy_shard(std::size_t index) const {
    std::vector<std::pair<K, V>> out;
    for_each_in_shard(index, [&](const K& k, const V& v) { out.emplace_back(k, v); });
    return out;
  }

  // Calls `fn(key, value)` for every entry of one shard under its read lock.
  // `fn` must not touch any map of the index (this one or another): it reads
  // its arguments and writes to buffers of its own, nothing else.
  template <class Fn>
  void for_each_in_shard(std::size_t index, Fn&& fn) const {
    const Shard& s = shards_[index];
    if (const std::uint64_t limit = view_limit(s)) {
      for_each_at(index, limit, fn);
      return;
    }
    if (s.count.load(std::memory_order_acquire) == 0) {
      // Still empty, or a view's limit came meanwhile: read again as it sees.
      if (const std::uint64_t limit = view_limit(s)) for_each_at(index, limit, fn);
      return;
    }
    std::shared_lock lock(s.mu);
    if (const std::uint64_t limit = limit_under_lock(s)) {
      lock.unlock();
      for_each_at(index, limit, fn);
      return;
    }
    for (const auto& [k, v] : s.table) fn(k, v);
  }

  // Copies of the keys of one shard.
  std::vector<K> keys_of_shard(std::size_t index) const {
    std::vector<K> out;
    for_each_in_shard(index, [&](const K& k, const V&) { out.push_back(k); });
    return out;
  }

  std::vector<K> keys() const {
    std::vector<K> out;
    for (std::size_t i = 0; i < shards_.size(); ++i) {
      auto part = keys_of_shard(i);
      out.insert(out.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    return out;
  }

  template <class Q>
  WriteGuard lock_key(const Q& key) {
    return lock_shard(shard_of(key));
  }
  WriteGuard lock_shard(std::size_t index) {
    Shard& s = shards_[index];
    return WriteGuard(std::unique_lock(s.mu), this, &s);
  }

 protected:
  // Runs `read` on the value of `key` under the shard's read lock. Only the
  // typed readers of this library use it, with projections that never call
  // back into a map.
  template <class Q, class Read>
  auto read_value(const Q& key, Read&& read) const -> std::optional<std::invoke_result_t<Read, const V&>> {
    const Shard& s = shards_[shard_of(key)];
    if (total_.load(std::memory_order_acquire) == 0 || s.count.load(std::memory_order_acquire) == 0) {
      // Empty as it stands; a view may still see an entry the map lost since.
      if (!view_limit(s)) return std::nullopt;
    }
    std::shared_lock lock(s.mu);
    const V* value = nullptr;
    if (const std::uint64_t limit = limit_under_lock(s)) {
      value = value_at(s, key, limit);
    } else {
      auto it = s.table.find(key);
      if (it != s.table.end()) value = &it->second;
    }
    if (!value) return std::nullopt;
    return read(*value);
  }

 private:
  // The values of the keys a commit changed while a view must not see it:
  // per key, the commit and the value before it (none: no entry), oldest first.
  using Before = std::pair<std::uint64_t, std::optional<V>>;
  using KeptTable = absl::flat_hash_map<K, std::vector<Before>, SeededHash, KeyFormEq>;

  struct Shard {
    mutable std::shared_mutex mu;
    Table table;
    std::atomic<std::size_t> count{0};  // the table's size, stored under the write lock
    std::unique_ptr<KeptTable> kept;    // made at the first value kept
    std::atomic<std::size_t> kept_count{0};
  };

  // The calling thread's limit when it must read the shard as it stood
  // before it (a view with a limit, and values kept in the shard); 0 when it
  // reads the shard as it stands. Without the shard's lock the answer only
  // says which way to look; `limit_under_lock` decides.
  static std::uint64_t view_limit(const Shard& s) {
    const IndexView* view = current_index_view();
    if (!view) return 0;
    const std::uint64_t limit = view->limit();
    if (limit == kNoIndexLimit || s.kept_count.load(std::memory_order_acquire) == 0) return 0;
    return limit;
  }
  // The same, under the shard's lock: a commit's values are kept before it
  // writes, and a view's limit set before the commit takes any lock.
  static std::uint64_t limit_under_lock(const Shard& s) {
    const IndexView* view = current_index_view();
    if (!view || !s.kept) return 0;
    const std::uint64_t limit = view->limit();
    return limit == kNoIndexLimit ? 0 : limit;
  }

  // Under the shard's lock: the value of `key` before commit `limit`.
  template <class Q>
  const V* value_at(const Shard& s, const Q& key, std::uint64_t limit) const {
    if (s.kept) {
      if (const auto it = s.kept->find(key); it != s.kept->end())
        for (const Before& before : it->second)
          if (before.first >= limit) return before.second ? &*before.second : nullptr;
    }
    const auto it = s.table.find(key);
    return it == s.table.end() ? nullptr : &it->second;
  }

  // Every entry of the shard as it stood before commit `limit`.
  template <class Fn>
  void for_each_at(std::size_t index, std::uint64_t limit, Fn&& fn) const {
    const Shard& s = shards_[index];
    std::shared_lock lock(s.mu);
    for (const auto& [k, v] : s.table)
      if (const V* value = value_at(s, k, limit)) fn(k, *value);
    if (!s.kept) return;
    for (const auto& [k, befores] : *s.kept) {
      if (s.table.contains(k)) continue;
      if (const V* value = value_at(s, k, limit)) fn(k, *value);
    }
  }

  // Under the shard's write lock, before the value of `key` changes in
  // commit `commit`: keeps the value it has now, once per commit.
  void keep(Shard& s, const K& key, std::uint64_t commit) {
    if (!s.kept) s.kept = std::make_unique<KeptTable>(0, hash_, KeyFormEq{});
    auto [it, added] = s.kept->try_emplace(key);
    std::vector<Before>& befores = it->second;
    const std::uint64_t oldest = oldest_index_limit();
    std::erase_if(befores, [&](const Before& b) { return b.first < oldest; });
    if (!befores.empty() && befores.back().first == commit) return;
    const auto current = s.table.find(key);
    befores.emplace_back(commit, current == s.table.end() ? std::nullopt : std::optional<V>(current->second));
    if (added) {
      s.kept_count.fetch_add(1, std::memory_order_acq_rel);
      kept_keys_.fetch_add(1, std::memory_order_acq_rel);
    }
    std::uint64_t last = last_kept_.load(std::memory_order_relaxed);
    while (last < commit && !last_kept_.compare_exchange_weak(last, commit, std::memory_order_acq_rel)) {
    }
  }

  // Drops the values kept for commits before the oldest limit held (every
  // value when none is), read under each shard's lock.
  void drop_unneeded_kept() {
    if (kept_keys_.load(std::memory_order_acquire) == 0) return;
    for (Shard& s : shards_) {
      if (s.kept_count.load(std::memory_order_acquire) == 0) continue;
      std::unique_ptr<KeptTable> dropped;  // freed outside the lock
      {
        std::unique_lock lock(s.mu);
        if (!s.kept) continue;
        const std::uint64_t oldest = oldest_index_limit();
        std::size_t gone = 0;
        for (auto it = s.kept->begin(); it != s.kept->end();) {
          std::erase_if(it->second, [&](const Before& b) { return b.first < oldest; });
          if (it->second.empty()) {
            s.kept->erase(it++);
            ++gone;
          } else {
            ++it;
          }
        }
        s.kept_count.fetch_sub(gone, std::memory_order_acq_rel);
        kept_keys_.fetch_sub(gone, std::memory_order_acq_rel);
        if (s.kept->empty()) dropped = std::move(s.kept);
      }
    }
  }

  // Called under the shard's write lock.
  void publish_size(Shard& s, std::size_t before, std::size_t after) {
    if (before == after) return;
    s.count.store(after, std::memory_order_release);
    if (after > before)
      total_.fetch_add(after - before, std::memory_order_acq_rel);
    else
      total_.fetch_sub(before - after, std::memory_order_acq_rel);
  }

  std::size_t shard_index(std::size_t h) const {
    // Top bits pick the shard; the table inside uses the lower ones.
    return shift_ >= 64 ? 0 : static_cast<std::size_t>(static_cast<std::uint64_t>(h) >> shift_);
  }

  SeededHash hash_;
  unsigned shift_ = 64;
  std::vector<Shard> shards_;
  std::atomic<std::size_t> total_{0};  // sum of the shard counts
  const std::uint64_t id_ = detail::new_map_id();
  std::atomic<std::uint64_t> generation_{0};  // write-lock releases and clears
  std::atomic<std::size_t> kept_keys_{0};     // keys with kept values, all shards
  std::atomic<std::uint64_t> last_kept_{0};   // the newest commit whose values were kept
  bool versioned_ = true;
  // Last: registers once the map is whole, leaves before anything else goes.
  KeptVersions versions_{this, [](void* map) { static_cast<ShardedMap*>(map)->drop_unneeded_kept(); }};
};

// A set is a map whose value carries nothing.
struct Unit {
  friend bool operator==(Unit, Unit) { return true; }
};

template <class K>
class ShardedSet : public ShardedMap<K, Unit> {
 public:
  using ShardedMap<K, Unit>::ShardedMap;
  // True when the key was not there before.
  bool insert(K key) { return !ShardedMap<K, Unit>::insert(std::move(key), Unit{}).has_value(); }
  template <class Q>
  bool erase(const Q& key) {
    return this->remove(key).has_value();
  }
};

}  // namespace qmk
