#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "index/symbol_index.h"

namespace qmk {

// The file keys the index holds strictly below the folder key `folder`
// (whole "/" components): every file with a reverse entry or localisation
// keys, and every known, bad-mark or hidden file. Sorted, each once.
std::vector<std::string> indexed_files_below(const SymbolIndex& index, std::string_view folder);

// The names a file gives the index, by the map's place in the list, each
// map's names sorted: equal before and after an update when no name came or
// went, whatever order the update wrote them in. Of the variables, only those
// an operation of the file names (as the variables check counts them).
struct FileNames {
  std::vector<std::pair<std::size_t, std::vector<SharedStr>>> names;
  std::vector<std::uint32_t> regions;
  friend bool operator==(const FileNames&, const FileNames&) = default;
};
FileNames names_of_file(const SymbolIndex& index, std::string_view file);

}  // namespace qmk
