// An update indexes a file exactly as a fresh full scan of the same files
// would: the files the scan leaves out stay out, and a file's kinds come from
// its place below its root.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <re2/re2.h>

#include "index/reverse_file_maps.h"
#include "index/scan_roots.h"
#include "index/script_words.h"
#include "index/symbol_index.h"
#include "parser/parser.h"
#include "scanner/full_scan.h"
#include "scanner/incremental_update.h"
#include "scanner/scan_files.h"
#include "support/temp_tree.h"
#include "utils/paths.h"

namespace qmk {
namespace {

// Discards what the scan reports, so a run over the temporary trees prints nothing beyond the
// test's own results.
class QuietMessages final : public ScanMessageSink {
 public:
  void log(MessageType, std::string_view) override {}
  void show(MessageType, std::string_view) override {}
};

using FilesOf = std::function<std::vector<std::string>(const SymbolIndex&, std::string_view)>;

// Builds the lookup for a map of symbols from a pointer to the member, so one template serves maps
// of different record types, such as events and ideas. The result has one path per layer, in layer
// order and without merging repeats; a name the map lacks gives an empty list. The tests compare
// these lists whole, so order and repeats count.
template <class R>
FilesOf files_in(KindMap<R> SymbolIndex::*map) {
  // Only the member pointer is captured; the index comes with each call, which lets the same
  // lookup be asked of the updated index and then of the fresh one.
  return [map](const SymbolIndex& index, std::string_view name) {
    std::vector<std::string> out;
    if (auto value = (index.*map).get(name))
      for (const R& layer : value->layers()) out.emplace_back(layer.file.view());
    return out;
  };
}

// Gives one path per occurrence, not per file: a text that named a variable twice would list its
// file twice. The cases write each variable once, so the expected list of a single path holds.
FilesOf variable_files() {
  return [](const SymbolIndex& index, std::string_view name) {
    std::vector<std::string> out;
    if (auto list = index.variable_occurrences.get(name))
      for (const auto& occurrence : *list) out.emplace_back(occurrence.file.view());
    return out;
  };
}

// The files whose word lists hold every word of `name`.
FilesOf word_files() {
  return [](const SymbolIndex& index, std::string_view name) { return files_with_words_of(index.script_words, name); };
}

// The files of other languages whose key words hold every word of `name`.
FilesOf text_key_files() {
  return [](const SymbolIndex& index, std::string_view name) {
    return files_with_words_of(index.loc_text_key_words, name);
  };
}

// One file written below the workspace, first defining `before`, then
// `after`; `read` tells whether a fresh scan reads the file for that kind.
struct ReadCase {
  // Serves as the suffix of the test's name as well as in failure messages, so it must be unique
  // among the cases and hold only letters, digits and underscores, as GoogleTest demands.
  const char* label;
  // May have several parts: "events/mod" puts a folder named like a kind's above the root, where
  // it must not decide the file's kind.
  std::string workspace;  // the workspace root below the temporary folder
  std::string file;       // below the workspace root
  std::string before_text;
  // A name that only the first text defines; finding it after the update would mean that old
  // entries were left behind.
  std::string before;
  std::string after_text;
  std::string after;
  FilesOf files_of;
  // States the expected result outright, for the second text's name in a fresh scan, so that two
  // indexes that are wrong in the same way don't pass as equal.
  bool read;
  // False for the localisation cases, whose text is not put through parse_script; they run the
  // update from text alone.
  bool script = true;  // an open document is re-indexed from its parse too
};

// GoogleTest finds this by argument-dependent lookup and prints the label for a parameter; without
// it, it would fall back to dumping the bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }

// Shared by the parameterised test and by a plain TEST_F, which has no parameter: GetParam may be
// called only in the former.
class UpdateReadsAsScan : public ::testing::TestWithParam<ReadCase> {
 protected:
  // The scan roots are set outside any index and outlive the test, so they are cleared here;
  // otherwise the next test would start with roots in a folder of this one.
  void TearDown() override { set_scan_roots({}); }

  // Fills the index as a full scan does and leaves the roots set on return. The updates in the
  // tests take no roots as an argument, so each must follow a scan with the roots it is meant for.
  void scan(SymbolIndex& index, const std::vector<std::string>& roots, const IgnorePatterns& patterns = {}) {
    set_scan_roots(roots);
    const ScanFileMap files = collect_scan_files(roots, SCAN_EXTENSIONS, patterns, {});
    ThreadScanExecutor executor(2);
    QuietMessages quiet;
    // The patterns go in through a callback that holds its own copy of the shared pointer, so the
    // scan gets the same patterns that the collection of files was given above.
    run_full_scan(index, FullScanInput{roots, true, &files, [patterns] { return patterns; }, {}}, executor, quiet);
    // Comes last because it works from the filled index; the update that follows then starts from
    // a file index that matches the scan.
    rebuild_file_index(index);
  }

  test::TempTree tree_;
};

// Scanned with the first text, the file is changed on disk and re-indexed
// (saved, changed on disk, or edited as an open document): both names stand
// as a fresh scan of the final files gives them.
TEST_P(UpdateReadsAsScan, AnUpdateIndexesWhatAFreshScanReads) {
  const ReadCase& c = GetParam();
  // The game root exists but stays empty in this test, so whatever a lookup finds comes from the
  // workspace file.
  tree_.make_dir("g");
  const std::string workspace = tree_.make_dir(c.workspace).string();
  // The order matters: the game comes first and the workspace second, and the path below is built
  // from roots[1].
  const std::vector<std::string> roots = {tree_.key() + "/g", file_key_of_path(workspace)};
  const std::string path = roots[1] + "/" + c.file;
  // Both ways in share one tree but not an index, so neither pass can lean on what the other
  // indexed.
  for (const bool open_document : {false, true}) {
    if (open_document && !c.script) continue;
    const std::string entry = open_document ? "open document" : "from text";
    // Also puts the first text back for the second pass, since the first pass leaves the file with
    // the second text.
    tree_.write(c.workspace + "/" + c.file, c.before_text);
    SymbolIndex updated;
    scan(updated, roots);
    // The disk must hold the final text before the fresh scan further down reads it; the update
    // itself is handed the text or its parse directly.
    tree_.write(c.workspace + "/" + c.file, c.after_text);
    if (open_document)
      update_index_for_open_document(updated, path, parse_script(std::make_shared<const std::string>(c.after_text)));
    else
      update_index_from_text(updated, path, c.after_text);

    SymbolIndex fresh;
    scan(fresh, roots);
    // Checked before the comparison below, which would also pass if both indexes lacked a name
    // that should be there.
    EXPECT_EQ(c.files_of(fresh, c.after), c.read ? std::vector<std::string>{path} : std::vector<std::string>{})
        << c.label;
    // The old name is compared along with the new one. For EventsFolder, ev.1 must give no file in
    // either index and ev.2 must give the one path.
    for (const std::string& name : {c.before, c.after})
      EXPECT_EQ(c.files_of(updated, name), c.files_of(fresh, name)) << c.label << ", " << entry << ": " << name;
  }
}

// The game and the workspace have a file at the same place, the workspace's
// left out by the scan: the game's file stands after any update of either,
// as a fresh scan keeps it. One the scan reads hides the game's; a built-in
// name leaves out both.
TEST_F(UpdateReadsAsScan, AFileTheScanLeavesOutHidesNothing) {
  struct Case {
    const char* label;
    std::string workspace;  // the workspace root below the temporary folder
    std::string file;       // below both roots
    const char* ignored;    // an ignoreFiles pattern, or none
    bool linked_folder;     // the workspace's folder of the file is a link
    // False for two different reasons: the file itself is left out, or the workspace's file at the
    // same place is read and hides it.
    bool game_read;         // a fresh scan reads the game's file
  };
  // In the first row the workspace file is read, so the game's is hidden. In the third, the name
  // fake.txt rules out both files. In the other three only the workspace's copy is left out, so
  // the game's must stand.
  const Case cases[] = {
      {"read", "w", "common/scripted_effects/a.txt", nullptr, false, false},
      {"ignored by a pattern", "w", "common/scripted_effects/a.txt", "/w/common/", false, true},
      {"a built-in ignored name", "w", "common/scripted_effects/fake.txt", nullptr, false, false},
      {"below a built-in ignored folder", "w/gfx/fonts/mod", "common/scripted_effects/a.txt", nullptr, false, true},
      {"in a linked folder", "w", "common/scripted_effects/a.txt", nullptr, true, true},
  };
  // The two texts define different names, so a lookup by name shows which of the two files was
  // indexed.
  const std::string game_text = "game_effect = { }\n";
  const std::string mod_text = "mod_effect = { }\n";
  for (const Case& c : cases) {
    for (const char* entry : {"game file changed", "game file edited", "workspace file changed"}) {
      // A new tree for each combination, used instead of the fixture's, so that no file or link of
      // an earlier one remains.
      test::TempTree tree;
      const std::vector<std::string> roots = {tree.key() + "/g", tree.key() + "/" + c.workspace};
      // The pattern "/w/common/" occurs in the workspace file's path but not in the game's, which
      // has "/g/common/" there. Without a pattern the list is empty, yet the pointer is not null.
      const IgnorePatterns patterns = std::make_shared<const IgnorePatternList>(
          c.ignored ? IgnorePatternList{std::make_shared<const re2::RE2>(c.ignored)} : IgnorePatternList{});
      const std::string game = roots[0] + "/" + c.file;
      const std::string mod = roots[1] + "/" + c.file;
      tree.write("g/" + c.file, game_text);
      if (c.linked_folder) {
        // The real file lies outside both roots, so the link is the only way to it from the
        // workspace.
        tree.write("elsewhere/" + std::filesystem::path(c.file).filename().string(), mod_text);
        const std::filesystem::path folder =
            tree.path(c.workspace + "/" + std::filesystem::path(c.file).parent_path().string());
        // Only the parent is created: the link takes the folder's own name, and making it would
        // fail if a folder already stood there.
        std::filesystem::create_directories(folder.parent_path());
        std::filesystem::create_directory_symlink(tree.path("elsewhere"), folder);
      } else {
        tree.write(c.workspace + "/" + c.file, mod_text);
      }
      SymbolIndex updated;
      scan(updated, roots, patterns);
      // Each update passes the text that is already on disk, so nothing in the content changes; a
      // difference from the fresh scan can only come from how the update treats the file's place.
      if (std::string_view(entry) == "game file changed")
        update_index_from_text(updated, game, game_text, patterns);
      else if (std::string_view(entry) == "game file edited")
        update_index_for_open_document(updated, game, parse_script(std::make_shared<const std::string>(game_text)),
                                       patterns);
      else
        update_index_from_text(updated, mod, mod_text, patterns);

      SymbolIndex fresh;
      scan(fresh, roots, patterns);
      // Definitions and word lists are looked up separately, since a file could be kept out of one
      // and still slip into the other.
      for (const FilesOf& files_of : {files_in(&SymbolIndex::scripted_effects), word_files()}) {
        EXPECT_EQ(files_of(fresh, "game_effect"),
                  c.game_read ? std::vector<std::string>{game} : std::vector<std::string>{})
            << c.label;
        for (const char* name : {"game_effect", "mod_effect"})
          EXPECT_EQ(files_of(updated, name), files_of(fresh, name)) << c.label << ", " << entry << ": " << name;
      }
    }
  }
}

const std::string kEffectA = "effect_a = { }\n";
const std::string kEffectB = "effect_b = { }\n";

// Many cases come in near pairs that differ in one respect, so that a failure points at one rule.
// "events/a.txt" is read for events, while "events/sub/a.txt" and "Events/a.txt" are not. A French
// localisation file gives no localisation keys, yet its key words are kept. Letter case is not
// treated alike everywhere: "Common" is not read for variables, but "common/Scripted_Effects" and
// the extension ".YML" are accepted. A second flag at the end of a case is its script field, given
// as false for the ".yml" files.
INSTANTIATE_TEST_SUITE_P(
    Files, UpdateReadsAsScan,
    ::testing::Values(
        ReadCase{"BuiltInIgnoredName", "w", "common/scripted_effects/fake.txt", kEffectA, "effect_a", kEffectB,
                 "effect_b", files_in(&SymbolIndex::scripted_effects), false},
        ReadCase{"EventsInASubFolder", "w", "events/sub/a.txt", "country_event = { id = ev.1 }", "ev.1",
                 "country_event = { id = ev.2 }", "ev.2", files_in(&SymbolIndex::events), false},
        ReadCase{"CapitalisedEventsFolder", "w", "Events/a.txt", "country_event = { id = ev.1 }", "ev.1",
                 "country_event = { id = ev.2 }", "ev.2", files_in(&SymbolIndex::events), false},
        ReadCase{"EventsFolder", "w", "events/a.txt", "country_event = { id = ev.1 }", "ev.1",
                 "country_event = { id = ev.2 }", "ev.2", files_in(&SymbolIndex::events), true},
        ReadCase{"IdeasFileOfAWorkspaceInAnEventsFolder", "events/mod", "common/ideas/a.txt",
                 "ideas = { country = { idea_a = { } } }\ncountry_event = { id = ev.1 }\n", "ev.1",
                 "ideas = { country = { idea_b = { } } }\ncountry_event = { id = ev.2 }\n", "ev.2",
                 files_in(&SymbolIndex::events), false},
        ReadCase{"IdeasOfAWorkspaceInAnEventsFolder", "events/mod", "common/ideas/a.txt",
                 "ideas = { country = { idea_a = { } } }\n", "idea_a", "ideas = { country = { idea_b = { } } }\n",
                 "idea_b", files_in(&SymbolIndex::ideas), true},
        ReadCase{"Subcontinent", "w", "map/subcontinent.txt", "continents = { cont_a }", "cont_a",
                 "continents = { cont_b }", "cont_b", files_in(&SymbolIndex::continents), true},
        ReadCase{"CapitalisedContinentFile", "w", "map/Continent.txt", "continents = { cont_a }", "cont_a",
                 "continents = { cont_b }", "cont_b", files_in(&SymbolIndex::continents), false},
        ReadCase{"UpperCaseLocalisationExtension", "w", "localisation/english/c_l_english.YML",
                 "l_english:\n KEY_A:0 \"a\"\n", "KEY_A", "l_english:\n KEY_B:0 \"b\"\n", "KEY_B",
                 files_in(&SymbolIndex::localisation_keys), true, false},
        ReadCase{"LocalisationOfAnotherLanguage", "w", "localisation/french/c_l_french.yml",
                 "l_french:\n KEY_A:0 \"a\"\n", "KEY_A", "l_french:\n KEY_B:0 \"b\"\n", "KEY_B",
                 files_in(&SymbolIndex::localisation_keys), false, false},
        // The keys of another language, which the index keeps as words alone; English ones are entries.
        ReadCase{"KeyWordsOfALocalisationOfAnotherLanguage", "w", "localisation/french/c_l_french.yml",
                 "l_french:\n KEY_A:0 \"a\"\n", "KEY_A", "l_french:\n KEY_B:0 \"b\"\n", "KEY_B", text_key_files(),
                 true, false},
        ReadCase{"KeyWordsOfAnEnglishLocalisation", "w", "localisation/english/c_l_english.yml",
                 "l_english:\n KEY_A:0 \"a\"\n", "KEY_A", "l_english:\n KEY_B:0 \"b\"\n", "KEY_B", text_key_files(),
                 false, false},
        ReadCase{"VariablesOfAMapFile", "w", "map/x.txt", "set_variable = { var_a = 1 }", "var_a",
                 "set_variable = { var_b = 1 }", "var_b", variable_files(), false},
        ReadCase{"VariablesOfAProseFile", "w", "tools/readme.txt", "set_variable = { var_a = 1 }", "var_a",
                 "set_variable = { var_b = 1 }", "var_b", variable_files(), false},
        ReadCase{"VariablesOfAFileAtTheRoot", "w", "notes.txt", "set_variable = { var_a = 1 }", "var_a",
                 "set_variable = { var_b = 1 }", "var_b", variable_files(), false},
        ReadCase{"VariablesOfAScriptedGui", "w", "common/scripted_guis/a.txt", "set_variable = { var_a = 1 }",
                 "var_a", "set_variable = { var_b = 1 }", "var_b", variable_files(), true},
        // Every kind's folder test, the variables' too, takes letter case as on disk.
        ReadCase{"WordsOfAScriptedGui", "w", "common/scripted_guis/a.txt", "a = { call_a = yes }", "call_a",
                 "a = { call_b = yes }", "call_b", word_files(), true},
        ReadCase{"WordsOfAMapFile", "w", "map/x.txt", "a = { call_a = yes }", "call_a", "a = { call_b = yes }",
                 "call_b", word_files(), false},
        ReadCase{"VariablesOfACapitalisedCommonFolder", "w", "Common/scripted_effects/y.txt",
                 "set_variable = { var_a = 1 }", "var_a", "set_variable = { var_b = 1 }", "var_b", variable_files(),
                 false},
        ReadCase{"EffectsOfACapitalisedCommonFolder", "w", "Common/scripted_effects/y.txt", kEffectA, "effect_a",
                 kEffectB, "effect_b", files_in(&SymbolIndex::scripted_effects), false},
        ReadCase{"VariablesOfACapitalisedKindFolder", "w", "common/Scripted_Effects/y.txt",
                 "set_variable = { var_a = 1 }", "var_a", "set_variable = { var_b = 1 }", "var_b", variable_files(),
                 true},
        ReadCase{"VariablesOfTheIgnoredKeysList", "w", "localisation/ignored_loc_keys.txt",
                 "set_variable = { var_a = 1 }", "var_a", "set_variable = { var_b = 1 }", "var_b", variable_files(),
                 false},
        // The texts the scan reads variables from: localisation of every language and ".gui" files.
        ReadCase{"VariablesOfALocalisationText", "w", "localisation/english/c_l_english.yml",
                 "l_english:\n k:0 \"[?var_a]\"\n", "var_a", "l_english:\n k:0 \"[?var_b]\"\n", "var_b",
                 variable_files(), true, false},
        ReadCase{"VariablesOfALocalisationOfAnotherLanguage", "w", "localisation/french/c_l_french.yml",
                 "l_french:\n k:0 \"[?var_a]\"\n", "var_a", "l_french:\n k:0 \"[?var_b]\"\n", "var_b",
                 variable_files(), true, false},
        ReadCase{"VariablesOfAGermanLocalisation", "w", "localisation/german/r_l_german.yml",
                 "l_german:\n k:0 \"[?var_a]\"\n", "var_a", "l_german:\n k:0 \"[?var_b]\"\n", "var_b",
                 variable_files(), true, false},
        ReadCase{"VariablesOfAYmlOutsideLocalisation", "w", "common/notes.yml", "l_german:\n k:0 \"[?var_a]\"\n",
                 "var_a", "l_german:\n k:0 \"[?var_b]\"\n", "var_b", variable_files(), false, false},
        ReadCase{"VariablesOfAnInterfaceGui", "w", "interface/a.gui", "guiTypes = { text = \"[?var_a]\" }", "var_a",
                 "guiTypes = { text = \"[?var_b]\" }", "var_b", variable_files(), true},
        ReadCase{"VariablesOfAnInterfaceGfx", "w", "interface/a.gfx", "spriteTypes = { name = \"[?var_a]\" }", "var_a",
                 "spriteTypes = { name = \"[?var_b]\" }", "var_b", variable_files(), false},
        ReadCase{"AchievementsOfTheSingleFile", "w", "common/achievements.txt", "ach_a = { possible = { } }",
                 "ach_a", "ach_b = { possible = { } }", "ach_b", files_in(&SymbolIndex::achievements), true},
        ReadCase{"SpritesOfAnInterfaceGui", "w", "interface/a.gui",
                 "spriteTypes = { spriteType = { name = GFX_a texturefile = a.dds } }", "GFX_a",
                 "spriteTypes = { spriteType = { name = GFX_b texturefile = b.dds } }", "GFX_b",
                 files_in(&SymbolIndex::sprites), true},
        ReadCase{"PortraitsBelowInterface", "w", "interface/portraits/a.txt", "p_a = { }", "p_a", "p_b = { }", "p_b", files_in(&SymbolIndex::portraits), false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace qmk
