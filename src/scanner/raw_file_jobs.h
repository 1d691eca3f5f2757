#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "extract/country_tags.h"
#include "extract/province_definitions.h"
#include "index/records.h"
#include "scanner/ignore_patterns.h"
#include "scanner/layered_output.h"

namespace qmk {

// Jobs over the line-based files of the full scan. Each takes the files in
// list order, skips ignored ones and those that are not readable UTF-8, and
// hands the rest to its reader.

// Country tag files of common/country_tags, common/countries and
// history/countries, one layer per file; the first file's record of a tag is
// the one in force.
void scan_country_files(std::span<const std::filesystem::path> files, const IgnorePatterns& patterns,
                        LayeredOutput<CountryTagRecord>& out);

// The keys of the localisation/ignored_loc_keys.txt files of the list.
void scan_ignored_loc_key_files(std::span<const std::filesystem::path> files, const IgnorePatterns& patterns,
                                LayeredOutput<DefinitionRecord>& out);

// supply_nodes.txt and railways.txt anywhere in the list.
void scan_supply_files(std::span<const std::filesystem::path> files, const IgnorePatterns& patterns,
                       std::vector<SupplyNodeRecord>& nodes, std::vector<RailwayRecord>& railways);

// buildings.txt, unitstacks.txt and weatherpositions.txt anywhere in the list.
void scan_map_object_files(std::span<const std::filesystem::path> files, const IgnorePatterns& patterns,
                           std::vector<MapBuildingRecord>& buildings, std::vector<UnitStackRecord>& stacks,
                           std::vector<WeatherPositionRecord>& weather);

// adjacency_rules.txt files and ".csv" adjacency tables.
void scan_adjacency_files(std::span<const std::filesystem::path> files, const IgnorePatterns& patterns,
                          ExtractorOutput<AdjacencyRuleRecord>& rules, std::vector<AdjacencyRecord>& adjacencies);

// True for the province definitions table of the file's root: map/ plus the
// name that root's map/default.map gives (definition.csv by default). A file
// under none of `roots` counts when its path ends in map/definition.csv.
bool is_province_definitions_table(const std::filesystem::path& file, std::span<const std::string> roots);

// The rows of the province definitions tables among `files`; other files,
// the adjacency table among them, are passed over.
ProvinceMap scan_province_definitions(std::span<const std::filesystem::path> files,
                                      std::span<const std::string> roots, const IgnorePatterns& patterns);

}  // namespace qmk
