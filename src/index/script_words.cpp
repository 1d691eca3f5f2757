#include "index/script_words.h"

#include <algorithm>

namespace qmk {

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

std::size_t script_word_bytes(const ScriptWordMap& map) {
  std::size_t bytes = 0;
  for (std::size_t shard = 0; shard < map.shard_count(); ++shard)
    map.for_each_in_shard(shard, [&](const SharedStr&, const std::vector<WordHash>& words) {
      bytes += words.capacity() * sizeof(WordHash);
    });
  return bytes;
}

}  // namespace qmk
