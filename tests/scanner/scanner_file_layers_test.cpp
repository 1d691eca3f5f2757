/*
 * Checks how the definitions of one file are put into, replaced in and removed from maps that keep
 * a list of layers per name, one layer for each defining file. Layers run from the lowest scan
 * root to the highest, so replace_file_layers has to find the right place for a file as well as
 * drop its old layers. It also records in a reverse map which names the file defines. The later
 * tests cover retain_other_files, which takes a file's entries out of a map without using the
 * reverse map.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scanner/file_layers.h"

namespace qmk {
namespace {

// The range stays empty because these tests look only at names and files.
DefinitionRecord record(const std::string& name, const std::string& file) {
  return DefinitionRecord{name, SharedStr(file), LineColRange{}};
}

// Lists files from the lowest layer to the highest. An absent name and an entry without layers
// both give an empty list, so tests that care about the difference also call contains().
std::vector<std::string> layer_files(const KindMap<DefinitionRecord>& map, std::string_view name) {
  std::vector<std::string> out;
  if (auto v = map.get(name))
    for (const auto& layer : v->layers()) out.emplace_back(layer.file.view());
  return out;
}

class FileLayers : public ::testing::Test {
 protected:
  // The order of the roots is their rank, lowest first. They are global state, which is why
  // TearDown clears them for the tests that follow.
  void SetUp() override { set_scan_roots({"/qmk_g", "/qmk_d", "/qmk_w"}); }
  void TearDown() override { set_scan_roots({}); }

  // Gives `name` one layer per file, in the order given.
  void seed(std::string_view name, const std::vector<std::string>& files) {
    // Pushes layers directly instead of calling replace_file_layers, so the given order is kept as
    // it stands and `reverse` learns nothing of these files.
    for (const std::string& f : files) {
      ExtractorOutput<DefinitionRecord> out;
      out.emplace(std::string(name), record(std::string(name), f));
      auto guard = map.lock_key(SharedStr(name));
      // The first file creates the entry and later ones go on top of it. Lookup and insertion use
      // the same guard, so the key stays locked between them.
      if (auto* v = guard.find(name))
        v->push_layer(record(std::string(name), f));
      else
        guard.try_emplace(SharedStr(name), record(std::string(name), f));
    }
  }

  KindMap<DefinitionRecord> map;
  ReverseFileMap reverse;
};

struct PlacementCase {
  const char* label;
  std::vector<std::string> existing;
  std::string file;
  std::vector<std::string> expected;
};

class LayerPlacementTest : public FileLayers, public ::testing::WithParamInterface<PlacementCase> {};

// The seeded files have no reverse entry, yet the row that indexes /qmk_g/a.txt again must end
// with one layer for it, still below the workspace's.
TEST_P(LayerPlacementTest, PlacesByScanRoot) {
  const PlacementCase& c = GetParam();
  seed("x", c.existing);
  ExtractorOutput<DefinitionRecord> out;
  out.emplace("x", record("x", c.file));
  replace_file_layers(map, reverse, std::move(out), c.file);
  EXPECT_EQ(layer_files(map, "x"), c.expected) << c.label;
}

// In the rootless row, g2.txt goes above g1.txt, which has the lower key in the same root, and
// above /elsewhere/x.txt, which counts as lower, but below w1.txt of a higher root. /qmk_wx only
// shares leading letters with /qmk_w, so its file belongs to no root and goes last.
INSTANTIATE_TEST_SUITE_P(
    Roots, LayerPlacementTest,
    ::testing::Values(
        PlacementCase{"dependency between game and workspace",
                      {"/qmk_g/a.txt", "/qmk_w/a.txt"},
                      "/qmk_d/a.txt",
                      {"/qmk_g/a.txt", "/qmk_d/a.txt", "/qmk_w/a.txt"}},
        PlacementCase{"same root goes after a file of lower key",
                      {"/qmk_g/a.txt", "/qmk_w/w1.txt"},
                      "/qmk_w/w2.txt",
                      {"/qmk_g/a.txt", "/qmk_w/w1.txt", "/qmk_w/w2.txt"}},
        PlacementCase{"same root goes before a file of higher key",
                      {"/qmk_g/a.txt", "/qmk_w/w2.txt"},
                      "/qmk_w/w1.txt",
                      {"/qmk_g/a.txt", "/qmk_w/w1.txt", "/qmk_w/w2.txt"}},
        PlacementCase{"rootless layers count as lower",
                      {"/qmk_g/g1.txt", "/elsewhere/x.txt", "/qmk_w/w1.txt"},
                      "/qmk_g/g2.txt",
                      {"/qmk_g/g1.txt", "/elsewhere/x.txt", "/qmk_g/g2.txt", "/qmk_w/w1.txt"}},
        PlacementCase{"game file re-indexed stays under the mod",
                      {"/qmk_g/a.txt", "/qmk_w/a.txt"},
                      "/qmk_g/a.txt",
                      {"/qmk_g/a.txt", "/qmk_w/a.txt"}},
        PlacementCase{"workspace file over the game", {"/qmk_g/a.txt"}, "/qmk_w/a.txt",
                      {"/qmk_g/a.txt", "/qmk_w/a.txt"}},
        PlacementCase{"file under no root goes last",
                      {"/qmk_g/a.txt", "/qmk_w/a.txt"},
                      "/other/a.txt",
                      {"/qmk_g/a.txt", "/qmk_w/a.txt", "/other/a.txt"}},
        PlacementCase{"root prefix is not a root", {"/qmk_w/a.txt"}, "/qmk_wx/a.txt",
                      {"/qmk_w/a.txt", "/qmk_wx/a.txt"}},
        PlacementCase{"new name", {}, "/qmk_d/a.txt", {"/qmk_d/a.txt"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

struct ReplaceCase {
  const char* label;
  // When false, the reverse map is cleared between the two passes.
  bool with_reverse_entry;
  std::vector<std::string> before;
  std::vector<std::string> after;
};

class ReplaceLayersTest : public FileLayers, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplaceLayersTest, KeepsOtherFilesAndListsNewNames) {
  const ReplaceCase& c = GetParam();
  const std::string file = "/qmk_w/common/ideas/a.txt";
  // A second definer of B, in a lower root. Its layer must survive whatever the tested file does.
  seed("B", {"/qmk_g/common/ideas/b.txt"});
  ExtractorOutput<DefinitionRecord> first;
  for (const auto& n : c.before) first.emplace(n, record(n, file));
  replace_file_layers(map, reverse, std::move(first), file);
  // Without the reverse entry nothing lists the file's former names, so the second pass has to
  // find the old layers in the map itself.
  if (!c.with_reverse_entry) reverse.clear();

  ExtractorOutput<DefinitionRecord> second;
  for (const auto& n : c.after) second.emplace(n, record(n, file));
  replace_file_layers(map, reverse, std::move(second), file);

  // A and C come from this file alone, so once it stops defining one, the whole entry must go and
  // not just its layer.
  for (const std::string name : {"A", "C"}) {
    const bool defined = std::find(c.after.begin(), c.after.end(), name) != c.after.end();
    EXPECT_EQ(layer_files(map, name), defined ? std::vector<std::string>{file} : std::vector<std::string>{})
        << c.label << " " << name;
    EXPECT_EQ(map.contains(name), defined) << c.label << " " << name;
  }
  // With {"B", "C"} afterwards, B has the game layer and then this file's; with an emptied file,
  // only the game layer is left.
  const bool b_defined = std::find(c.after.begin(), c.after.end(), "B") != c.after.end();
  std::vector<std::string> b_expected{"/qmk_g/common/ideas/b.txt"};
  if (b_defined) b_expected.push_back(file);
  EXPECT_EQ(layer_files(map, "B"), b_expected) << c.label;

  auto listed = reverse.get(file);
  // An emptied file keeps a reverse entry with an empty list, so this must hold even when `after`
  // has no names.
  ASSERT_TRUE(listed) << c.label;
  std::vector<std::string> names;
  for (const auto& n : *listed) names.emplace_back(n.view());
  // Both sides are sorted because the order of the listed names does not matter; a name listed
  // twice would still fail.
  std::sort(names.begin(), names.end());
  std::vector<std::string> want = c.after;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names, want) << c.label;
}

INSTANTIATE_TEST_SUITE_P(Names, ReplaceLayersTest,
                         ::testing::Values(ReplaceCase{"A,B to B,C by reverse entry", true, {"A", "B"}, {"B", "C"}},
                                           ReplaceCase{"A,B to B,C by sweep", false, {"A", "B"}, {"B", "C"}},
                                           ReplaceCase{"emptied file", true, {"A", "B"}, {}},
                                           ReplaceCase{"emptied file by sweep", false, {"A", "B"}, {}},
                                           ReplaceCase{"same names again", true, {"A", "B"}, {"A", "B"}}));

// Both spellings name one file, so the second pass replaces the layer instead of adding another,
// and the layer then shows the spelling given last.
TEST_F(FileLayers, BackslashPathReplacesForwardSlashLayers) {
  ExtractorOutput<DefinitionRecord> out;
  out.emplace("A", record("A", "/qmk_w/a.txt"));
  replace_file_layers(map, reverse, std::move(out), "/qmk_w/a.txt");
  ExtractorOutput<DefinitionRecord> again;
  again.emplace("A", record("A", "\\qmk_w\\a.txt"));
  replace_file_layers(map, reverse, std::move(again), "\\qmk_w\\a.txt");
  EXPECT_EQ(layer_files(map, "A"), std::vector<std::string>{"\\qmk_w\\a.txt"});
}

struct RemovalCase {
  const char* label;
  std::vector<std::string> layers;
  std::string removed;
  std::vector<std::string> left;
};

// Needs no scan roots: removal goes by comparing paths, not by rank.
class LayerRemovalTest : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(LayerRemovalTest, RemovesOnlyThatFile) {
  const RemovalCase& c = GetParam();
  KindMap<DefinitionRecord> map;
  for (const auto& f : c.layers) {
    auto guard = map.lock_key(SharedStr("x"));
    if (auto* v = guard.find(std::string_view("x")))
      v->push_layer(record("x", f));
    else
      guard.try_emplace(SharedStr("x"), record("x", f));
  }
  retain_other_files(map, c.removed);
  EXPECT_EQ(layer_files(map, "x"), c.left) << c.label;
  // The entry must go with its last layer. A `left` of {""} is not empty: it is one layer whose
  // file is the empty string, so the name stays.
  EXPECT_EQ(map.contains(std::string_view("x")), !c.left.empty()) << c.label;
}

// Matching works in one direction: a stored ./common/a.txt is removed by C:\mod\common\a.txt,
// which ends in the same path, while a stored absolute path is kept when the query is relative.
INSTANTIATE_TEST_SUITE_P(
    Files, LayerRemovalTest,
    ::testing::Values(
        RemovalCase{"only layer goes with its entry", {"/w/a.txt"}, "/w/a.txt", {}},
        RemovalCase{"others keep order", {"/g/a.txt", "/w/a.txt", "/w/b.txt"}, "/w/a.txt", {"/g/a.txt", "/w/b.txt"}},
        RemovalCase{"same relative path in other root stays", {"/g/common/a.txt", "/w/common/a.txt"},
                    "/w/common/a.txt", {"/g/common/a.txt"}},
        RemovalCase{"relative stored path matches", {"./common/a.txt", "/g/x.txt"}, "C:\\mod\\common\\a.txt",
                    {"/g/x.txt"}},
        RemovalCase{"absolute stored path is not a relative query", {"C:/mod/common/a.txt"}, "./common/a.txt",
                    {"C:/mod/common/a.txt"}},
        RemovalCase{"empty stored file matches nothing", {""}, "/w/a.txt", {""}},
        RemovalCase{"letter case counts", {"/w/A.txt"}, "/w/a.txt", {"/w/A.txt"}}));

TEST(OccurrenceSweep, DropsFileOccurrencesAndEmptyLists) {
  OccurrenceMap<DefinitionRecord> map;
  map.insert(SharedStr("v"), {record("v", "/w/a.txt"), record("v", "/w/b.txt"), record("v", "/w/a.txt")});
  map.insert(SharedStr("only"), {record("only", "/w/a.txt")});
  map.insert(SharedStr("empty"), {});
  // Takes both a.txt occurrences out of "v", although b.txt stands between them, and leaves a list
  // of one.
  retain_other_files(map, "/w/a.txt");
  // "only" loses its last occurrence and "empty" had none to begin with; both names go, leaving
  // just "v".
  EXPECT_EQ(map.size(), 1u);
  auto v = map.get(std::string_view("v"));
  ASSERT_TRUE(v);
  ASSERT_EQ(v->size(), 1u);
  EXPECT_EQ((*v)[0].file.view(), "/w/b.txt");
}

}  // namespace
}  // namespace qmk
