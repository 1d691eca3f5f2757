#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "index/symbol_index.h"
#include "parser/loc_parser.h"
#include "protocol/protocol_types.h"
#include "scanner/ignore_patterns.h"
#include "utils/shared_str.h"

namespace qmk {

// One root's localisation: key to the entry of the last file that defines it.
using LocEntryMap = decltype(LocFile::entries);

// (language, key); the language is the file's header name or "unknown".
using LocKeyPair = std::pair<SharedStr, SharedStr>;
using LocKeyPairs = LocKeyPairTable;

struct LocScanMessage {
  MessageType type = MessageType::Info;
  std::string text;
};

struct LocScanResult {
  std::vector<LocEntryMap> root_entries;  // one map per root, in root order
  // Per root, the entries that a later file of the root defined again, in
  // load order: each is the layer of its file below the one in force.
  std::vector<std::vector<LocEntry>> root_replaced;
  LocKeyPairs duplicate_keys;             // pairs met again in a later file
  LocKeyPairs game_keys;                  // pairs of the game root's files
  absl::flat_hash_set<SharedStr> bad_bom_files;
  std::vector<std::pair<SharedStr, LocFileKeys>> file_keys;  // every file read, by file key
  std::vector<LocScanMessage> messages;  // in the order written
};

// Loads the English `.yml` files below each root's "localisation" folder.
// `roots` are file keys in layer order; `first_is_game` says roots[0] is the
// game installation (it counts as such only beside another root). Every file
// path stored or shown is a file key.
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
