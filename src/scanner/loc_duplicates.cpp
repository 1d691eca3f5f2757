#include "scanner/loc_duplicates.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include <absl/container/flat_hash_map.h>

#include "index/scan_roots.h"

namespace qmk {

void update_loc_file_keys(SymbolIndex& index, std::string_view path, const LocFile& file) {
  LocFileKeys keys{SharedStr(file.language ? std::string_view(*file.language) : std::string_view("unknown")), {}};
  keys.keys.reserve(file.entries.size());
  for (const auto& entry : file.entries) keys.keys.push_back(entry.first);
  index.loc_file_keys.insert(normalize_path_key(path), std::move(keys));
  rebuild_duplicate_loc_keys(index);
}

void remove_loc_file_keys(SymbolIndex& index, std::string_view path) {
  if (index.loc_file_keys.remove(normalize_path_key(path))) rebuild_duplicate_loc_keys(index);
}

void rebuild_duplicate_loc_keys(SymbolIndex& index) {
  // One rebuild at a time, so a slower count never publishes over a newer one.
  static std::mutex rebuild_mutex;
  std::lock_guard lock(rebuild_mutex);
  absl::flat_hash_map<std::pair<SharedStr, SharedStr>, std::uint32_t, SeededHash, KeyFormEq> counts;
  for (std::size_t shard = 0; shard < index.loc_file_keys.shard_count(); ++shard) {
    index.loc_file_keys.for_each_in_shard(shard, [&](const SharedStr&, const LocFileKeys& file) {
      for (const SharedStr& key : file.keys) ++counts[std::pair(file.language, key)];
    });
  }
  auto table = std::make_shared<LocKeyPairTable>();
  for (const auto& [pair, count] : counts)
    if (count > 1) table->insert(pair);
  index.duplicate_loc_keys.store(std::move(table));
}

}  // namespace qmk
