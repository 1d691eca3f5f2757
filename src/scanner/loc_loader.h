#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "extract/variables.h"
#include "index/symbol_index.h"
#include "parser/loc_parser.h"
#include "protocol/protocol_types.h"
#include "scanner/ignore_patterns.h"
#include "utils/shared_str.h"

namespace qmk {

// (language, key); the language is the file's header name or "unknown".
using LocKeyPair = std::pair<SharedStr, SharedStr>;
using LocKeyPairs = LocKeyPairTable;
// Key to its layers, as one shard of the index's key map holds them.
using LocKeyTable = KindMap<LocEntry>::Table;
// (language, key) pairs, as one shard of the index's pair set holds them.
using LocPairTable = LocKeyPairSet::Table;

struct LocScanMessage {
  MessageType type = MessageType::Info;
  std::string text;
};

// The localisation of every root: the loader reads the English `.yml` files
// below each root's "localisation" folder, root by root in layer order and,
// within a root, in `loc_file_order`. A key gets one layer per file that
// defines it, in that load order, so the one in force comes from the last
// root that defines it and, within that root, from its last file. The
// files of other languages there are read only for the variables their
// texts read.
//
// The work comes in three steps that may run on different threads: plan the
// files, load each file on its own, then merge the keys, share by share of
// the key shards; `load_localisation_task` runs them one after the other.

// One file of one root. Every path stored or shown is a file key.
struct LocFileJob {
  std::size_t root = 0;
  std::filesystem::path path;
  std::string key;
  // The file stands at its place: no later root has a file at its path, and
  // it lies in no folder a later root replaces. Only then does the game read
  // its texts, so only then are its variable sites taken.
  bool at_place = true;
};

struct LocLoadPlan {
  std::vector<LocFileJob> files;  // in load order
  // The files of other languages, read only for their texts' variables.
  std::vector<LocFileJob> text_files;
  std::size_t roots = 0;
  bool has_game = false;  // roots[0] is the game (it counts as such only beside another root)
};

// `roots` are file keys in layer order; `first_is_game` says roots[0] is the
// game installation.
LocLoadPlan plan_localisation(std::span<const std::string> roots, bool first_is_game, const IgnorePatterns& patterns);

// Which shard of the key map holds each key, and which shard of the pair set
// each game pair (all in shard 0 when a function is not given); the shards
// are merged in `shares` shares, shard s in share s % shares.
struct LocShards {
  std::size_t key_count = 1;
  std::function<std::size_t(const SharedStr& key)> key_of;
  std::size_t pair_count = 1;
  std::function<std::size_t(const LocKeyPair& pair)> pair_of;
  std::size_t shares = 1;
};

// One file read and parsed; `failure` says why it could not be read as text.
struct LoadedLocFile {
  // An entry of `parsed` and the shard it goes to.
  struct Placed {
    decltype(LocFile::entries)::value_type* item = nullptr;
    std::uint32_t shard = 0;
  };
  std::optional<std::string> failure;
  bool bad_bom = false;
  SharedStr language;
  LocFile parsed;
  std::vector<std::vector<Placed>> keys_by_share;   // by the share of the key's shard
  std::vector<std::vector<Placed>> pairs_by_share;  // a game file's pairs, by the share of the pair's shard
  VariableOutput variables;  // the variable sites of its texts (of a file at its place)
};

LoadedLocFile load_loc_file(const LocFileJob& job, bool game, const LocShards& shards);

// What a file of another language gives: the variable sites of its texts
// and the words of its keys (loc_key_words). Nothing for a file not at its
// place or one that cannot be read as text.
struct LoadedLocTexts {
  VariableOutput variables;
  std::vector<WordHash> key_words;
};

LoadedLocTexts load_loc_texts(const LocFileJob& job);

// What the files say beside their keys, in load order.
struct LocFileNotes {
  absl::flat_hash_set<SharedStr> bad_bom_files;
  std::vector<std::pair<SharedStr, LocFileKeys>> file_keys;  // every file read, by file key
  std::vector<LocScanMessage> messages;                      // in the order written
};

// `files` are the loaded files of `plan`, in its order.
LocFileNotes note_loc_files(const LocLoadPlan& plan, std::span<const LoadedLocFile> files);

// The variable sites of the loaded files, moved out in their order, then
// those of the files of other languages.
VariableOutput take_loc_variables(std::span<LoadedLocFile> files, std::span<LoadedLocTexts> texts);

// The key words of the files of other languages that were read, moved out,
// by file key.
FileWordLists take_loc_key_words(const LocLoadPlan& plan, std::span<LoadedLocTexts> texts);

// The keys of the shards of one share.
struct LocKeyShare {
  std::vector<std::pair<std::size_t, LocKeyTable>> keys;         // (key shard, its keys)
  std::vector<std::pair<std::size_t, LocPairTable>> game_pairs;  // (pair shard, the game's pairs)
  LocKeyPairs duplicate_keys;  // pairs that more than one file defines
};

// Moves the share's entries out of `files`; the shares of one run may be
// merged at once, each by one thread.
LocKeyShare merge_loc_keys(const LocLoadPlan& plan, std::span<LoadedLocFile> files, const LocShards& shards,
                           std::size_t share);

struct LocScanResult {
  LocKeyTable keys;
  VariableOutput variables;
  LocPairTable game_keys;  // pairs of the game root's files
  LocKeyPairs duplicate_keys;
  LocFileNotes notes;
  FileWordLists text_key_words;  // of the other languages' files
};

// The three steps on the calling thread.
LocScanResult load_localisation_task(std::span<const std::string> roots, bool first_is_game,
                                     const IgnorePatterns& patterns);

// True when the file at `a` loads before the one at `b`, both paths relative
// to their root: files outside a "replace" folder first, then by path
// components compared as bytes.
bool loc_file_order(std::string_view a, std::string_view b);

// Whether a localisation file's bytes lack the UTF-8 byte-order mark or
// start with it twice.
bool has_bad_bom(std::string_view bytes);

}  // namespace qmk
