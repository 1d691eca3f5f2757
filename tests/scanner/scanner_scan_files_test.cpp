/*
 * Checks how several root folders are merged into one map of files, and how a folder's files are
 * then picked from such a map. Keys are paths relative to a root, and a later root's file takes
 * the place of an earlier one with the same key. Most cases are rows of a table, each written into
 * a new temporary tree with the roots game, dep and ws. Separate tests cover links, odd root
 * locations and missing roots, and the last one needs no files on disk.
 */
#include <gtest/gtest.h>

#include <re2/re2.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scanner/scan_files.h"
#include "support/temp_tree.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

// Key -> "<root index>" of the file that won.
std::map<std::string, std::size_t> winners(const ScanFileMap& files) {
  std::map<std::string, std::size_t> out;
  for (const auto& [key, file] : files) out[key] = file.root;
  return out;
}

// An empty list of texts still gives a list and not a null pointer; other tests pass null, and in
// both cases nothing is ignored.
IgnorePatterns patterns_of(std::vector<std::string> texts) {
  auto list = std::make_shared<IgnorePatternList>();
  for (const std::string& t : texts) list->push_back(std::make_shared<const re2::RE2>(t));
  return list;
}

// One tree and what should remain of it. The expected numbers are positions in the list of roots:
// 0 for game, 1 for dep, 2 for ws.
struct WalkCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> files;  // "<root>/<key>"; roots game, dep, ws
  std::vector<std::string> replace_paths;
  std::vector<std::string> patterns;
  std::map<std::string, std::size_t> expected;
};

class CollectScanFiles : public testing::TestWithParam<WalkCase> {};

TEST_P(CollectScanFiles, KeepsTheLatestRootsFileOfEachKey) {
  const WalkCase& c = GetParam();
  test::TempTree tree;
  for (const auto& [path, text] : c.files) tree.write(path, text);
  // Done for all three, since a case may put no file under some root, and the merge should be
  // tested with each of them present.
  for (const char* root : {"game", "dep", "ws"}) tree.make_dir(root);
  // The order sets the precedence: the workspace comes last and so wins over the other two.
  const std::vector<std::string> roots = {tree.key() + "/game", tree.key() + "/dep", tree.key() + "/ws"};
  const ScanFileMap files = collect_scan_files(roots, SCAN_EXTENSIONS, patterns_of(c.patterns), c.replace_paths);
  EXPECT_EQ(winners(files), c.expected);
  for (const auto& [key, file] : files) {
    // The stored path must be the root, a slash and the key, byte for byte; a path that had been
    // resolved or respelt would fail here.
    EXPECT_EQ(file.path.native(), roots[file.root] + "/" + key) << "stored paths are file keys";
  }
}

// In the first case a.txt lies in all three roots and the last, 2, wins, while "Ideas" and "ideas"
// stay separate keys, so the file system must tell letter case apart. A replace_path hides whole
// folders, subfolders included, in game and dep but not in ws; ideas_extra only shares the
// beginning of the name and stays. A file called just ".txt" has no extension and is left out. The
// pattern "c\[1\]" has its brackets escaped, so it removes c[1].txt and leaves c1.txt.
INSTANTIATE_TEST_SUITE_P(
    Cases, CollectScanFiles,
    testing::Values(
        WalkCase{"override",
                 {{"game/common/ideas/a.txt", ""}, {"dep/common/ideas/a.txt", ""}, {"ws/common/ideas/a.txt", ""},
                  {"game/common/ideas/b.txt", ""}, {"game/common/Ideas/a.txt", ""}},
                 {},
                 {},
                 {{"common/ideas/a.txt", 2}, {"common/ideas/b.txt", 0}, {"common/Ideas/a.txt", 0}}},
        WalkCase{"replace_path hides the folder in every root but the last",
                 {{"game/common/ideas/a.txt", ""}, {"game/common/ideas/sub/b.txt", ""},
                  {"dep/common/ideas/c.txt", ""}, {"ws/common/ideas/d.txt", ""},
                  {"game/common/ideas_extra/e.txt", ""}},
                 {"common/ideas"},
                 {},
                 {{"common/ideas/d.txt", 2}, {"common/ideas_extra/e.txt", 0}}},
        WalkCase{"replace_path with a trailing slash or naming a file hides nothing",
                 {{"game/common/ideas/a.txt", ""}, {"game/common/b.txt", ""}},
                 {"common/ideas/", "common/b.txt"},
                 {},
                 {{"common/ideas/a.txt", 0}, {"common/b.txt", 0}}},
        WalkCase{"exclusions and extensions",
                 {{"game/localisation/english/a.yml", ""}, {"game/sub/localisation/b.yml", ""},
                  {"game/localization/c.yml", ""}, {"game/common/defines/d.lua", ""},
                  {"game/common/defines_extra/e.lua", ""}, {"game/gfx/fonts/f.txt", ""},
                  {"game/gfx/fontsx/g.txt", ""}, {"game/x.TXT", ""}, {"game/x.txt.bak", ""}, {"game/.txt", ""},
                  {"game/x.asset", ""}, {"game/x.lua", ""}, {"game/x.md", ""}},
                 {},
                 {},
                 // Extensions count in any letter case, as the walk takes them.
                 {{"localization/c.yml", 0}, {"common/defines_extra/e.lua", 0}, {"gfx/fontsx/g.txt", 0},
                  {"x.TXT", 0}, {"x.asset", 0}, {"x.lua", 0}}},
        WalkCase{"built-in ignored files",
                 {{"game/a/fake.txt", ""}, {"game/a/Fake.txt", ""}, {"ws/console_history.txt", ""},
                  {"ws/licenses.txt", ""}},
                 {},
                 {},
                 {{"a/Fake.txt", 0}}},
        WalkCase{"patterns search the full path",
                 {{"game/common/ideas/a.txt", ""}, {"game/common/wip/b.txt", ""}, {"ws/c[1].txt", ""},
                  {"ws/c1.txt", ""}},
                 {},
                 {"wip", "c\\[1\\]"},
                 {{"common/ideas/a.txt", 0}, {"c1.txt", 2}}},
        WalkCase{"a full stop matches every path", {{"game/a.txt", ""}, {"ws/b.txt", ""}}, {}, {"."}, {}}),
    [](const testing::TestParamInfo<WalkCase>& info) {
      // Test names may hold only letters, digits and underscores, so other characters are
      // replaced: "built-in ignored files" becomes "built_in_ignored_files". Two case names that
      // differ only in such characters would clash.
      std::string name = info.param.name;
      std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); },
                      '_');
      return name;
    });

// The folder exclusions apply to the part of the path below the root. If they looked at the full
// path, both of these roots would come out empty.
TEST(CollectScanFilesRoots, ARootBelowALocalisationFolderIsScanned) {
  test::TempTree tree;
  tree.write("localisation/mymod/common/ideas/a.txt", "");
  tree.write("gfx/replace/english/map/common/b.txt", "");
  const std::vector<std::string> roots = {tree.key() + "/localisation/mymod", tree.key() + "/gfx/replace/english/map"};
  EXPECT_EQ(winners(collect_scan_files(roots, SCAN_EXTENSIONS, nullptr, {})),
            (std::map<std::string, std::size_t>{{"common/ideas/a.txt", 0}, {"common/b.txt", 1}}));
}

TEST(CollectScanFilesRoots, AFolderLinkCycleEnds) {
  test::TempTree tree;
  tree.write("ws/common/a.txt", "");
  fs::create_directory_symlink(tree.path("ws"), tree.path("ws/common/loop"));
  // This link leads to the very folder that holds it, the one above to a folder further up.
  // Following either would reach a.txt again under a longer key, so the size of one below rules
  // that out.
  fs::create_directory_symlink(tree.path("ws/common"), tree.path("ws/common/again"));
  const std::vector<std::string> roots = {tree.key() + "/ws"};
  const ScanFileMap files = collect_scan_files(roots, SCAN_EXTENSIONS, nullptr, {});
  ASSERT_TRUE(files.contains("common/a.txt"));
  EXPECT_EQ(files.size(), 1u);
}

// Every link the walk passes over is listed, whatever it points to, but for
// one at an ignored path.
TEST(CollectScanFilesRoots, ListsTheLinksItPassesOver) {
  // The links cover a folder cycle, a folder elsewhere, a file, a missing target and an ignored
  // path, so the list can be seen to depend on where a link lies and not on its target.
  test::TempTree tree;
  tree.write("ws/common/a.txt", "");
  tree.write("other/loc/x_l_english.yml", "");
  fs::create_directory_symlink(tree.path("ws"), tree.path("ws/common/loop"));
  fs::create_directory_symlink(tree.path("other/loc"), tree.path("ws/localisation"));
  fs::create_symlink(tree.path("ws/common/a.txt"), tree.path("ws/common/b.txt"));
  fs::create_symlink(tree.path("nowhere.txt"), tree.path("ws/common/dangling.txt"));
  fs::create_symlink(tree.path("ws/common/a.txt"), tree.path("ws/common/skipme.txt"));
  // Links where the scan would read nothing are not listed.
  tree.write("ws/gfx/real.dds", "");
  fs::create_symlink(tree.path("ws/gfx/real.dds"), tree.path("ws/gfx/linked.dds"));
  fs::create_symlink(tree.path("ws/common/a.txt"), tree.path("ws/readme.txt"));
  fs::create_directory_symlink(tree.path("other/loc"), tree.path("ws/tools"));
  const std::vector<std::string> roots = {tree.key() + "/ws"};
  std::vector<fs::path> links;
  const ScanFileMap files = collect_scan_files(roots, SCAN_EXTENSIONS, patterns_of({"skipme"}), {}, &links);
  // None of the linked files gets into the map, not even b.txt, whose target is a file that is
  // scanned under its own name.
  EXPECT_EQ(winners(files), (std::map<std::string, std::size_t>{{"common/a.txt", 0}}));
  std::vector<std::string> names;
  for (const fs::path& link : links) names.push_back(link.lexically_relative(tree.key() + "/ws").generic_string());
  // Sorted because the test does not demand any order among the listed links.
  std::sort(names.begin(), names.end());
  // The localisation link is listed even though files in a real folder of that name are left out
  // of the map.
  EXPECT_EQ(names, (std::vector<std::string>{"common/b.txt", "common/dangling.txt", "common/loop", "localisation"}));
}

// A root that does not exist is passed over without an exception, so the result is just empty.
TEST(CollectScanFilesRoots, AMissingRootAddsNothing) {
  const std::vector<std::string> roots = {"/nonexistent/quillmark/root"};
  EXPECT_TRUE(collect_scan_files(roots, SCAN_EXTENSIONS, nullptr, {}).empty());
}

TEST(FilesUnderFolder, SelectsWholeComponentsSortedByRootThenKey) {
  ScanFileMap files;
  // Fills the map by hand with paths that need not exist, since the selection works on keys and
  // root numbers. The key is stored twice, as the map's key and inside the entry, and the two must
  // agree.
  const auto add = [&](std::string key, std::size_t root) {
    files[key] = ScanFile{key, fs::path("/r" + std::to_string(root)) / key, root};
  };
  add("common/ideas/b.txt", 0);
  add("common/ideas/a.txt", 1);
  add("common/ideas/c.txt", 0);
  add("common/ideas_old/x.txt", 0);
  add("map/definition.csv", 0);
  add("mapmodes/x.txt", 0);
  add("sound/a.asset", 0);
  add("soundtrack/b.asset", 0);
  struct Case {
    std::string folder;
    std::vector<std::string> keys;
  };
  // Root order comes before key order: a.txt has the smallest key but belongs to root 1, so it
  // follows b.txt and c.txt of root 0. A trailing slash changes nothing, an empty folder selects
  // everything, and a partial name such as "common/idea" selects nothing. "map" and "sound" are
  // there because mapmodes and soundtrack begin with the same letters.
  const Case cases[] = {
      {"common/ideas", {"common/ideas/b.txt", "common/ideas/c.txt", "common/ideas/a.txt"}},
      {"common/ideas/", {"common/ideas/b.txt", "common/ideas/c.txt", "common/ideas/a.txt"}},
      {"map", {"map/definition.csv"}},
      {"sound", {"sound/a.asset"}},
      {"common/idea", {}},
      {"", {"common/ideas/b.txt", "common/ideas/c.txt", "common/ideas_old/x.txt", "map/definition.csv",
            "mapmodes/x.txt", "sound/a.asset", "soundtrack/b.asset", "common/ideas/a.txt"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> keys;
    for (const ScanFile& f : files_under_folder(files, c.folder)) keys.push_back(f.key);
    EXPECT_EQ(keys, c.keys) << c.folder;
  }
}

}  // namespace
}  // namespace qmk
