#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "index/call_blocks.h"
#include "index/symbol_index.h"
#include "parser/ast.h"

namespace qmk {

// Scans the game folder `game` into `index` as the server's start-up does,
// with it as the only scan root (set for the process too); the scan's
// messages are dropped.
void scan_game(SymbolIndex& index, const std::filesystem::path& game);

// The script files the scan read into `index`: those whose words it keeps,
// in byte order.
std::vector<std::string> script_files_of(const SymbolIndex& index);

// Parses each of `scripts` (files below `game`; one that cannot be read is
// passed over) and hands it on with its path relative to `game`.
void for_each_parsed_script(const std::vector<std::string>& scripts, const std::filesystem::path& game,
                            const std::function<void(const std::string& relative, const ParsedFile& parse)>& visit);

// The name a survey prints for a kind of block.
inline const char* call_block_name(CallBlock kind) {
  switch (kind) {
    case CallBlock::Effects: return "effects";
    case CallBlock::Triggers: return "triggers";
    case CallBlock::Data: return "data";
    case CallBlock::Unknown: return "unknown";
  }
  return "";
}

// The names of a kind map; a script constant ("@x = 1" at the top of a
// file) is no name of a family.
template <class Map>
std::vector<std::string> names_of(const Map& map) {
  std::vector<std::string> out;
  for (const auto& name : map.keys())
    if (!name.str().starts_with('@')) out.push_back(name.str());
  return out;
}

}  // namespace qmk
