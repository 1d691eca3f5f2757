/*
 * Runs the extractors that work on a file's whole text: country tags, ignored localisation keys,
 * and the supply, building, adjacency and province tables of the map. Each scan gives
 * for_each_readable_file its files, the ignore patterns, a test that picks files by path, and a
 * callback that passes the text to one extractor. Results go into the caller's containers, except
 * for the province map, which is returned. The layered kinds are first gathered per file and then
 * added as that file's layers.
 */
#include "scanner/raw_file_jobs.h"

#include <algorithm>
#include <initializer_list>

#include "extract/adjacencies.h"
#include "extract/ignored_loc_keys.h"
#include "extract/map_objects.h"
#include "parser/map_config.h"
#include "scanner/scan_job.h"
#include "utils/file_text.h"
#include "utils/paths.h"
#include "utils/utf8.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

// The file name when it is valid UTF-8.
std::optional<std::string> utf8_file_name(const fs::path& path) {
  // The name is empty for a path that ends in a separator. The callbacks below dereference this
  // result unchecked, which holds because their filters accept only paths that have one.
  std::string name = path.filename().native();
  if (name.empty() || !is_valid_utf8(name)) return std::nullopt;
  return name;
}

// A file whose name is one of `names`, ignoring ASCII case; the other map
// files are never read.
auto named_one_of(std::initializer_list<std::string_view> list) {
  // The list is copied into a vector because an initializer list's array does not outlive the
  // call. The views themselves are not copied, so the names must be literals or live as long as
  // the filter.
  return [names = std::vector<std::string_view>(list)](const fs::path& path) {
    const auto name = utf8_file_name(path);
    return name && std::any_of(names.begin(), names.end(), [&](std::string_view n) { return key_is_ci(*name, n); });
  };
}

}  // namespace

void scan_country_files(std::span<const fs::path> files, const IgnorePatterns& patterns,
                        LayeredOutput<CountryTagRecord>& out) {
  // Every file is read, the history files named by their tag too: an
  // unreadable file gives nothing.
  CountryTagOutput file;
  // `file` is shared by all callbacks, so whatever add_file_layers leaves in it is still there
  // when the next file is extracted.
  for_each_readable_file(files, patterns, any_file, [&](const fs::path&, const std::string& path_text, const std::string& text) {
    extract_country_tags(path_text, text, file);
    add_file_layers(out, file, FileLayerOrder::FirstKept);
  });
}

void scan_ignored_loc_key_files(std::span<const fs::path> files, const IgnorePatterns& patterns,
                                LayeredOutput<DefinitionRecord>& out) {
  ExtractorOutput<DefinitionRecord> file;
  for_each_readable_file(files, patterns, any_file, [&](const fs::path&, const std::string& path_text, const std::string& text) {
    // Text comes before path here, the reverse of extract_country_tags; both are strings, so a
    // swap would compile.
    extract_ignored_loc_keys(text, path_text, file);
    add_file_layers(out, file);
  });
}

void scan_supply_files(std::span<const fs::path> files, const IgnorePatterns& patterns,
                       std::vector<SupplyNodeRecord>& nodes, std::vector<RailwayRecord>& railways) {
  for_each_readable_file(files, patterns, named_one_of({"supply_nodes.txt", "railways.txt"}),
                    [&](const fs::path& path, const std::string& path_text, const std::string& text) {
                      extract_supply_file(*utf8_file_name(path), text, path_text, nodes, railways);
                    });
}

void scan_map_object_files(std::span<const fs::path> files, const IgnorePatterns& patterns,
                           std::vector<MapBuildingRecord>& buildings, std::vector<UnitStackRecord>& stacks,
                           std::vector<WeatherPositionRecord>& weather) {
  for_each_readable_file(files, patterns, named_one_of({"buildings.txt", "unitstacks.txt", "weatherpositions.txt"}),
                    [&](const fs::path& path, const std::string& path_text, const std::string& text) {
                      extract_map_object_file(*utf8_file_name(path), text, path_text, buildings, stacks, weather);
                    });
}

void scan_adjacency_files(std::span<const fs::path> files, const IgnorePatterns& patterns,
                          ExtractorOutput<AdjacencyRuleRecord>& rules, std::vector<AdjacencyRecord>& adjacencies) {
  // The rules file is matched in any ASCII case, but the ".csv" ending only in lower case.
  const auto table_or_rules = [](const fs::path& path) {
    const auto name = utf8_file_name(path);
    return name && (key_is_ci(*name, "adjacency_rules.txt") || name->ends_with(".csv"));
  };
  for_each_readable_file(files, patterns, table_or_rules,
                    [&](const fs::path& path, const std::string& path_text, const std::string& text) {
                      extract_adjacency_file(*utf8_file_name(path), text, path_text, rules, adjacencies);
                    });
}

bool is_province_definitions_table(const fs::path& file, std::span<const std::string> roots) {
  const std::string key = to_forward_slashes(file.native());
  const std::string* root = find_content_root(roots, key);
  // Without a root there is no map config to read, so the default table name is expected, under
  // any "map" folder.
  if (!root) return key.ends_with("/map/" + MapConfig{}.definitions);
  // Trailing slashes go first, since the keys are compared as plain text: a root "/m/" would
  // otherwise give "/m//map/" and match nothing.
  std::string expected = to_forward_slashes(*root);
  while (!expected.empty() && expected.back() == '/') expected.pop_back();
  expected += "/map/";
  // The table's name comes from the config of the file's own root, so one root's setting does not
  // choose the table of another. The config is loaded for each file tested.
  expected += to_forward_slashes(load_map_config(*root).definitions);
  return key == expected;
}

ProvinceMap scan_province_definitions(std::span<const fs::path> files, std::span<const std::string> roots,
                                      const IgnorePatterns& patterns) {
  ProvinceMap out;
  // Only the span is copied into the filter; the root strings stay with the caller.
  const auto table = [roots](const fs::path& path) { return is_province_definitions_table(path, roots); };
  for_each_readable_file(files, patterns, table, [&](const fs::path&, const std::string& path_text, const std::string& text) {
    read_province_definitions(text, path_text, out);
  });
  return out;
}

}  // namespace qmk
