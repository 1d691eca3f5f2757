/*
 * Holds the raw file jobs against an installed game, and skips when no game folder is found. Small
 * helpers cut lines into columns or words without using the scanner, so a mistake there is not
 * carried over into the expected values. Each test first works out what the files should give,
 * then runs the job over the same folders, prints the totals and compares. Lower bounds guard
 * against both sides agreeing on nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "scanner/file_walk.h"
#include "scanner/raw_file_jobs.h"
#include "support/paths.h"

// The readers over the game's own files, each count checked against a plain
// count of the same files made here line by line.

namespace qmk {
namespace {

namespace fs = std::filesystem;

// Splits at line feeds and drops one carriage return before each, so both common line endings give
// the same lines. A line feed at the very end adds no empty last line.
std::vector<std::string> lines_of(const fs::path& file) {
  std::istringstream in(test::read_file(file));
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// False for an empty text, which matters to the callers: they convert the text with std::stoul
// right after, and that throws when there are no digits.
bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::vector<std::string> cut(const std::string& line, char sep) {
  std::vector<std::string> out;
  std::stringstream in(line);
  for (std::string part; std::getline(in, part, sep);) out.push_back(part);
  // std::getline reports no field after a final separator, so it is added by hand: "1;2;" gives
  // "1", "2" and "". Without it, rows ending in an empty column would come out one short in the
  // column counts below.
  if (!line.empty() && line.back() == sep) out.emplace_back();
  return out;
}

// Splits at runs of blanks and never gives an empty word. An equals sign is a word of its own only
// with blanks on both sides.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The form of a country tag: a capital letter, then two letters or digits. "GER" and "D01" pass;
// "ger" and "G-R" do not.
bool shaped(std::string_view s) {
  return s.size() == 3 && s[0] >= 'A' && s[0] <= 'Z' && std::isalnum(static_cast<unsigned char>(s[1])) &&
         std::isalnum(static_cast<unsigned char>(s[2]));
}

class GameFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    game = test::game_dir();
    // Skipping in SetUp returns from it at once and keeps the test body from running, so no test
    // meets an empty game path.
    if (game.empty()) GTEST_SKIP() << "no game files";
    constexpr std::string_view kExtensions[] = {"txt", "csv"};
    files = collect_files(game, kExtensions, nullptr, true);
  }
  std::vector<fs::path> under(std::string_view folder) const {
    std::vector<fs::path> out;
    for (const auto& f : files) {
      if (f.lexically_relative(game).generic_string().starts_with(std::string(folder) + "/")) out.push_back(f);
    }
    return out;
  }
  static void report(const char* what, std::size_t count) { std::cout << "game " << what << ": " << count << "\n"; }

  fs::path game;
  std::vector<fs::path> files;
};

TEST_F(GameFiles, Provinces) {
  // A set, because the job's result is keyed by id as well: an id on two rows counts once on both
  // sides.
  std::set<std::uint32_t> ids;
  for (const auto& line : lines_of(game / "map/definition.csv")) {
    const auto cols = cut(line, ';');
    if (!cols.empty() && all_digits(cols[0])) ids.insert(static_cast<std::uint32_t>(std::stoul(cols[0])));
  }
  const std::vector<std::string> roots = {game.string()};
  const ProvinceMap provinces = scan_province_definitions(under("map"), roots, nullptr);
  report("provinces", provinces.size());
  EXPECT_EQ(provinces.size(), ids.size());
  EXPECT_GT(provinces.size(), 10000u);
}

TEST_F(GameFiles, Adjacencies) {
  std::size_t expected = 0;
  for (const auto& line : lines_of(game / "map/adjacencies.csv")) {
    const auto cols = cut(line, ';');
    // The minus sign is not a digit, so a row whose first two columns are -1 is left out, as is a
    // heading.
    if (cols.size() >= 9 && all_digits(cols[0]) && all_digits(cols[1])) ++expected;
  }
  std::size_t named_rules = 0;
  for (const auto& line : lines_of(game / "map/adjacency_rules.txt")) {
    const auto w = words(line);
    // Counts lines and not distinct names, while the job's rules are looked up by name; the two
    // totals agree as long as no name is used twice.
    if (w.size() >= 3 && w[0] == "name" && w[1] == "=") ++named_rules;
  }
  ExtractorOutput<AdjacencyRuleRecord> rules;
  std::vector<AdjacencyRecord> rows;
  scan_adjacency_files(under("map"), nullptr, rules, rows);
  report("adjacencies", rows.size());
  report("adjacency rules", rules.size());
  EXPECT_EQ(rows.size(), expected);
  EXPECT_EQ(rules.size(), named_rules);
}

TEST_F(GameFiles, SupplyAndMapObjects) {
  std::size_t nodes_expected = 0;
  for (const auto& line : lines_of(game / "map/supply_nodes.txt")) {
    const auto w = words(line);
    if (w.size() >= 2 && all_digits(w[0]) && all_digits(w[1])) ++nodes_expected;
  }
  std::size_t railways_expected = 0;
  for (const auto& line : lines_of(game / "map/railways.txt")) {
    const auto w = words(line);
    // The second word says how many numbers must follow: "1 3 10 11 12" has five words, 2 + 3, and
    // counts, while "1 3 10 11" is too short. The digit test stands before std::stoul so that the
    // conversion never sees other text.
    if (w.size() >= 2 && all_digits(w[0]) && all_digits(w[1]) && w.size() >= 2 + std::stoul(w[1])) {
      ++railways_expected;
    }
  }
  std::size_t buildings_expected = 0;
  for (const auto& line : lines_of(game / "map/buildings.txt")) {
    const auto cols = cut(line, ';');
    if (cols.size() >= 7 && all_digits(cols[0])) ++buildings_expected;
  }
  std::size_t weather_expected = 0;
  for (const auto& line : lines_of(game / "map/weatherpositions.txt")) {
    const auto cols = cut(line, ';');
    if (cols.size() >= 5 && all_digits(cols[0])) ++weather_expected;
  }
  const auto map = under("map");
  std::vector<SupplyNodeRecord> nodes;
  std::vector<RailwayRecord> railways;
  scan_supply_files(map, nullptr, nodes, railways);
  std::vector<MapBuildingRecord> buildings;
  std::vector<UnitStackRecord> stacks;
  std::vector<WeatherPositionRecord> weather;
  scan_map_object_files(map, nullptr, buildings, stacks, weather);
  report("supply nodes", nodes.size());
  report("railways", railways.size());
  report("map buildings", buildings.size());
  // Unit stacks are only reported; no plain count is made for them.
  report("unit stacks", stacks.size());
  report("weather positions", weather.size());
  EXPECT_EQ(nodes.size(), nodes_expected);
  EXPECT_EQ(railways.size(), railways_expected);
  EXPECT_EQ(buildings.size(), buildings_expected);
  EXPECT_EQ(weather.size(), weather_expected);
  // Equal totals would also hold if both were zero, so at least one record is required.
  EXPECT_GT(nodes.size(), 0u);
  EXPECT_GT(buildings.size(), 0u);
}

TEST_F(GameFiles, CountryTags) {
  std::set<std::string> expected;
  for (const auto& file : under("common/country_tags")) {
    for (const auto& line : lines_of(file)) {
      // Without an equals sign the whole line is cut into words here, and the test for "=" below
      // turns it away. More than one word before the sign gives an empty tag, which drops lines
      // such as "# old = x".
      const auto w = words(line.substr(0, line.find('=')));
      std::string tag = w.size() == 1 ? w[0] : "";
      std::transform(tag.begin(), tag.end(), tag.begin(), [](unsigned char c) { return std::toupper(c); });
      if (line.find('=') != std::string::npos && shaped(tag)) expected.insert(tag);
    }
  }
  // Top-level keys stand at the start of a line in the game's files.
  for (const auto& file : under("common/countries")) {
    for (const auto& line : lines_of(file)) {
      const std::string head = line.substr(0, 3);
      // The length is tested first, so line[3] is read only when the line goes on beyond the tag.
      // A shorter line gives a shorter head, which shaped has already refused.
      if (shaped(head) && (line.size() == 3 || line[3] == ' ' || line[3] == '\t' || line[3] == '=')) {
        expected.insert(head);
      }
    }
  }
  for (const auto& file : under("history/countries")) {
    const std::string name = file.filename().string();
    // A file name counts when a blank, a hyphen or a full stop follows its third character: "GER -
    // Germany.txt" gives GER.
    if (name.size() > 4 && (name[3] == ' ' || name[3] == '-' || name[3] == '.')) expected.insert(name.substr(0, 3));
  }
  std::vector<fs::path> list = under("common/country_tags");
  for (const char* folder : {"common/countries", "history/countries"}) {
    const auto more = under(folder);
    list.insert(list.end(), more.begin(), more.end());
  }
  LayeredOutput<CountryTagRecord> tags;
  scan_country_files(list, nullptr, tags);
  std::set<std::string> got;
  std::size_t dynamic = 0;
  for (const auto& [tag, r] : tags) {
    got.insert(tag);
    dynamic += r.current().dynamic ? 1 : 0;
  }
  report("country tags", tags.size());
  report("dynamic country tags", dynamic);
  // Compares the tags themselves and not just how many there are, so one missing tag cannot be
  // hidden by a wrong extra one.
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(tags.contains("GER"));
  EXPECT_FALSE(tags.contains("color"));
  EXPECT_GT(dynamic, 0u);
}

}  // namespace
}  // namespace qmk
