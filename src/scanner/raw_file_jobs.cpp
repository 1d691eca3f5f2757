#include "scanner/raw_file_jobs.h"

#include "extract/adjacencies.h"
#include "extract/map_objects.h"
#include "parser/map_config.h"
#include "scanner/ignore.h"
#include "utils/file_text.h"
#include "utils/paths.h"
#include "utils/utf8.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

// Calls `read(path, path_text, text)` for every file of the list that is not
// ignored and reads as UTF-8.
template <class F>
void for_each_readable(std::span<const fs::path> files, const IgnorePatterns& patterns, F&& read) {
  for (const fs::path& path : files) {
    if (is_ignored_path(path.native(), patterns)) continue;
    const auto text = read_utf8_file(path);
    if (!text) continue;
    read(path, utf8_lossy(path.native()), *text);
  }
}

// The file name when it is valid UTF-8.
std::optional<std::string> utf8_file_name(const fs::path& path) {
  std::string name = path.filename().native();
  if (name.empty() || !is_valid_utf8(name)) return std::nullopt;
  return name;
}

}  // namespace

void scan_country_files(std::span<const fs::path> files, const IgnorePatterns& patterns, CountryTagOutput& out) {
  for_each_readable(files, patterns, [&](const fs::path&, const std::string& path_text, const std::string& text) {
    extract_country_tags(path_text, text, out);
  });
}

void scan_supply_files(std::span<const fs::path> files, const IgnorePatterns& patterns,
                       std::vector<SupplyNodeRecord>& nodes, std::vector<RailwayRecord>& railways) {
  for_each_readable(files, patterns, [&](const fs::path& path, const std::string& path_text, const std::string& text) {
    if (const auto name = utf8_file_name(path)) extract_supply_file(*name, text, path_text, nodes, railways);
  });
}

void scan_map_object_files(std::span<const fs::path> files, const IgnorePatterns& patterns,
                           std::vector<MapBuildingRecord>& buildings, std::vector<UnitStackRecord>& stacks,
                           std::vector<WeatherPositionRecord>& weather) {
  for_each_readable(files, patterns, [&](const fs::path& path, const std::string& path_text, const std::string& text) {
    if (const auto name = utf8_file_name(path)) {
      extract_map_object_file(*name, text, path_text, buildings, stacks, weather);
    }
  });
}

void scan_adjacency_files(std::span<const fs::path> files, const IgnorePatterns& patterns,
                          ExtractorOutput<AdjacencyRuleRecord>& rules, std::vector<AdjacencyRecord>& adjacencies) {
  for_each_readable(files, patterns, [&](const fs::path& path, const std::string& path_text, const std::string& text) {
    if (const auto name = utf8_file_name(path)) extract_adjacency_file(*name, text, path_text, rules, adjacencies);
  });
}

bool is_province_definitions_table(const fs::path& file, std::span<const std::string> roots) {
  const std::string key = to_forward_slashes(file.native());
  const std::string* root = find_content_root(roots, key);
  if (!root) return key.ends_with("/map/" + MapConfig{}.definitions);
  std::string expected = to_forward_slashes(*root);
  while (!expected.empty() && expected.back() == '/') expected.pop_back();
  expected += "/map/";
  expected += to_forward_slashes(load_map_config(*root).definitions);
  return key == expected;
}

ProvinceMap scan_province_definitions(std::span<const fs::path> files, std::span<const std::string> roots,
                                      const IgnorePatterns& patterns) {
  ProvinceMap out;
  for (const fs::path& path : files) {
    if (!is_province_definitions_table(path, roots) || is_ignored_path(path.native(), patterns)) continue;
    if (const auto text = read_utf8_file(path)) read_province_definitions(*text, utf8_lossy(path.native()), out);
  }
  return out;
}

}  // namespace qmk
