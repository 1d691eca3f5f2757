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

// The folders searched for the asset files, in order: the executable's
// parent folder, the executable's folder, the working folder.
std::vector<std::filesystem::path> default_asset_bases();

// Loads assets/modifier_mappings.json and assets/modifier_formats.json, each
// from the first base where it reads and parses, into the index's tables, and
// sends "Loaded {} modifier ... from assets". A table that loads from no base
// leaves its index table as it was and sends a warning.
void load_asset_tables(SymbolIndex& index, std::span<const std::filesystem::path> bases,
                       ScanMessageSink& messages);

}  // namespace qmk
