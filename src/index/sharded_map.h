#pragma once

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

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

    Table& table() { return *table_; }

    template <class Q>
    V* find(const Q& key) {
      auto it = table_->find(key);
      return it == table_->end() ? nullptr : &it->second;
    }
    // The entry of `key`, created from `args` when missing; the flag tells
    // whether it was created.
    template <class... Args>
    std::pair<V*, bool> try_emplace(K key, Args&&... args) {
      auto [it, inserted] = table_->try_emplace(std::move(key), std::forward<Args>(args)...);
      return {&it->second, inserted};
    }
    // Inserts or replaces; gives back the replaced value.
    std::optional<V> insert(K key, V value) {
      auto [it, inserted] = table_->try_emplace(std::move(key), std::move(value));
      if (inserted) return std::nullopt;
      return std::exchange(it->second, std::move(value));
    }
    template <class Q>
    std::optional<std::pair<K, V>> erase(const Q& key) {
      auto it = table_->find(key);
      if (it == table_->end()) return std::nullopt;
      std::pair<K, V> out{it->first, std::move(it->second)};
      table_->erase(it);
      return out;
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
    std::unique_lock<std::shared_mutex> lock_;
    Table* table_;
    ShardedMap* map_;
    Shard* shard_;
    std::size_t size_before_;
  };

  ShardedMap() : ShardedMap(map_shard_count()) {}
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
    if (total_.load(std::memory_order_acquire) == 0) return false;
    const Shard& s = shards_[shard_of(key)];
    if (s.count.load(std::memory_order_acquire) == 0) return false;
    std::shared_lock lock(s.mu);
    return s.table.contains(key);
  }

  // A copy of the value of `key`.
  template <class Q>
  std::optional<V> get(const Q& key) const {
    if (total_.load(std::memory_order_acquire) == 0) return std::nullopt;
    const Shard& s = shards_[shard_of(key)];
    if (s.count.load(std::memory_order_acquire) == 0) return std::nullopt;
    std::shared_lock lock(s.mu);
    auto it = s.table.find(key);
    if (it == s.table.end()) return std::nullopt;
    return it->second;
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
        dropped.swap(s.table);
        publish_size(s, dropped.size(), 0);
        generation_.fetch_add(1, std::memory_order_acq_rel);
      }
    }
  }

  // Sum of the shard sizes, one shard at a time (not one consistent count).
  std::size_t size() const {
    std::size_t n = 0;
    for (const auto& s : shards_) {
      std::shared_lock lock(s.mu);
      n += s.table.size();
    }
    return n;
  }
  // No entry in any shard, as the writers that have unlocked left it.
  bool empty() const { return total_.load(std::memory_order_acquire) == 0; }

  // Which map this is and how often it was written: a table derived from it
  // while both stay the same is still current. Read the version before
  // deriving, so a write during the walk makes the stored version stale.
  struct Version {
    std::uint64_t map = 0;
    std::uint64_t generation = 0;
    friend bool operator==(const Version&, const Version&) = default;
  };
  Version version() const { return {id_, generation_.load(std::memory_order_acquire)}; }

  // Copies of the entries of one shard, taken under its read lock.
  std::vector<std::pair<K, V>> copy_shard(std::size_t index) const {
    const Shard& s = shards_[index];
    if (s.count.load(std::memory_order_acquire) == 0) return {};
    std::shared_lock lock(s.mu);
    return std::vector<std::pair<K, V>>(s.table.begin(), s.table.end());
  }

  // Calls `fn(key, value)` for every entry of one shard under its read lock.
  // `fn` must not touch any map of the index (this one or another): it reads
  // its arguments and writes to buffers of its own, nothing else.
  template <class Fn>
  void for_each_in_shard(std::size_t index, Fn&& fn) const {
    const Shard& s = shards_[index];
    if (s.count.load(std::memory_order_acquire) == 0) return;
    std::shared_lock lock(s.mu);
    for (const auto& [k, v] : s.table) fn(k, v);
  }

  // Copies of the keys of one shard.
  std::vector<K> keys_of_shard(std::size_t index) const {
    const Shard& s = shards_[index];
    if (s.count.load(std::memory_order_acquire) == 0) return {};
    std::shared_lock lock(s.mu);
    std::vector<K> out;
    out.reserve(s.table.size());
    for (const auto& [k, v] : s.table) out.push_back(k);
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
    if (total_.load(std::memory_order_acquire) == 0) return std::nullopt;
    const Shard& s = shards_[shard_of(key)];
    if (s.count.load(std::memory_order_acquire) == 0) return std::nullopt;
    std::shared_lock lock(s.mu);
    auto it = s.table.find(key);
    if (it == s.table.end()) return std::nullopt;
    return read(it->second);
  }

 private:
  struct Shard {
    mutable std::shared_mutex mu;
    Table table;
    std::atomic<std::size_t> count{0};  // the table's size, stored under the write lock
  };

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
