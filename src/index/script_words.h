#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "index/sharded_map.h"
#include "utils/shared_str.h"
#include "utils/word_hashes.h"

namespace qmk {

// File key -> the words of a script file as the index last read it
// (word_hashes of its text): every file the variable scan reads, kept by
// the same updates, so a file a later root replaces has no entry.
using ScriptWordMap = ShardedMap<SharedStr, std::vector<WordHash>>;

// The files of `map` that hold every word of `name`: the only ones where
// `name` can stand as a whole token. Sorted.
std::vector<std::string> files_with_words_of(const ScriptWordMap& map, std::string_view name);

// (file path, its words) of the files a scan read.
using FileWordLists = std::vector<std::pair<std::string, std::vector<WordHash>>>;

// Replaces the whole map by `words`, one shard at a time; `words` is left empty.
void replace_word_lists(ScriptWordMap& map, FileWordLists&& words);

// The bytes the map's word lists take.
std::size_t script_word_bytes(const ScriptWordMap& map);

}  // namespace qmk
