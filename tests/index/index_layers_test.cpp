/*
 * Checks how definitions of one name from several files are stacked as layers, and the path rules
 * this rests on. Paths are compared across spellings, then ranked by the index of the scan root
 * that holds them, and a new layer is inserted by that rank so that later roots end up on top. The
 * scan roots are state shared by the whole process, so they must be set before an insertion and
 * cleared after the test. Removal uses the same file comparison to drop the layers of one file.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/layered_value.h"
#include "index/scan_roots.h"
#include "utils/shared_str.h"

namespace qmk {
namespace {

// Backslashes count as slashes, and a leading "./" is ignored. A stored relative path matches the
// end of an absolute query, but the reverse does not hold: stored C:/mod/common/a.txt is not the
// same file as ./common/a.txt.
TEST(IsSameFile, Table) {
  const struct {
    const char* stored;
    const char* query;
    bool same;
  } cases[] = {
      {"C:/x/a.txt", "C:/x/a.txt", true},
      {"C:\\x\\a.txt", "C:/x/a.txt", true},
      {".\\common\\a.txt", "C:\\mod\\common\\a.txt", true},
      {"./common/a.txt", "/mod/common/a.txt", true},
      {"common/ideas/a.txt", "/mod/common/ideas/a.txt", true},
      {"common/a.txt", "common/a.txt", true},
      {"./common/a.txt", "common/a.txt", true},
      // A relative path matches only at a "/" boundary.
      {"common/ideas/a.txt", "/mod/xcommon/ideas/a.txt", false},
      {"a.txt", "/mod/ba.txt", false},
      {"./a.txt", "/mod/xa.txt", false},
      // Absolute keys compare whole.
      {"/mod/common/a.txt", "/other/mod/common/a.txt", false},
      {"C:/mod/common/a.txt", "./common/a.txt", false},
      {"C:/mod/common/a.txt", "D:/x/C:/mod/common/a.txt", false},
      // Case counts.
      {"common/A.txt", "C:/mod/common/a.txt", false},
      // An empty stored file (a built-in record) matches nothing.
      {"", "", false},
      {"", "/mod/a.txt", false},
      {"./", "/mod/a.txt", false},
      {"/mod/a.txt", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_same_file(c.stored, c.query), c.same) << c.stored << " vs " << c.query;
}

TEST(RootIndexOfPath, Table) {
  // /g/game stands at 0 and again at 4; the expected 0 shows that the earlier of two equal roots
  // wins. The mods/dep root lies inside it and wins by length.
  const std::vector<std::string> roots = {"/g/game", "/g/game/mods/dep", "C:/Mods/dep2", "/w/ws", "/g/game"};
  const struct {
    const char* path;
    std::optional<std::size_t> index;
  } cases[] = {
      {"/g/game/events/a.txt", 0},
      {"/g/game", 0},
      // The longest root wins when one lies inside another.
      {"/g/game/mods/dep/events/a.txt", 1},
      {"C:\\Mods\\dep2\\common\\a.txt", 2},
      {"/w/ws/events/a.txt", 3},
      // Prefixes count only at a "/" boundary.
      {"/g/gamefoo/events/a.txt", std::nullopt},
      {"/w/ws2/a.txt", std::nullopt},
      {"/x/g/game/a.txt", std::nullopt},
      {"c:/mods/dep2/a.txt", std::nullopt},
      {"./events/a.txt", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(root_index_of_path(roots, c.path), c.index) << c.path;
  EXPECT_EQ(root_index_of_path({}, "/g/game/a.txt"), std::nullopt);
  // Roots may end in a slash, and "/" holds every absolute path with forward slashes. /g/a.txt
  // lies under both roots and goes to the longer one, /h/a.txt only under the second.
  const std::vector<std::string> slash_root = {"/g/", "/"};
  EXPECT_EQ(root_index_of_path(slash_root, "/g/a.txt"), 0u);
  EXPECT_EQ(root_index_of_path(slash_root, "/h/a.txt"), 1u);
}

// The file is what ranks a layer that is already in the stack, since insertion is handed a path
// only for the new one. The tag just makes the resulting order readable.
struct Rec {
  SharedStr file;
  std::string tag;
};

Rec rec(std::string_view file, std::string tag) { return Rec{SharedStr(file), std::move(tag)}; }

// Joins the tags from the lowest layer to the current one, so in "G,D,W" the definition in force
// is W.
std::string order(const LayeredValue<Rec>& v) {
  std::string out;
  for (const auto& l : v.layers()) out += (out.empty() ? "" : ",") + l.tag;
  return out;
}

// Sets the roots for one test and restores an empty list afterwards.
class ScanRootsScope {
 public:
  explicit ScanRootsScope(std::vector<std::string> roots) { set_scan_roots(std::move(roots)); }
  // Runs also when a failed ASSERT leaves the test early, so these roots cannot reach a later test
  // in the same process.
  ~ScanRootsScope() { set_scan_roots({}); }
};

// A new layer goes below those of later roots. With G (root 0) and W (root 2) in place, D (root 1)
// lands between them. Within one root the file path decides, so a.txt goes before b.txt. X lies
// under no root and is appended wherever the stack ends, but later insertions treat it as lowest:
// G2 passes over X and stops below W1.
TEST(LayerOrder, PlacementByRoot) {
  ScanRootsScope roots({"/r/game", "/r/dep", "/r/ws"});
  const std::string G = "/r/game/common/a.txt", G2 = "/r/game/common/b.txt", D = "/r/dep/common/a.txt",
                    W = "/r/ws/common/a.txt", W2 = "/r/ws/common/b.txt", X = "/elsewhere/a.txt";
  struct Step {
    std::string file;
    std::string tag;
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
    const char* expected;
  } cases[] = {
      {"dependency between game and workspace", {{G, "G"}, {W, "W"}, {D, "D"}}, "G,D,W"},
      {"game re-indexed after workspace stays below it", {{W, "W"}, {G, "G"}}, "G,W"},
      {"dependency re-indexed after workspace stays below it", {{W, "W"}, {D, "D"}}, "D,W"},
      {"files of one root stand in key order", {{G, "G"}, {W, "W1"}, {W2, "W2"}}, "G,W1,W2"},
      {"a file of lower key goes before", {{G, "G"}, {W2, "W2"}, {W, "W1"}}, "G,W1,W2"},
      {"file under no root counts as lowest", {{G, "G1"}, {X, "X"}, {W, "W1"}, {G2, "G2"}}, "G1,X,G2,W1"},
      {"file under no root is appended", {{W, "W"}, {X, "X"}}, "W,X"},
      {"relative form of a workspace file lies under no root", {{W, "W"}, {"./common/a.txt", "R"}}, "W,R"},
  };
  for (const auto& c : cases) {
    LayeredValue<Rec> v(rec(c.steps[0].file, c.steps[0].tag));
    // The first step already created the value, as a layered value starts with one layer, so
    // insertion begins at the second.
    for (std::size_t i = 1; i < c.steps.size(); ++i)
      insert_layer_in_root_order(v, rec(c.steps[i].file, c.steps[i].tag), c.steps[i].file);
    EXPECT_EQ(order(v), c.expected) << c.name;
  }
}

// Without roots there is no rank to compare, so insertion order decides and the last file becomes
// current.
TEST(LayerOrder, EmptyRootListAppends) {
  ScanRootsScope roots({});
  LayeredValue<Rec> v(rec("/r/ws/a.txt", "W"));
  insert_layer_in_root_order(v, rec("/r/game/a.txt", "G"), "/r/game/a.txt");
  EXPECT_EQ(order(v), "W,G");
}

TEST(LayerOrder, WorkspaceDotIsCanonicalAndRanksAboveGame) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time from sharing, and deleting, one
  // directory.
  const fs::path tmp = fs::temp_directory_path() / ("qmk_index_ws_" + std::to_string(::getpid()));
  fs::create_directories(tmp / "events");
  const fs::path old_cwd = fs::current_path();
  // Has to happen before the roots are set, because "." is expected to stand for this directory.
  fs::current_path(tmp);
  {
    ScanRootsScope roots({"/r/game", "/r/dep", "."});
    const auto list = scan_roots();
    ASSERT_EQ(list.size(), 3u);
    // The temporary directory may be reached through a symbolic link, so the expected root is
    // built from the canonical path and not from tmp itself.
    const std::string ws = to_forward_slashes(fs::canonical(tmp).generic_string());
    EXPECT_EQ(list[2], ws);
    const std::string ws_file = ws + "/events/a.txt";
    EXPECT_EQ(root_index_of_path(list, ws_file), 2u);

    // The workspace definition stays current when game and dependency files
    // are re-indexed after it.
    LayeredValue<Rec> v(rec(ws_file, "W"));
    insert_layer_in_root_order(v, rec("/r/game/events/a.txt", "G"), "/r/game/events/a.txt");
    insert_layer_in_root_order(v, rec("/r/dep/events/a.txt", "D"), "/r/dep/events/a.txt");
    EXPECT_EQ(order(v), "G,D,W");
    EXPECT_EQ(v.current().tag, "W");
  }
  // Moves out before the directory is deleted, so the process is not left in a working directory
  // that is gone.
  fs::current_path(old_cwd);
  fs::remove_all(tmp);
}

TEST(LayerOrder, RootsAreStoredCanonically) {
  // Stored roots lose a trailing slash and have "." and ".." folded: /r/./dep/../ws2 becomes
  // /r/ws2.
  ScanRootsScope roots({"C:\\Games\\HOI4\\", "/r/ws/", "/r/./dep/../ws2"});
  const auto list = scan_roots();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1], "/r/ws");
  EXPECT_EQ(list[2], "/r/ws2");
  EXPECT_EQ(list[0].find('\\'), std::string::npos);
}

// For /mod/common/a.txt the absolute, relative and "./" spellings go. The layer under /other stays
// because absolute paths are compared whole, and the one with an empty file stays because it
// matches no query, not even an empty one.
TEST(LayerRemoval, ByFile) {
  // Layers from several spellings of one file and from unrelated files.
  const struct {
    const char* query;
    const char* kept;
  } cases[] = {
      {"/mod/common/a.txt", "empty,other,prefixed"},
      {"/mod/xcommon/a.txt", "abs,rel,dot,empty,other,prefixed"},
      {"\\mod\\common\\a.txt", "empty,other,prefixed"},
      {"", "abs,rel,dot,empty,other,prefixed"},
  };
  for (const auto& c : cases) {
    // Built anew for each query, since remove_layers changes the value.
    LayeredValue<Rec> v(rec("/mod/common/a.txt", "abs"));
    v.push_layer(rec("common/a.txt", "rel"));
    v.push_layer(rec("./common/a.txt", "dot"));
    v.push_layer(rec("", "empty"));
    v.push_layer(rec("/mod/common/b.txt", "other"));
    v.push_layer(rec("/other/mod/common/a.txt", "prefixed"));
    // Expected true even for the two queries that remove nothing, so the result must not be read
    // as "something was removed". Layers remain in all four cases.
    EXPECT_TRUE(v.remove_layers([&](const Rec& r) { return is_same_file(r.file, c.query); }));
    EXPECT_EQ(order(v), c.kept) << c.query;
  }
}

}  // namespace
}  // namespace qmk
