#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "index/symbol_index.h"
#include "scanner/scan_messages.h"

namespace qmk {

using AssetTable = std::vector<std::pair<std::string, std::string>>;

// One JSON object whose values are all strings; a leading UTF-8 byte-order
// mark is accepted. None for anything else.
std::optional<AssetTable> parse_asset_table(std::string_view text);

// The folders searched for newer asset files, in order: the executable's
// parent folder, the executable's folder, the working folder.
std::vector<std::filesystem::path> default_asset_bases();

// One modifier table as read: the rows built into the program, the rows of
// its asset file (none when no base holds one that reads and parses), and a
// warning for each file that exists but does not.
struct ReadAssetTable {
  std::optional<AssetTable> built_in;
  std::optional<AssetTable> file;
  std::vector<std::string> warnings;
};

struct ReadAssetTables {
  ReadAssetTable mappings;
  ReadAssetTable formats;
};

// Reads the tables built into the program and assets/modifier_mappings.json
// and assets/modifier_formats.json, each from the first base where it reads
// and parses. Touches no index; any thread may run it.
ReadAssetTables read_asset_tables(std::span<const std::filesystem::path> bases);

// Fills the index's modifier tables from the built-in rows, lays the files'
// rows over them, and sends each table's warnings and then "Loaded {}
// modifier ... from assets" with its size.
void store_asset_tables(SymbolIndex& index, ReadAssetTables&& tables, ScanMessageSink& messages);

// Both at once.
void load_asset_tables(SymbolIndex& index, std::span<const std::filesystem::path> bases,
                       ScanMessageSink& messages);

}  // namespace qmk
