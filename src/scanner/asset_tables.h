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

// Fills the index's modifier tables from the tables built into the program,
// then lays over them assets/modifier_mappings.json and
// assets/modifier_formats.json, each from the first base where it reads and
// parses (a file that exists but does not is warned about), and sends
// "Loaded {} modifier ... from assets" with each table's size.
void load_asset_tables(SymbolIndex& index, std::span<const std::filesystem::path> bases,
                       ScanMessageSink& messages);

}  // namespace qmk
