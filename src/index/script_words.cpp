/*
 * Searches and refills the map from files to word hashes. Replacement goes shard by shard, so
 * until it ends the map can hold old and new lists side by side.
 */
#include "index/script_words.h"

#include <algorithm>

#include "index/scan_roots.h"

namespace qmk {

// A match only makes a file a candidate: the words may stand apart in it, so the text still has to
// be checked.
std::vector<std::string> files_with_words_of(const ScriptWordMap& map, std::string_view name) {
  const std::vector<WordHash> wanted = word_hashes(name);
  std::vector<std::string> out;
  for (std::size_t shard = 0; shard < map.shard_count(); ++shard)
    map.for_each_in_shard(shard, [&](const SharedStr& file, const std::vector<WordHash>& words) {
      if (holds_words(words, wanted)) out.emplace_back(file.view());
    });
  std::sort(out.begin(), out.end());
  return out;
}

void replace_word_lists(ScriptWordMap& map, FileWordLists&& words) {
  std::vector<std::vector<std::pair<SharedStr, std::vector<WordHash>>>> shards(map.shard_count());
  for (auto& [path, list] : words) {
    SharedStr key = normalize_path_key(path);
    // The shard is found before the key is moved from.
    const std::size_t shard = map.shard_of(key);
    shards[shard].emplace_back(std::move(key), std::move(list));
  }
  words.clear();
  for (std::size_t shard = 0; shard < shards.size(); ++shard) {
    auto guard = map.lock_shard(shard);
    // Shards that get no new files are cleared too, which drops stale entries. If two paths
    // normalize to one key, the later list wins.
    guard.table().clear();
    for (auto& [key, list] : shards[shard]) guard.table().insert_or_assign(std::move(key), std::move(list));
  }
}

std::size_t script_word_bytes(const ScriptWordMap& map) {
  std::size_t bytes = 0;
  for (std::size_t shard = 0; shard < map.shard_count(); ++shard)
    map.for_each_in_shard(shard, [&](const SharedStr&, const std::vector<WordHash>& words) {
      // Counts reserved room, not just used entries; keys and tables are left out.
      bytes += words.capacity() * sizeof(WordHash);
    });
  return bytes;
}

}  // namespace qmk
