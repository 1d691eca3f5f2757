/*
 * Feeds single files into a SymbolIndex through update_index_from_text, update_index_for_document
 * and purge_file_from_index, then checks what its tables hold. Much of it is table-driven: a case
 * lists the files indexed first, the one change made, and a lambda that inspects the index. Paths
 * under /qmk_g and /qmk_w are plain strings whose text is handed over, while the byte order mark
 * and file shadowing tests write real files. The scan roots live outside the index, so a test that
 * sets them also clears them, in the fixture's TearDown or as its last statement.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "index/scan_roots.h"
#include "index/symbol_index.h"
#include "parser/parser.h"
#include "scanner/incremental_update.h"
#include "support/temp_tree.h"

namespace qmk {
namespace {

// The text is passed straight to the update, so the path need not exist on disk.
struct FileText {
  std::string path;
  std::string text;
};

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Gives the files in layer order, or an empty vector for an unknown name. Comparing with a
// one-element vector therefore checks two things at once: that the expected file has a layer, and
// that no other file has one.
template <class R>
std::vector<std::string> layer_files(const KindMap<R>& map, std::string_view name) {
  std::vector<std::string> out;
  if (auto v = map.get(name))
    for (const auto& layer : v->layers()) out.emplace_back(layer.file.view());
  return out;
}

// GoogleTest builds a new fixture object for each test, so every case starts from an empty index
// and no case depends on the one before.
class IncrementalIndex : public ::testing::Test {
 protected:
  // The order matters: the cases below expect a definition under /qmk_w, the later root, to win
  // over one under /qmk_g.
  void SetUp() override { set_scan_roots({"/qmk_g", "/qmk_w"}); }
  // The roots outlive the fixture object, so without this they would stay set for the next test in
  // the process.
  void TearDown() override { set_scan_roots({}); }
  // Runs one update per file in list order, so a later file is merged into an index that already
  // holds the earlier ones.
  void index_files(const std::vector<FileText>& files) {
    for (const auto& f : files) update_index_from_text(index, f.path, f.text);
  }
  SymbolIndex index;
};

// A purge (or an update, when `new_text` is set) of one file of a special kind.
struct SpecialCase {
  const char* label;
  std::vector<FileText> files;
  // Path of the file to purge or update, spelled as in `files` so that it meets the layers indexed
  // there.
  std::string changed;
  // Absent means a purge. An empty string would still be an update, one to a file with no text.
  std::optional<std::string> new_text;
  // Returns void because the ASSERT_ macros need that. A failed ASSERT_ leaves only the lambda,
  // which is the last thing the test runs.
  std::function<void(const SymbolIndex&)> check;
};

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class SpecialKinds : public IncrementalIndex, public ::testing::WithParamInterface<SpecialCase> {};

// Indexes all files of the case, applies the one change, and lets the case check both what had to
// go and what had to stay.
TEST_P(SpecialKinds, TouchOnlyTheChangedFile) {
  const SpecialCase& c = GetParam();
  index_files(c.files);
  if (c.new_text)
    update_index_from_text(index, c.changed, *c.new_text);
  else
    purge_file_from_index(index, c.changed);
  // The generated test names are just case0, case1 and so on, because the labels contain spaces;
  // the trace puts the label into any failure reported from the check.
  SCOPED_TRACE(c.label);
  c.check(index);
}

// Both files define ev.1 in the first case, which gives the event one layer per root, with the
// /qmk_w layer in force until it is purged.
const std::string kGameEvents = "/qmk_g/events/a.txt";
const std::string kModEvents = "/qmk_w/events/b.txt";

INSTANTIATE_TEST_SUITE_P(
    Kinds, SpecialKinds,
    ::testing::Values(
        SpecialCase{"event edges come back from the remaining layer",
                    {{kGameEvents, "country_event = { id = ev.1 immediate = { country_event = ev.2 } }"},
                     {kModEvents, "country_event = { id = ev.1 immediate = { country_event = ev.3 } }"},
                     {"/qmk_w/events/c.txt", "country_event = { id = ev.5 option = { country_event = ev.1 } }"}},
                    kModEvents,
                    std::nullopt,
                    [](const SymbolIndex& ix) {
                      // With the mod's layer in force the edge was ev.1 to ev.3. The purge must
                      // remove it and also restore ev.2 from the game's definition, although the
                      // game file is not indexed again.
                      EXPECT_EQ(ix.event_calls.outgoing("ev.1"), std::vector<std::string>{"ev.2"});
                      // This edge comes from the definition of ev.5 in c.txt, so replacing the
                      // outgoing edges of ev.1 must not touch its incoming ones.
                      EXPECT_EQ(ix.event_calls.incoming("ev.1"), std::vector<std::string>{"ev.5"});
                      EXPECT_EQ(layer_files(ix.events, "ev.1"), std::vector<std::string>{kGameEvents});
                    }},
        SpecialCase{"event update keeps edges other files give",
                    {{kModEvents, "country_event = { id = ev.1 immediate = { country_event = ev.3 } }"},
                     {"/qmk_w/events/c.txt", "country_event = { id = ev.5 option = { country_event = ev.1 } }"}},
                    kModEvents,
                    "country_event = { id = ev.1 immediate = { country_event = ev.4 } }",
                    [](const SymbolIndex& ix) {
                      // The exact comparison shows that ev.4 replaced ev.3 and was not added
                      // beside it.
                      EXPECT_EQ(ix.event_calls.outgoing("ev.1"), std::vector<std::string>{"ev.4"});
                      // Seen from ev.1 this is an incoming edge. An update that cleared everything
                      // linked to ev.1 would lose it, and c.txt is not re-read to bring it back.
                      EXPECT_EQ(ix.event_calls.outgoing("ev.5"), std::vector<std::string>{"ev.1"});
                    }},
        SpecialCase{"technology links come back from the remaining layer",
                    {{"/qmk_g/common/technologies/a.txt", "technologies = { t1 = { path = { leads_to_tech = t2 } } }"},
                     {"/qmk_w/common/technologies/b.txt", "technologies = { t1 = { path = { leads_to_tech = t3 } } }"}},
                    "/qmk_w/common/technologies/b.txt",
                    std::nullopt,
                    [](const SymbolIndex& ix) {
                      // Same rule as for events: the link to t3 leaves with the mod's layer, and
                      // the link to t2 returns from the game's.
                      EXPECT_EQ(ix.technology_links.outgoing("t1"), std::vector<std::string>{"t2"});
                    }},
        SpecialCase{"strategic regions of another file stay",
                    {{"/qmk_w/map/strategicregions/a.txt", "strategic_region = { id = 1 name = A }"},
                     {"/qmk_w/map/strategicregions/b.txt",
                      "strategic_region = { id = 1 name = B } strategic_region = { id = 2 name = C }"}},
                    "/qmk_w/map/strategicregions/a.txt",
                    std::nullopt,
                    [](const SymbolIndex& ix) {
                      // Both files define region 1, so the purge of a.txt may not simply erase the
                      // ids that a.txt mentions. The ASSERT_ guards the dereference on the next
                      // line.
                      ASSERT_TRUE(ix.strategic_regions.get(1u));
                      EXPECT_EQ(ix.strategic_regions.get(1u)->name, "B");
                      EXPECT_TRUE(ix.strategic_regions.get(2u));
                    }},
        SpecialCase{"a re-indexed game region does not override the mod's",
                    {{"/qmk_g/map/strategicregions/a.txt", "strategic_region = { id = 1 name = G }"},
                     {"/qmk_w/map/strategicregions/b.txt", "strategic_region = { id = 1 name = W }"}},
                    "/qmk_g/map/strategicregions/a.txt",
                    "strategic_region = { id = 1 name = G2 }",
                    [](const SymbolIndex& ix) {
                      // The game file is indexed last here, yet W must stay: the order of the
                      // roots decides which region is in force, not the order of the updates.
                      ASSERT_TRUE(ix.strategic_regions.get(1u));
                      EXPECT_EQ(ix.strategic_regions.get(1u)->name, "W");
                    }},
        SpecialCase{"strategic regions of the purged file go",
                    {{"/qmk_w/map/strategicregions/b.txt",
                      "strategic_region = { id = 1 name = B } strategic_region = { id = 2 name = C }"}},
                    "/qmk_w/map/strategicregions/b.txt",
                    std::nullopt,
                    [](const SymbolIndex& ix) { EXPECT_EQ(ix.strategic_regions.size(), 0u); }},
        SpecialCase{"decision category declared elsewhere stays",
                    {{"/qmk_w/common/decisions/categories/a.txt", "cat_a = { } cat_b = { }"},
                     {"/qmk_w/common/decisions/categories/b.txt", "cat_b = { }"}},
                    "/qmk_w/common/decisions/categories/a.txt",
                    std::nullopt,
                    [](const SymbolIndex& ix) {
                      // Only a.txt declared cat_a, so it goes; cat_b is still declared by b.txt,
                      // so a name may be dropped only once no file declares it.
                      EXPECT_FALSE(ix.decision_categories.contains(std::string_view("cat_a")));
                      EXPECT_TRUE(ix.decision_categories.contains(std::string_view("cat_b")));
                    }},
        SpecialCase{"decision category update drops a removed name",
                    {{"/qmk_w/common/decisions/categories/a.txt", "cat_a = { } cat_b = { }"}},
                    "/qmk_w/common/decisions/categories/a.txt",
                    "cat_b = { } cat_c = { }",
                    [](const SymbolIndex& ix) {
                      // The text changes from cat_a, cat_b to cat_b, cat_c: one name is dropped,
                      // one kept and one added by a single update.
                      EXPECT_FALSE(ix.decision_categories.contains(std::string_view("cat_a")));
                      EXPECT_TRUE(ix.decision_categories.contains(std::string_view("cat_b")));
                      EXPECT_TRUE(ix.decision_categories.contains(std::string_view("cat_c")));
                    }},
        SpecialCase{"music stations of an upper-case extension go",
                    {{"/qmk_w/music/x.TXT", "music_station = \"radio\" music = { song = \"s1\" }"}},
                    "/qmk_w/music/x.TXT",
                    std::nullopt,
                    [](const SymbolIndex& ix) {
                      // The purge has to recognise the path as a music file despite the .TXT
                      // ending, or the station and its song would be left behind.
                      EXPECT_EQ(ix.music_stations.size(), 0u);
                      EXPECT_EQ(ix.songs.size(), 0u);
                    }},
        SpecialCase{"sound layer of the game stays",
                    {{"/qmk_g/sound/a.asset", "sound = { name = \"s1\" file = \"a.wav\" }"},
                     {"/qmk_w/sound/b.asset", "sound = { name = \"s1\" file = \"b.wav\" } category = { name = \"c1\" }"}},
                    "/qmk_w/sound/b.asset",
                    std::nullopt,
                    [](const SymbolIndex& ix) {
                      // The sound s1 had a layer from each root, and just the mod's is removed.
                      EXPECT_EQ(layer_files(ix.sounds, "s1"), std::vector<std::string>{"/qmk_g/sound/a.asset"});
                      // The category c1 came from the purged file alone, so its table ends empty.
                      EXPECT_EQ(ix.sound_categories.size(), 0u);
                    }},
        SpecialCase{"trait of another folder keeps its label",
                    {{"/qmk_w/common/unit_leader/a.txt", "leader_traits = { brave = { } }"},
                     {"/qmk_w/common/country_leader/b.txt", "leader_traits = { brave = { } }"}},
                    "/qmk_w/common/unit_leader/a.txt",
                    std::nullopt,
                    [](const SymbolIndex& ix) {
                      // The label follows the folder, not the text, which is the same in both
                      // files. After the unit_leader file is purged, the remaining layer must
                      // carry the label of the country_leader folder.
                      auto trait = ix.traits.current("brave");
                      ASSERT_TRUE(trait);
                      EXPECT_EQ(trait->label, "Country Leader Trait");
                      EXPECT_EQ(ix.traits.layer_count("brave"), 1u);
                    }},
        SpecialCase{"a scientist trait file is re-read as scientist traits",
                    {{"/qmk_w/common/scientist_traits/a.txt", "scientist_trait_a = { }"}},
                    "/qmk_w/common/scientist_traits/a.txt",
                    "scientist_trait_b = { }",
                    [](const SymbolIndex& ix) {
                      // This file has no leader_traits block around its traits, so the update must
                      // choose the reader by folder; the label checked below shows that it did.
                      EXPECT_FALSE(ix.traits.contains("scientist_trait_a"));
                      auto trait = ix.traits.current("scientist_trait_b");
                      ASSERT_TRUE(trait);
                      EXPECT_EQ(trait->label, "Scientist Trait");
                    }},
        SpecialCase{"generated characters of a history/general file are re-read",
                    {{"/qmk_w/history/general/a.txt", "generate_character = { token_base = a_c advisor = { slot = s } }"}},
                    "/qmk_w/history/general/a.txt",
                    "generate_character = { token_base = b_c advisor = { slot = s } }",
                    [](const SymbolIndex& ix) {
                      EXPECT_FALSE(ix.characters.contains("a_c"));
                      auto character = ix.characters.current("b_c");
                      ASSERT_TRUE(character);
                      // The single advisor block gives one role. The check must stop here on
                      // failure, since roles[0] is read next.
                      ASSERT_EQ(character->roles.size(), 1u);
                      // The token is built from the token base and the slot: b_c and s give b_c_s.
                      EXPECT_EQ(character->roles[0].idea_token, std::optional<std::string>("b_c_s"));
                    }},
        SpecialCase{"sub-ideologies of a re-indexed game file stay under the mod",
                    {{"/qmk_g/common/ideologies/a.txt", "ideologies = { fascism = { types = { sub_x = { } } } }"},
                     {"/qmk_w/common/ideologies/b.txt", "ideologies = { other = { types = { sub_x = { } } } }"}},
                    "/qmk_g/common/ideologies/a.txt",
                    "ideologies = { fascism = { types = { sub_x = { } } } }",
                    [](const SymbolIndex& ix) {
                      // Both files define sub_x, under fascism in the game and under other in the
                      // mod. Indexing the game file last must not change the parent in force.
                      auto sub = ix.sub_ideologies.current("sub_x");
                      ASSERT_TRUE(sub);
                      EXPECT_EQ(sub->parent.view(), "other");
                    }},
        SpecialCase{"variables of other files stay",
                    {{"/qmk_w/common/a.txt", "set_variable = { v1 = 1 } set_variable = { v2 = 1 }"},
                     {"/qmk_w/common/b.txt", "set_variable = { v1 = 2 }"}},
                    "/qmk_w/common/a.txt",
                    std::nullopt,
                    [](const SymbolIndex& ix) {
                      // v1 was set in both files and loses just the occurrence in a.txt, leaving
                      // one in b.txt. v2 was set in a.txt alone, so the name itself disappears.
                      auto v1 = ix.variable_occurrences.get(std::string_view("v1"));
                      ASSERT_TRUE(v1);
                      ASSERT_EQ(v1->size(), 1u);
                      EXPECT_EQ((*v1)[0].file.view(), "/qmk_w/common/b.txt");
                      EXPECT_FALSE(ix.variable_occurrences.contains(std::string_view("v2")));
                    }}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A change of an open document: its tree feeds every kind of the path, the
// kinds read from text included, from the editor's text; the text given
// beside the tree (older than the tree) is not read.
struct OpenTreeCase {
  // Used as the test's name, so it may hold letters and digits but no spaces, unlike the labels of
  // SpecialCase.
  const char* label;
  std::string path;
  std::string saved;   // indexed first, as the scan would
  std::string edited;  // the open document's tree
  std::function<void(const SymbolIndex&)> check;
};

class OpenDocumentTree : public IncrementalIndex, public ::testing::WithParamInterface<OpenTreeCase> {};

// Three texts compete here: the saved one indexed first, the edited one inside the tree, and an
// older one passed beside it. Only the edited one may show in the result.
TEST_P(OpenDocumentTree, FeedsTheKindsReadFromTextFromTheEditorText) {
  const OpenTreeCase& c = GetParam();
  update_index_from_text(index, c.path, c.saved);
  auto parsed = parse_script(std::make_shared<const std::string>(c.edited));
  // The older text has one line for each kind read from text: a country tag, an ignored key and a
  // define. Reading it by mistake would leave OLD, old.t or the value 3 for a check to find.
  update_index_for_document(index, c.path, "OLD = \"countries/O.txt\"\nold.t\nNDefines.NGame.A = 3\n",
                            std::make_shared<const ParsedFile>(std::move(parsed)));
  c.check(index);
}

INSTANTIATE_TEST_SUITE_P(
    IncrementalIndex, OpenDocumentTree,
    ::testing::Values(
        OpenTreeCase{"CountryTags", "/qmk_w/common/country_tags/00_countries.txt", "SAV = \"countries/S.txt\"\n",
                     "EDT = \"countries/E.txt\"\nset_variable = { v1 = 1 }\n",
                     [](const SymbolIndex& ix) {
                       EXPECT_EQ(layer_files(ix.country_tags, "EDT"),
                                 std::vector<std::string>{"/qmk_w/common/country_tags/00_countries.txt"});
                       // SAV was indexed from the saved text, so its absence shows that the update
                       // replaced the file's tags instead of adding to them.
                       EXPECT_FALSE(ix.country_tags.contains(std::string_view("SAV")));
                       EXPECT_FALSE(ix.country_tags.contains(std::string_view("OLD")));
                       // The variable comes from the same edited text as the tag, so one update
                       // must feed both kinds of this path.
                       EXPECT_TRUE(ix.variable_occurrences.contains(std::string_view("v1")));
                     }},
        OpenTreeCase{"IgnoredLocalisationKeys", "/qmk_w/localisation/ignored_loc_keys.txt", "sav.t\n", "edt.t\n",
                     [](const SymbolIndex& ix) {
                       EXPECT_TRUE(ix.ignored_localisation_keys.contains(std::string_view("edt.t")));
                       EXPECT_FALSE(ix.ignored_localisation_keys.contains(std::string_view("sav.t")));
                       EXPECT_FALSE(ix.ignored_localisation_keys.contains(std::string_view("old.t")));
                     }},
        OpenTreeCase{"Defines", "/qmk_w/common/defines/a.lua", "NDefines.NGame.A = 1\n", "NDefines.NGame.A = 2\n",
                     [](const SymbolIndex& ix) {
                       // Holding the loaded table in a local keeps it alive while the iterator
                       // below points into it.
                       const auto table = ix.defines_snapshot.load();
                       ASSERT_TRUE(table);
                       // Names are stored without the leading NDefines, so NDefines.NGame.A is
                       // found as NGame.A.
                       const auto a = table->find("NGame.A");
                       ASSERT_NE(a, table->end());
                       // The value tells which text was read: 1 is the saved one, 2 the edited one
                       // and 3 the older one passed beside the tree.
                       EXPECT_EQ(a->second, 2.0);
                     }},
        // A country history file's tag comes from its name, whatever the text.
        OpenTreeCase{"CountryHistoryNamedByItsTag", "/qmk_w/history/countries/ABC - Abc.txt", "capital = 1\n",
                     "capital = 2\nset_variable = { v1 = 1 }\n",
                     [](const SymbolIndex& ix) {
                       // The tag ABC is the start of the file name; nothing in the text mentions
                       // it.
                       EXPECT_EQ(layer_files(ix.country_tags, "ABC"),
                                 std::vector<std::string>{"/qmk_w/history/countries/ABC - Abc.txt"});
                       EXPECT_TRUE(ix.variable_occurrences.contains(std::string_view("v1")));
                     }}),
    [](const ::testing::TestParamInfo<OpenTreeCase>& info) { return std::string(info.param.label); });

// A second save merges into the table: its values replace those of the same
// names, and the names it does not mention keep theirs.
TEST_F(IncrementalIndex, DefinesMergeKeepsOtherValues) {
  update_index_from_text(index, "/qmk_w/common/defines/a.lua", "NDefines.NGame.A = 1\nNDefines.NGame.B = 2\n");
  update_index_from_text(index, "/qmk_w/common/defines/a.lua", "NDefines.NGame.A = 3\nNDefines.NGame.C = 4\n");
  auto table = index.defines_snapshot.load();
  ASSERT_TRUE(table);
  // A goes from 1 to 3, B keeps 2 although the second text lacks it, and C is added with 4. Other
  // kinds drop a name that is gone from the new text; defines do not.
  const DefinesTable want = {{"NGame.A", 3.0}, {"NGame.B", 2.0}, {"NGame.C", 4.0}};
  EXPECT_EQ(*table, want);
}

TEST_F(IncrementalIndex, PurgeOfUnknownPathChangesNothing) {
  index_files({{"/qmk_w/common/ideas/a.txt", "ideas = { country = { my_idea = { } } }"}});
  // Taken before the purges so that the check compares with the real count, whatever one indexed
  // idea adds to the table.
  const std::size_t ideas = index.ideas.size();
  purge_file_from_index(index, "/qmk_w/gfx/fonts/a.txt");
  purge_file_from_index(index, "/qmk_w/a.csv");
  EXPECT_EQ(index.ideas.size(), ideas);
  purge_file_from_index(index, "/qmk_w/common/ideas/a.txt");
  EXPECT_EQ(index.ideas.size(), 0u);
  // The reverse entry must go too, not stay behind as an empty list for a file that defines
  // nothing.
  EXPECT_FALSE(index.ideas_by_file.contains(std::string_view("/qmk_w/common/ideas/a.txt")));
}

}  // namespace
}  // namespace qmk

namespace qmk {
namespace {

// `bytes` is written to disk in front of the text, and `bad` says whether the path must be listed
// in bad_bom_files after the update.
struct BomCase {
  std::string bytes;
  bool bad;
};

class LocalisationUpdate : public ::testing::TestWithParam<BomCase> {};

TEST_P(LocalisationUpdate, IndexesKeysAndTracksByteOrderMark) {
  // Joining the random seed with the parameter's address gives each case of one run its own
  // folder, so the cases do not see each other's files.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("qmk_loc_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                     "_" + std::to_string(reinterpret_cast<std::uintptr_t>(&GetParam())));
  std::filesystem::create_directories(dir / "localisation");
  const std::string path = (dir / "localisation" / "a_l_english.yml").string();
  // The text handed to the update never has a mark, so the cases differ only in the file on disk.
  // The stream that writes it is a temporary, closed at the end of its statement, so the file is
  // complete before the update runs.
  const std::string text = "l_english:\n KEY_A:0 \"a\"\n";
  { std::ofstream(path, std::ios::binary) << GetParam().bytes << text; }
  SymbolIndex index;
  // Listed beforehand so that the case with one correct mark has something to clear: the update
  // must take the path out again, while in the other cases it must remain.
  index.bad_bom_files.insert(SharedStr(path));
  update_index_from_text(index, path, text);
  EXPECT_EQ(index.bad_bom_files.contains(std::string_view(path)), GetParam().bad);
  EXPECT_EQ(index.localisation_keys.layer_count("KEY_A"), 1u);
  purge_file_from_index(index, path);
  EXPECT_EQ(index.localisation_keys.layer_count("KEY_A"), 0u);
  std::filesystem::remove_all(dir);
}

// One UTF-8 mark is right; a missing mark and a doubled one both count as bad.
INSTANTIATE_TEST_SUITE_P(Marks, LocalisationUpdate,
                         ::testing::Values(BomCase{"\xEF\xBB\xBF", false}, BomCase{"", true},
                                           BomCase{"\xEF\xBB\xBF\xEF\xBB\xBF", true}));

}  // namespace
}  // namespace qmk

namespace qmk {
namespace {

// One step: a file's new text, or its purge when `text` is absent; then the
// duplicate pairs expected, as "language:key", sorted.
struct LocStep {
  std::string file;
  std::optional<std::string> text;
  // The whole table expected after this step, not just what the step changed.
  std::vector<std::string> duplicates;
};

// Sorts the pairs, so a comparison with the expected list does not depend on the order in which
// the table holds them.
std::vector<std::string> duplicate_pairs(const SymbolIndex& index) {
  std::vector<std::string> out;
  for (const auto& [language, key] : *index.duplicate_loc_keys.load())
    out.push_back(std::string(language.view()) + ":" + std::string(key.view()));
  std::sort(out.begin(), out.end());
  return out;
}

// The steps share one index and build on each other. K becomes a duplicate once b has it beside a,
// and L once b gains it too. When a drops K, b is its only English holder and the pair goes;
// purging b then leaves L in a alone, so nothing is left.
TEST(DuplicateLocKeysUpdate, FollowsEveryFileOfTheLanguage) {
  const std::vector<LocStep> steps = {
      {"/qmk_w/localisation/a_l_english.yml", "l_english:\n K:0 \"a\"\n L:0 \"a\"\n", {}},
      {"/qmk_w/localisation/b_l_english.yml", "l_english:\n K:0 \"b\"\n", {"l_english:K"}},
      // Another language with the same key is no duplicate.
      {"/qmk_w/localisation/c_l_french.yml", "l_french:\n K:0 \"c\"\n L:0 \"c\"\n", {"l_english:K"}},
      {"/qmk_w/localisation/b_l_english.yml", "l_english:\n K:0 \"b\"\n L:0 \"b\"\n", {"l_english:K", "l_english:L"}},
      // Dropping a key and saving takes its pair out.
      {"/qmk_w/localisation/a_l_english.yml", "l_english:\n L:0 \"a\"\n", {"l_english:L"}},
      {"/qmk_w/localisation/b_l_english.yml", std::nullopt, {}},
  };
  set_scan_roots({"/qmk_w"});
  SymbolIndex index;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const LocStep& s = steps[i];
    if (s.text)
      update_index_from_text(index, s.file, *s.text);
    else
      purge_file_from_index(index, s.file);
    // EXPECT_ lets the later steps run after a mismatch, and the step number tells which one
    // failed first.
    EXPECT_EQ(duplicate_pairs(index), s.duplicates) << "step " << i;
  }
  // This test does not use the fixture, so it clears the roots itself. An ASSERT_ added above
  // would return before this line when it fails.
  set_scan_roots({});
}

TEST(DuplicateLocKeysUpdate, AReaderKeepsTheTableItLoaded) {
  set_scan_roots({"/qmk_w"});
  SymbolIndex index;
  update_index_from_text(index, "/qmk_w/localisation/a_l_english.yml", "l_english:\n K:0 \"a\"\n");
  update_index_from_text(index, "/qmk_w/localisation/b_l_english.yml", "l_english:\n K:0 \"b\"\n");
  // Loaded while K is in both English files, so this table holds one pair.
  const auto held = index.duplicate_loc_keys.load();
  update_index_from_text(index, "/qmk_w/localisation/b_l_english.yml", "l_english:\n J:0 \"b\"\n");
  // The update turned b's K into J, which ends the duplicate. The held table still has its pair
  // because an update publishes a new table and leaves a loaded one unchanged; readers rely on
  // this to go through it without a lock.
  EXPECT_EQ(held->size(), 1u);
  EXPECT_TRUE(index.duplicate_loc_keys.load()->empty());
  set_scan_roots({});
}

}  // namespace
}  // namespace qmk

namespace qmk {
namespace {

// A workspace file at the same place as a game file hides it, as in the full
// scan; deleting it brings the game file's definitions back.
TEST(FileShadowing, WorkspaceFileHidesTheGameFileOfTheSamePlace) {
  // Real files are needed here, as hiding depends on which files exist: g/events/a.txt and
  // w/events/a.txt share the place events/a.txt below their roots.
  test::TempTree tree;
  // The game root comes first and the workspace root second, the same order as in the fixture.
  const std::vector<std::string> roots = {tree.key() + "/g", tree.key() + "/w"};
  set_scan_roots(roots);
  const std::string game = tree.write("g/events/a.txt", "country_event = { id = ev.1 }").string();
  SymbolIndex index;
  update_index_from_text(index, game, "country_event = { id = ev.1 }");
  EXPECT_EQ(layer_files(index.events, "ev.1"), std::vector<std::string>{game});

  const std::string mod = tree.write("w/events/a.txt", "country_event = { id = ev.2 }").string();
  update_index_from_text(index, mod, "country_event = { id = ev.2 }");
  // The two files define different events, so this is not one layer overriding another: the whole
  // game file drops out, and ev.1 with it.
  EXPECT_TRUE(layer_files(index.events, "ev.1").empty());
  EXPECT_EQ(layer_files(index.events, "ev.2"), std::vector<std::string>{mod});

  // An update of the hidden game file (opened in the editor) adds nothing.
  update_index_from_text(index, game, "country_event = { id = ev.1 }");
  EXPECT_TRUE(layer_files(index.events, "ev.1").empty());

  // Edits of the workspace file keep the game file out.
  update_index_from_text(index, mod, "country_event = { id = ev.3 }");
  EXPECT_TRUE(layer_files(index.events, "ev.1").empty());
  EXPECT_EQ(layer_files(index.events, "ev.3"), std::vector<std::string>{mod});

  // The file is deleted before the purge, as in a real deletion, so the workspace no longer has a
  // file at this place when the index looks for what it hid.
  std::filesystem::remove(mod);
  purge_file_from_index(index, mod);
  EXPECT_TRUE(layer_files(index.events, "ev.3").empty());
  // No update is made for the game file; the purge of the workspace file alone has to bring ev.1
  // back.
  EXPECT_EQ(layer_files(index.events, "ev.1"), std::vector<std::string>{game});

  // Created again, the workspace file hides the game file again.
  tree.write("w/events/a.txt", "country_event = { id = ev.2 }");
  update_index_from_text(index, mod, "country_event = { id = ev.2 }");
  EXPECT_TRUE(layer_files(index.events, "ev.1").empty());
  EXPECT_EQ(layer_files(index.events, "ev.2"), std::vector<std::string>{mod});
  set_scan_roots({});
}

}  // namespace
}  // namespace qmk
