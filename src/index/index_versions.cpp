/*
 * Tracks which view and which commit the calling thread works under, and which limits are held
 * across all threads. A writer compares its commit with the oldest held limit to learn whether
 * replaced values must be kept. When the oldest limit goes away, every registered store is told to
 * drop what it no longer needs.
 */
#include "index/index_versions.h"

#include <map>
#include <mutex>
#include <unordered_set>
#include <utility>

namespace qmk {

namespace {

// Mirrors t_view_handle.get(), so the two must change together.
thread_local const IndexView* t_index_view = nullptr;
thread_local std::shared_ptr<const IndexView> t_view_handle;
thread_local std::uint64_t t_commit = 0;

std::atomic<std::uint64_t> g_last_commit{0};

// The limits held, with their counts, and the oldest of them.
struct Limits {
  std::mutex mutex;
  std::map<std::uint64_t, std::size_t> held;
  std::atomic<std::uint64_t> oldest{kNoIndexLimit};
};
Limits& limits() {
  static Limits* const instance = new Limits;  // outlives every static store
  return *instance;
}

struct Stores {
  std::mutex mutex;
  std::unordered_set<KeptVersions*> all;
};
Stores& stores() {
  static Stores* const instance = new Stores;
  return *instance;
}

}  // namespace

const IndexView* current_index_view() { return t_index_view; }
std::shared_ptr<const IndexView> current_index_view_handle() { return t_view_handle; }

IndexViewScope::IndexViewScope(std::shared_ptr<const IndexView> view) : previous_(std::move(t_view_handle)) {
  t_view_handle = std::move(view);
  t_index_view = t_view_handle.get();
}

IndexViewScope::~IndexViewScope() {
  t_view_handle = std::move(previous_);
  t_index_view = t_view_handle.get();
}

// fetch_add gives the value before the addition, so numbering starts at 1 and 0 stays free to mean
// no commit.
std::uint64_t next_index_commit() { return g_last_commit.fetch_add(1, std::memory_order_acq_rel) + 1; }

IndexCommitScope::IndexCommitScope(std::uint64_t number) : previous_(std::exchange(t_commit, number)) {}

IndexCommitScope::~IndexCommitScope() { t_commit = previous_; }

std::uint64_t index_commit_to_keep() {
  if (t_commit == 0) return 0;
  // With limits 5 and 8 held, commit 4 gives 0 and commit 5 gives 5. With none held, the oldest is
  // the largest 64-bit number, so ordinary commits give 0.
  return t_commit >= limits().oldest.load(std::memory_order_acquire) ? t_commit : 0;
}

void hold_index_limit(std::uint64_t limit) {
  Limits& l = limits();
  std::lock_guard lock(l.mutex);
  ++l.held[limit];
  // The map is ordered by limit, so its first entry is the oldest.
  l.oldest.store(l.held.begin()->first, std::memory_order_release);
}

void release_index_limit(std::uint64_t limit) {
  Limits& l = limits();
  bool moved = false;
  {
    std::lock_guard lock(l.mutex);
    const auto it = l.held.find(limit);
    if (it == l.held.end()) return;
    if (--it->second == 0) {
      // Must be read before the erase. With 5 and 8 held, releasing 8 leaves the oldest at 5, so
      // nothing new can be dropped.
      moved = it == l.held.begin();
      l.held.erase(it);
    }
    l.oldest.store(l.held.empty() ? kNoIndexLimit : l.held.begin()->first, std::memory_order_release);
  }
  // Runs after the limits lock is released, so that lock is never held while waiting for the
  // stores lock.
  if (moved) drop_unneeded_index_versions();
}

std::uint64_t oldest_index_limit() { return limits().oldest.load(std::memory_order_acquire); }

KeptVersions::KeptVersions(void* owner, Drop drop) : owner_(owner), drop_(drop) {
  Stores& s = stores();
  std::lock_guard lock(s.mutex);
  s.all.insert(this);
}

KeptVersions::~KeptVersions() {
  Stores& s = stores();
  std::lock_guard lock(s.mutex);
  s.all.erase(this);
}

void drop_unneeded_index_versions() {
  Stores& s = stores();
  // Held throughout: a store leaving waits, so none goes while it is dropped
  // from. A store's writers never take this lock.
  std::lock_guard lock(s.mutex);
  for (KeptVersions* store : s.all) store->drop_(store->owner_);
}

}  // namespace qmk
