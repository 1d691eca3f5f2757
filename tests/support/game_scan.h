#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "index/symbol_index.h"

namespace qmk {

// Scans the game folder `game` into `index` as the server's start-up does,
// with it as the only scan root (set for the process too); the scan's
// messages are dropped.
void scan_game(SymbolIndex& index, const std::filesystem::path& game);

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
