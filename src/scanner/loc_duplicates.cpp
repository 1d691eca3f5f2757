/*
 * Counts, for each pair of language and key, the recorded files that list it, and keeps the set of
 * pairs with a count above one. Updating and removing a file both go through replace_file, which
 * holds the counts' mutex while it moves the recorded keys, the counts and the published table
 * together. The first change after the counts were dropped rebuilds them from the index; later
 * ones apply one file's difference.
 */
#include "scanner/loc_duplicates.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "index/scan_roots.h"

namespace qmk {
namespace {

using Pair = std::pair<SharedStr, SharedStr>;

// Counts every recorded file once; called under the counts' lock.
void count_all_files(SymbolIndex& index, LocKeyCounts& counts) {
  counts.files.clear();
  counts.duplicates.clear();
  for (std::size_t shard = 0; shard < index.loc_file_keys.shard_count(); ++shard) {
    index.loc_file_keys.for_each_in_shard(shard, [&](const SharedStr&, const LocFileKeys& file) {
      for (const SharedStr& key : file.keys) ++counts.files[Pair(file.language, key)];
    });
  }
  for (const auto& [pair, count] : counts.files)
    if (count > 1) counts.duplicates.insert(pair);
  counts.counted = true;
}

// Whether the set of duplicates changed.
bool add_file(LocKeyCounts& counts, const LocFileKeys& file) {
  bool changed = false;
  for (const SharedStr& key : file.keys) {
    Pair pair(file.language, key);
    // Only the step from 1 to 2 makes a pair a duplicate; a third file leaves the set alone.
    if (++counts.files[pair] == 2) changed |= counts.duplicates.insert(std::move(pair)).second;
  }
  return changed;
}

bool take_file(LocKeyCounts& counts, const LocFileKeys& file) {
  bool changed = false;
  for (const SharedStr& key : file.keys) {
    const Pair pair(file.language, key);
    auto it = counts.files.find(pair);
    if (it == counts.files.end()) continue;
    // Going from 2 to 1 ends the duplicate, 3 to 2 changes nothing, and a pair at 0 is dropped
    // from the map.
    if (--it->second == 1) changed |= counts.duplicates.erase(pair) > 0;
    if (it->second == 0) counts.files.erase(it);
  }
  return changed;
}

void publish(SymbolIndex& index, const LocKeyCounts& counts) {
  // Publishes a copy, since counts.duplicates goes on changing under the lock.
  index.duplicate_loc_keys.store(std::make_shared<const LocKeyPairTable>(counts.duplicates));
}

// Replaces (or, without `next`, forgets) the recorded keys of one file and
// moves the counts by the difference; a changed set of duplicates is
// published as a new table.
void replace_file(SymbolIndex& index, std::string_view path, std::optional<LocFileKeys> next) {
  LocKeyCounts& counts = index.loc_key_counts;
  std::lock_guard lock(counts.mutex);
  // Must precede the removal below: counted afterwards, the totals would already lack this file
  // and take_file would subtract it a second time.
  if (!counts.counted) count_all_files(index, counts);
  const SharedStr key = normalize_path_key(path);
  bool changed = false;
  if (auto previous = index.loc_file_keys.remove(key)) changed |= take_file(counts, previous->second);
  if (next) {
    changed |= add_file(counts, *next);
    index.loc_file_keys.insert(key, std::move(*next));
  }
  if (changed) publish(index, counts);
}

}  // namespace

void update_loc_file_keys(SymbolIndex& index, std::string_view path, const LocFile& file) {
  LocFileKeys keys{SharedStr(file.language ? std::string_view(*file.language) : std::string_view("unknown")), {}};
  keys.keys.reserve(file.entries.size());
  for (const auto& entry : file.entries) keys.keys.push_back(entry.first);
  replace_file(index, path, std::move(keys));
}

void remove_loc_file_keys(SymbolIndex& index, std::string_view path) { replace_file(index, path, std::nullopt); }

void forget_loc_key_counts(SymbolIndex& index) {
  LocKeyCounts& counts = index.loc_key_counts;
  std::lock_guard lock(counts.mutex);
  counts.counted = false;
  // Swapping with empty containers also gives up their memory; the published table stays as it is.
  decltype(counts.files)().swap(counts.files);
  LocKeyPairTable().swap(counts.duplicates);
}

}  // namespace qmk
