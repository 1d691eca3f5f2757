/*
 * Checks how load_map_config finds the names of the two map tables and how find_content_root
 * assigns a path to a root. Fixture folders cover the values that can be read, with defaults for
 * what is absent. The TempRoot tests write map/default.map themselves and control its modification
 * time, because that time decides whether a cached entry still answers. That cache outlives a
 * single call, so the order of writes and loads within each test is what is being tested.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/paths.h"
#include "parser/map_config.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

struct ConfigCase {
  const char* root;
  const char* definitions;
  const char* adjacencies;
};

class MapConfigFiles : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(MapConfigFiles, ReadsTableNames) {
  const auto root = (test::fixtures_dir() / "map" / GetParam().root).string();
  // The second pass repeats the call for a root that has just been loaded, so a remembered result
  // must equal a fresh one, also for roots without a file.
  for (int call = 0; call < 2; ++call) {
    const MapConfig config = load_map_config(root);
    EXPECT_EQ(config.definitions, GetParam().definitions);
    EXPECT_EQ(config.adjacencies, GetParam().adjacencies);
  }
}

// A missing map or root gives both defaults. In "odd_values" the definitions name comes back empty
// instead of falling back to the default, so callers must cope with an empty name.
INSTANTIATE_TEST_SUITE_P(Roots, MapConfigFiles,
                         ::testing::Values(ConfigCase{"no_map", "definition.csv", "adjacencies.csv"},
                                           ConfigCase{"missing_root", "definition.csv", "adjacencies.csv"},
                                           ConfigCase{"upper_case", "my_definition.csv", "adjacencies.csv"},
                                           ConfigCase{"odd_values", "", "adjacencies.csv"},
                                           ConfigCase{"unquoted", "definition.csv", "adj_mod.csv"}));

class TempRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder, so two tests of this fixture never share files or a
    // cache entry.
    root_ = fs::temp_directory_path() /
            ("qmk_map_config_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run may have left. Only the map folder is then created, so each
    // test starts without a default.map.
    fs::remove_all(root_);
    fs::create_directories(root_ / "map");
  }
  void TearDown() override { fs::remove_all(root_); }

  // The time is set last, since writing would replace it. The stream is a temporary that closes at
  // the end of its statement, so no late flush can alter the time afterwards.
  void write_map(const std::string& text, fs::file_time_type time) {
    const auto file = root_ / "map" / "default.map";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    fs::last_write_time(file, time);
  }

  fs::path root_;
};

TEST_F(TempRoot, ChangedFileIsReadAgain) {
  const auto t0 = fs::file_time_type::clock::now() - std::chrono::hours(2);
  write_map("definitions = one.csv\n", t0);
  EXPECT_EQ(load_map_config(root_.string()).definitions, "one.csv");

  // Same modification time: the cached entry answers.
  write_map("definitions = two.csv\n", t0);
  EXPECT_EQ(load_map_config(root_.string()).definitions, "one.csv");

  // The text is the same as in the previous write and only the time moves, so the new answer comes
  // from the changed time alone.
  write_map("definitions = two.csv\n", t0 + std::chrono::seconds(5));
  EXPECT_EQ(load_map_config(root_.string()).definitions, "two.csv");

  // A deleted file must bring the default back, not leave the last cached name in force.
  fs::remove(root_ / "map" / "default.map");
  EXPECT_EQ(load_map_config(root_.string()).definitions, "definition.csv");
}

TEST_F(TempRoot, CreatedFileIsRead) {
  // This load finds no file. Its default must not stick once the file appears.
  EXPECT_EQ(load_map_config(root_.string()).adjacencies, "adjacencies.csv");
  write_map("adjacencies = \"mine.csv\"\n", fs::file_time_type::clock::now());
  EXPECT_EQ(load_map_config(root_.string()).adjacencies, "mine.csv");
}

TEST_F(TempRoot, RootsNamingOneFolderShareTheEntry) {
  const auto t0 = fs::file_time_type::clock::now() - std::chrono::hours(1);
  write_map("definitions = one.csv\n", t0);
  EXPECT_EQ(load_map_config(root_.string()).definitions, "one.csv");
  write_map("definitions = two.csv\n", t0);
  // The file already says two.csv, so one.csv can only come from the entry made under the other
  // spelling of the root. A cache keyed by the raw string would read the file again.
  EXPECT_EQ(load_map_config((root_ / "map" / "..").string()).definitions, "one.csv");
}

// A relative root names whatever folder the process works in at the time of the call.
TEST_F(TempRoot, RelativeRootFollowsTheWorkingFolder) {
  const auto t0 = fs::file_time_type::clock::now() - std::chrono::hours(3);
  const fs::path other = root_.string() + "_other";
  fs::create_directories(other / "map");
  write_map("definitions = one.csv\n", t0);
  std::ofstream(other / "map" / "default.map", std::ios::binary | std::ios::trunc) << "definitions = two.csv\n";
  // Both files carry the same time, so the time cannot tell them apart. Keying the cache on "."
  // would return one.csv for the second folder.
  fs::last_write_time(other / "map" / "default.map", t0);
  const fs::path old_cwd = fs::current_path();
  std::vector<std::string> seen;
  // The return to the first folder shows that its entry gives the right name after another folder
  // was loaded through the same relative root.
  for (const fs::path& dir : {root_, other, root_}) {
    fs::current_path(dir);
    seen.push_back(load_map_config(".").definitions);
  }
  // The working folder belongs to the whole process. It is restored before the folders are
  // removed, since some platforms refuse to delete the current one and later tests may use
  // relative paths.
  fs::current_path(old_cwd);
  fs::remove_all(other);
  EXPECT_EQ(seen, (std::vector<std::string>{"one.csv", "two.csv", "one.csv"}));
}

struct RootCase {
  std::vector<std::string> roots;
  const char* path;
  int expected;  // index into roots, -1 for none
};

class ContentRoot : public ::testing::TestWithParam<RootCase> {};

TEST_P(ContentRoot, PicksLongestWholeComponentMatch) {
  const auto& c = GetParam();
  const std::string* root = find_content_root(c.roots, c.path);
  if (c.expected < 0) {
    EXPECT_EQ(root, nullptr);
  } else {
    // Compares addresses, not text: the result points into the caller's vector and is valid only
    // as long as that vector is. For two equal roots this also shows that the first one wins.
    EXPECT_EQ(root, &c.roots[static_cast<std::size_t>(c.expected)]);
  }
}

// A root must match from the start of the path and end at a separator or the path's end, so
// "/game" owns neither "/game_extra" nor "/backup/game". Slash direction and a trailing slash do
// not matter, but case does.
INSTANTIATE_TEST_SUITE_P(
    Paths, ContentRoot,
    ::testing::Values(RootCase{{"C:/game", "C:/game/mod"}, "C:\\game\\mod\\map\\definition.csv", 1},
                      RootCase{{"C:/game/mod", "C:/game"}, "C:/game/mod/map/definition.csv", 0},
                      RootCase{{"/game", "/mod"}, "/mod", 1},
                      RootCase{{"/game", "/mod"}, "/other/x.csv", -1},
                      RootCase{{"/game"}, "/game_extra/map/x.csv", -1},
                      RootCase{{"/game"}, "/backup/game/map/x.csv", -1},
                      RootCase{{"/game/"}, "/game/map/x.csv", 0},
                      RootCase{{"/game", "/game"}, "/game/map/x.csv", 0},
                      RootCase{{"/Game"}, "/game/map/x.csv", -1},
                      RootCase{{}, "/game/map/x.csv", -1}));

}  // namespace
}  // namespace qmk
