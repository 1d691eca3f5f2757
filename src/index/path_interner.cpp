/*
 * Gives equal texts one shared string: a plain lookup first, then an insert under the key's lock.
 */
#include "index/path_interner.h"

#include <vector>

namespace qmk {

SharedStr PathInterner::intern(std::string_view text) {
  if (auto found = map_.get(text)) return *found;
  std::string owned(text);
  auto guard = map_.lock_key(owned);
  // Another thread may have added the text since the lookup above; its string must win.
  if (SharedStr* existing = guard.find(owned)) return *existing;
  SharedStr shared(text);
  guard.try_emplace(std::move(owned), shared);
  return shared;
}

std::size_t PathInterner::purge() {
  std::size_t removed = 0;
  for (std::size_t i = 0; i < map_.shard_count(); ++i) {
    auto guard = map_.lock_shard(i);
    auto& table = guard.table();
    for (auto it = table.begin(); it != table.end();) {
      // A count of 1 is the table's own handle.
      if (it->second.use_count() < 2) {
        table.erase(it++);
        ++removed;
      } else {
        ++it;
      }
    }
  }
  return removed;
}

}  // namespace qmk
