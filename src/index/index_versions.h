#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace qmk {

// The index as a request found it, kept while later writes go on.
//
// Every write of a message to the index is one commit, numbered in the order
// the commits are made. A request that a later message must not reach is
// given a limit, the number of the first commit it must not see, when that
// commit begins; it then reads the index as it stood before that commit.
// While some request holds a limit, the maps and cells keep the values that
// commits at or after it replaced; they drop them once no request needs them.

// No limit: the index as it stands.
inline constexpr std::uint64_t kNoIndexLimit = ~std::uint64_t{0};

// One request's view of the index. Its limit is set once, by the first commit
// it must not see; until then it sees the index as it stands.
class IndexView {
 public:
  std::uint64_t limit() const { return limit_.load(std::memory_order_acquire); }
  void set_limit(std::uint64_t limit) { limit_.store(limit, std::memory_order_release); }

 private:
  std::atomic<std::uint64_t> limit_{kNoIndexLimit};
};

// The calling thread's view; null while it reads the index as it stands.
// Out of line: g++ 12 under -fsanitize=null miscompiles the null check of an
// extern thread_local's address and reports a false null load.
const IndexView* current_index_view();
// A handle of the calling thread's view, for work it hands to other threads.
std::shared_ptr<const IndexView> current_index_view_handle();

// Makes `view` the calling thread's view while it lives (null: the index as
// it stands); the view before comes back after.
class IndexViewScope {
 public:
  explicit IndexViewScope(std::shared_ptr<const IndexView> view);
  ~IndexViewScope();
  IndexViewScope(const IndexViewScope&) = delete;
  IndexViewScope& operator=(const IndexViewScope&) = delete;

 private:
  std::shared_ptr<const IndexView> previous_;
};

// The number of a new commit; the first is 1. Commits of one index are made
// one at a time, so their numbers follow their order.
std::uint64_t next_index_commit();

// Marks the calling thread's writes as those of commit `number` while it lives.
class IndexCommitScope {
 public:
  explicit IndexCommitScope(std::uint64_t number);
  ~IndexCommitScope();
  IndexCommitScope(const IndexCommitScope&) = delete;
  IndexCommitScope& operator=(const IndexCommitScope&) = delete;

 private:
  std::uint64_t previous_;
};

// The commit of the calling thread's writes when a view must not see it, so
// the values it replaces are kept; 0 otherwise.
std::uint64_t index_commit_to_keep();

// The limits of the views that have one, counted: values of commits before
// the oldest limit are no longer kept. Releasing the oldest drops them.
void hold_index_limit(std::uint64_t limit);
void release_index_limit(std::uint64_t limit);
// The oldest limit held; kNoIndexLimit when none is.
std::uint64_t oldest_index_limit();

// A store that keeps replaced values for the views (a map, a snapshot cell).
// It registers itself while it lives, so that values no view needs any more
// are dropped from every store at once. Declared as the last member of its
// owner, so it registers once the owner is whole and leaves before any other
// member goes. `Drop` reads the oldest limit under the lock of the values it
// drops: a commit holds its limit before it writes, so a limit held meanwhile
// is seen there.
class KeptVersions {
 public:
  using Drop = void (*)(void* owner);
  KeptVersions(void* owner, Drop drop);
  ~KeptVersions();
  KeptVersions(const KeptVersions&) = delete;
  KeptVersions& operator=(const KeptVersions&) = delete;

 private:
  friend void drop_unneeded_index_versions();
  void* owner_;
  Drop drop_;
};

// Drops, in every store, the values no held limit needs.
void drop_unneeded_index_versions();

}  // namespace qmk
