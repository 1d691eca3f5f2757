/*
 * Runs the raw file jobs over a temporary copy of a small mod and checks the records they give
 * back. The fixture builds the copy and collects its files anew for each test; a test narrows that
 * list to the folders a job needs and hands it over together with output containers that the job
 * fills. The choice of province table and the loading of defines depend on root folders as well,
 * so those tests pass roots. Ignore patterns are tried on single files and on everything.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scanner/define_files.h"
#include "scanner/file_walk.h"
#include "scanner/raw_file_jobs.h"
#include "support/paths.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

// Builds a shared list of compiled patterns. The tests pass a null pointer where nothing is to be
// ignored.
IgnorePatterns patterns_of(std::initializer_list<const char*> texts) {
  auto list = std::make_shared<IgnorePatternList>();
  for (const char* t : texts) list->push_back(std::make_shared<re2::RE2>(t));
  return list;
}

// A copy of the mini mod in a temporary folder, with a folder link that leads
// back to the mod's root and a supply node file that is not UTF-8.
class ScanMod : public ::testing::Test {
 protected:
  // The steps depend on their order: the link and the broken file must exist before the files are
  // collected, or the tests would not see them. The process id keeps test processes running side
  // by side apart, and the first removal clears what an earlier process with the same id left
  // behind.
  void SetUp() override {
    root = fs::temp_directory_path() / ("qmk_scan_mod_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::copy(test::fixtures_dir() / "scan_mod", root, fs::copy_options::recursive);
    // Resolves links in the temporary folder's own path, so that later comparisons with text built
    // from root use one spelling.
    root = fs::canonical(root);
    // A relative target is read from the folder that holds the link: up from strategicregions to
    // map, then up to the root.
    fs::create_directory_symlink("../..", root / "map" / "strategicregions" / "loop");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the files are collected.
    std::ofstream(root / "map" / "strategicregions" / "supply_nodes.txt") << "1 \xff\xfe 2\n";
    constexpr std::string_view kExtensions[] = {"txt", "csv"};
    files = collect_files(root, kExtensions, nullptr, true);
  }
  void TearDown() override { fs::remove_all(root); }

  // The collected files under the given folders, folder by folder.
  std::vector<fs::path> under(std::initializer_list<std::string_view> folders) const {
    std::vector<fs::path> out;
    for (std::string_view folder : folders) {
      for (const fs::path& f : files) {
        // The added slash makes the match end at a whole folder name: "map/" does not match a file
        // under "mapmodes".
        if (f.lexically_relative(root).generic_string().starts_with(std::string(folder) + "/")) out.push_back(f);
      }
    }
    return out;
  }

  fs::path root;
  std::vector<fs::path> files;
};

TEST_F(ScanMod, WalkEndsTheLinkCycleAndListsEachFileOnce) {
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(f.lexically_relative(root).generic_string());
  std::sort(names.begin(), names.end());
  // Equal names are neighbours after sorting. A file reached again through the loop would have a
  // longer name and pass this check, so the total below is needed too.
  EXPECT_TRUE(std::adjacent_find(names.begin(), names.end()) == names.end());
  EXPECT_EQ(names.size(), 26u);  // every .txt and .csv of the mod, the extra supply file included
  // The extension lua was not asked for when the files were collected.
  EXPECT_EQ(std::count(names.begin(), names.end(), "common/defines/00_defines.lua"), 0);
}

TEST_F(ScanMod, CountryTags) {
  LayeredOutput<CountryTagRecord> tags;
  scan_country_files(under({"common/country_tags", "common/countries", "history/countries"}), nullptr, tags);
  std::vector<std::string> names;
  for (const auto& [tag, r] : tags) names.push_back(tag);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"D01", "D02", "ENG", "FRA", "GER", "ITA", "POR", "SPR"}));
  EXPECT_EQ(tags.at("GER").current().name, "many");
  EXPECT_EQ(tags.at("GER").current().file, (root / "common/country_tags/00_countries.txt").string());
  EXPECT_EQ(tags.at("ITA").current().name, "ly");
  EXPECT_TRUE(tags.at("D02").current().dynamic);
  EXPECT_FALSE(tags.at("ENG").current().dynamic);
  // The range covers the three characters of the tag itself. SPR, below, has a name but keeps the
  // default range.
  EXPECT_EQ(tags.at("FRA").current().range, (LineColRange{3, 0, 3, 3}));
  EXPECT_EQ(tags.at("SPR").current().name, "Spain");
  EXPECT_EQ(tags.at("SPR").current().range, LineColRange{});
}

TEST_F(ScanMod, MapObjects) {
  const auto map = under({"map"});
  std::vector<SupplyNodeRecord> nodes;
  std::vector<RailwayRecord> railways;
  scan_supply_files(map, nullptr, nodes, railways);
  // Asserted, not merely expected, because later lines index into the vectors and must not run
  // when the sizes are wrong.
  ASSERT_EQ(nodes.size(), 2u);  // the file that is not UTF-8 gives nothing
  ASSERT_EQ(railways.size(), 2u);
  // Sorted here so that the index below does not rely on the order in which the job adds records.
  std::sort(railways.begin(), railways.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
  EXPECT_EQ(railways[1].provinces, (std::vector<std::uint32_t>{1, 2, 3}));

  std::vector<MapBuildingRecord> buildings;
  std::vector<UnitStackRecord> stacks;
  std::vector<WeatherPositionRecord> weather;
  scan_map_object_files(map, nullptr, buildings, stacks, weather);
  EXPECT_EQ(buildings.size(), 2u);
  EXPECT_EQ(stacks.size(), 1u);
  ASSERT_EQ(weather.size(), 2u);
  EXPECT_EQ(weather[1].size, "large");
  EXPECT_EQ(weather[1].file, (root / "map/weatherpositions.txt").string());

  // Ignore patterns take files out of every job.
  nodes.clear();
  railways.clear();
  // The containers were emptied first, so what is counted comes from this call alone. The pattern
  // matches only the railway file's path, which is why the nodes are still found.
  scan_supply_files(map, patterns_of({"railways"}), nodes, railways);
  EXPECT_EQ(nodes.size(), 2u);
  EXPECT_TRUE(railways.empty());
}

TEST_F(ScanMod, Adjacencies) {
  ExtractorOutput<AdjacencyRuleRecord> rules;
  std::vector<AdjacencyRecord> rows;
  scan_adjacency_files(under({"map"}), nullptr, rules, rows);
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules.at("STRAIT").required_provinces, (std::vector<std::uint32_t>{1, 3}));
  EXPECT_EQ(rules.at("STRAIT").icon, 2u);
  ASSERT_EQ(rows.size(), 2u);  // the definitions tables have too few columns
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
  EXPECT_EQ(rows[0].rule, "STRAIT");
  EXPECT_EQ(rows[0].through, 2);
  EXPECT_EQ(rows[1].line, 3u);
}

// Only the table that map/default.map names is read: not the stale
// definition.csv beside it, nor the adjacency table.
TEST_F(ScanMod, ProvincesComeFromTheNamedTable) {
  // The candidates include the named table, the stale one and the adjacency table, so the job
  // itself has to choose.
  std::vector<fs::path> csv;
  for (const auto& f : under({"map"})) {
    if (f.extension() == ".csv") csv.push_back(f);
  }
  ASSERT_EQ(csv.size(), 3u);
  // The first root holds none of the files, so the table must be matched to the second.
  const std::vector<std::string> roots = {"/elsewhere", root.string()};
  const ProvinceMap provinces = scan_province_definitions(csv, roots, nullptr);
  ASSERT_EQ(provinces.size(), 4u);
  for (std::uint32_t id : {0u, 1u, 2u, 3u}) EXPECT_TRUE(provinces.contains(id)) << id;
  EXPECT_EQ(provinces.at(1).terrain, "plains");
  EXPECT_TRUE(provinces.at(2).coastal);
  EXPECT_EQ(provinces.at(3).province_type, "lake");
  // Ignoring the named table does not bring definition.csv back as a fallback; the result is
  // empty.
  EXPECT_TRUE(scan_province_definitions(csv, roots, patterns_of({"my_"})).empty());
}

// With a root whose default.map names a table, only that file directly in map counts. With a root
// that has no such file, map/definition.csv is taken, in exactly that letter case. With no roots
// the end of the path decides alone, so /loose/map/definition.csv is accepted.
TEST(ProvinceTable, WhichFileIsTheTable) {
  const std::string mod = (test::fixtures_dir() / "scan_mod").string();  // names my_definition.csv
  const std::string bare = "/no/such/root";
  struct Row {
    std::string file;
    std::vector<std::string> roots;
    bool expected;
  };
  const Row rows[] = {
      {mod + "/map/my_definition.csv", {mod}, true},
      {mod + "/map/definition.csv", {mod}, false},
      {mod + "/map/adjacencies.csv", {mod}, false},
      {mod + "/map/sub/my_definition.csv", {mod}, false},
      {bare + "/map/definition.csv", {bare}, true},
      {bare + "/map/Definition.csv", {bare}, false},
      {bare + "/map/adjacencies.csv", {bare}, false},
      {bare + "/other/definition.csv", {bare}, false},
      {"/loose/map/definition.csv", {}, true},
      {"/loose/map/colors.csv", {}, false},
  };
  for (const Row& row : rows) EXPECT_EQ(is_province_definitions_table(row.file, row.roots), row.expected) << row.file;
}

TEST_F(ScanMod, Defines) {
  const std::vector<std::string> roots = {root.string()};
  // Works from the root folder and not from the collected list, which holds no lua files.
  const DefinesTable table = load_defines_task(roots, nullptr);
  EXPECT_EQ(find_define(table, "NGame", "MAX_LEVEL"), 10.0);
}

// A list whose every path is ignored yields nothing.
TEST_F(ScanMod, AllIgnored) {
  // Patterns are searched for within the path, and a full stop matches any character, so no path
  // escapes this one.
  const auto all = patterns_of({"."});
  LayeredOutput<CountryTagRecord> tags;
  scan_country_files(files, all, tags);
  std::vector<SupplyNodeRecord> nodes;
  std::vector<RailwayRecord> railways;
  scan_supply_files(files, all, nodes, railways);
  ExtractorOutput<AdjacencyRuleRecord> rules;
  std::vector<AdjacencyRecord> rows;
  scan_adjacency_files(files, all, rules, rows);
  EXPECT_TRUE(tags.empty());
  EXPECT_TRUE(nodes.empty() && railways.empty() && rules.empty() && rows.empty());
  EXPECT_TRUE(collect_files(root, std::vector<std::string_view>{"txt"}, all, false).empty());
}

}  // namespace
}  // namespace qmk
