/*
 * Checks how localisation files are ordered, screened for byte order marks and loaded into a table
 * of layered keys. Each scenario in a table lists files, roots and expected results; the
 * parameterised test writes the files to a temporary tree, runs the loader once, and flattens what
 * comes back into plain strings to compare. Helpers turn the layered table into one key map per
 * root, and sort whatever has no promised order. A last test runs the same loader and the same
 * flattening on a game folder and the example mod, where only general properties can be checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <re2/re2.h>

#include "index/scan_roots.h"
#include "scanner/loc_loader.h"
#include "support/paths.h"
#include "support/temp_tree.h"

namespace qmk {
namespace {

using Texts = std::vector<std::string>;

// The ordering compares folder by folder. As plain text "a.b/" would sort before "a/", because '.'
// is 0x2E and '/' is 0x2F; by components "a" is a prefix of "a.b" and comes first. A backslash
// separates components just as a slash does, and a path that is a prefix of another sorts first.
TEST(LocFileOrder, ReplaceFoldersLastThenComponents) {
  struct Case {
    const char* a;
    const char* b;
    // False also covers equal paths, as in the last row, so the order is strict and can serve as a
    // sort comparison.
    bool a_first;
  };
  const Case cases[] = {
      {"localisation/english/a_l_english.yml", "localisation/english/replace/a_l_english.yml", true},
      {"localisation/english/replace/a_l_english.yml", "localisation/english/a_l_english.yml", false},
      // Both in replace folders: components decide.
      {"localisation/english/replace/z.yml", "localisation/replace/english/a.yml", true},
      // "Replace" is no replace folder; upper-case letters sort first.
      {"localisation/english/Replace/a_l_english.yml", "localisation/english/a_l_english.yml", true},
      // Only a folder counts, not a file name holding the word.
      {"localisation/english/replace_l_english.yml", "localisation/english/a_l_english.yml", false},
      // Components, not plain text: "a" before "a.b".
      {"localisation/a/y.yml", "localisation/a.b/x.yml", true},
      {"localisation/a.b/x.yml", "localisation/a/y.yml", false},
      {"localisation\\a\\y.yml", "localisation/a.b/x.yml", true},
      {"localisation/x", "localisation/x/y.yml", true},
      {"localisation/x/y.yml", "localisation/x/y.yml", false},
  };
  for (const Case& c : cases) EXPECT_EQ(loc_file_order(c.a, c.b), c.a_first) << c.a << " vs " << c.b;
}

// One whole mark at the start is good, even with nothing after it. Two bytes of a second mark do
// not make it doubled; all three do. Empty input counts as missing the mark.
TEST(LocByteOrderMark, MissingOrDoubledIsBad) {
  // A hex escape swallows all hex digits that follow it, so text placed straight after a mark must
  // not begin with 0-9 or a-f. The 'l' of "l_english" ends the escape.
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"\n\n", true},
      {"l_english:\n", true},
      {"\xEF\xBB\xBF", false},
      {"\xEF\xBB\xBF\n", false},
      {"\xEF\xBB\xBF\xEF\xBB", false},
      {"\xEF\xBB\xBF\xEF\xBB\xBF", true},
      {"\xEF\xBB\xBF\xEF\xBB\xBFl_english:\n", true},
  };
  // PrintToString escapes the mark's bytes, which would otherwise be invisible in a failure
  // message.
  for (const auto& [bytes, bad] : cases) EXPECT_EQ(has_bad_bom(bytes), bad) << ::testing::PrintToString(bytes);
}

// Must stay above the scenario table: globals in one source file are initialised from top to
// bottom, and the table's rows use this string while they are built.
const std::string kBom = "\xEF\xBB\xBF";

// Entries bring their own leading space and closing newline, so several can be joined in one
// argument, as in " A1:0 \"1\"\n A2:0 \"2\"\n".
std::string loc(std::string entries) { return kBom + "l_english:\n" + std::move(entries); }

// Paths and texts hold "{T}" for the temporary tree's key. A root's map is
// written as sorted "KEY=text@file"; a pair as "language:KEY".
struct Scenario {
  // Becomes the last part of the test's name, so it must be unique and hold only characters
  // GoogleTest accepts there.
  const char* name;
  // Paths are relative to the temporary tree. The listed order does not decide which file wins:
  // the first scenario lists the replace file first and still expects it to override the base
  // file.
  std::vector<std::pair<std::string, std::string>> files;
  Texts roots;
  // Two scenarios set this and still expect the workspace label: one has a single root, the other
  // has localisation only in its second root.
  bool first_is_game;
  // One list per root, in the order of the roots, with an empty list for a root that yields no
  // keys.
  std::vector<Texts> maps;
  Texts duplicates;
  Texts game_keys;
  Texts bad_bom;
  // Compared in order, unlike the other lists, which are sorted first.
  std::vector<std::pair<MessageType, std::string>> messages;
  // Last and defaulted, so rows without an ignore pattern can leave it out.
  const char* ignore = nullptr;
};

constexpr auto E = MessageType::Error;
constexpr auto W = MessageType::Warning;
constexpr auto I = MessageType::Info;

// The key count in a message is a sum over files: three files with two keys each give 6, though
// SHARED appears twice and the map holds 5. Duplicates are judged by language and key together, so
// KEY under l_english and l_german is no duplicate, yet the later file still takes the one map
// slot. A file with invalid UTF-8 gives an error, and here, as the root's only file, no "Loaded"
// line.
const Scenario kScenarios[] = {
    {"ReplaceFolderLoadsLast",
     {{"r/localisation/english/replace/a_l_english.yml", loc(" KEY:0 \"replaced\"\n")},
      {"r/localisation/english/a_l_english.yml", loc(" KEY:0 \"base\"\n")},
      {"r/localisation/english/z_l_english.yml", loc(" OTHER:0 \"z\"\n")}},
     {"r"}, false,
     {{"KEY=replaced@{T}/r/localisation/english/replace/a_l_english.yml",
       "OTHER=z@{T}/r/localisation/english/z_l_english.yml"}},
     {"l_english:KEY"}, {}, {},
     {{I, "Loaded 3 keys from 3 files (workspace root)"}}},
    {"CapitalReplaceIsAnOrdinaryFolder",
     {{"r/localisation/english/Replace/a_l_english.yml", loc(" KEY:0 \"capital\"\n")},
      {"r/localisation/english/a_l_english.yml", loc(" KEY:0 \"direct\"\n")}},
     {"r"}, false,
     {{"KEY=direct@{T}/r/localisation/english/a_l_english.yml"}},
     {"l_english:KEY"}, {}, {},
     {{I, "Loaded 2 keys from 2 files (workspace root)"}}},
    {"RootPathWordsDoNotCount",
     {{"localisation/english/replace/mod/localisation/notes.yml", loc(" NOTE:0 \"n\"\n")},
      {"localisation/english/replace/mod/localisation/english/replace/x_l_english.yml", loc(" KEY:0 \"r\"\n")},
      {"localisation/english/replace/mod/localisation/english/y_l_english.yml", loc(" KEY:0 \"y\"\n")}},
     {"localisation/english/replace/mod"}, false,
     {{"KEY=r@{T}/localisation/english/replace/mod/localisation/english/replace/x_l_english.yml"}},
     {"l_english:KEY"}, {}, {},
     {{I, "Loaded 2 keys from 2 files (workspace root)"}}},
    {"GameAndWorkspaceDefineOneKey",
     {{"game/localisation/english/g_l_english.yml", loc(" KEY:0 \"game\"\n G:0 \"g\"\n")},
      {"ws/localisation/english/w_l_english.yml", loc(" KEY:0 \"mod\"\n")}},
     {"game", "ws"}, true,
     {{"G=g@{T}/game/localisation/english/g_l_english.yml", "KEY=game@{T}/game/localisation/english/g_l_english.yml"},
      {"KEY=mod@{T}/ws/localisation/english/w_l_english.yml"}},
     {"l_english:KEY"}, {"l_english:G", "l_english:KEY"}, {},
     {{I, "Loaded 2 keys from 1 files (game path)"}, {I, "Loaded 1 keys from 1 files (workspace root)"}}},
    {"DependencyWithoutGamePathIsNotTheGame",
     {{"dep/localisation/english/g_l_english.yml", loc(" KEY:0 \"dep\"\n")},
      {"ws/localisation/english/w_l_english.yml", loc(" KEY:0 \"mod\"\n")}},
     {"dep", "ws"}, false,
     {{"KEY=dep@{T}/dep/localisation/english/g_l_english.yml"},
      {"KEY=mod@{T}/ws/localisation/english/w_l_english.yml"}},
     {"l_english:KEY"}, {}, {},
     {{I, "Loaded 1 keys from 1 files (workspace root)"}, {I, "Loaded 1 keys from 1 files (workspace root)"}}},
    {"SingleRootIsNeverTheGame",
     {{"game/localisation/english/g_l_english.yml", loc(" KEY:0 \"game\"\n")}},
     {"game"}, true,
     {{"KEY=game@{T}/game/localisation/english/g_l_english.yml"}},
     {}, {}, {},
     {{I, "Loaded 1 keys from 1 files (workspace root)"}}},
    {"OnlyTheMiddleRootHasLocalisation",
     {{"b/localisation/english/b_l_english.yml", loc(" KEY:0 \"b\"\n")}, {"a/common/x.txt", "x = 1\n"}},
     {"a", "b", "c"}, true,
     {{}, {"KEY=b@{T}/b/localisation/english/b_l_english.yml"}, {}},
     {}, {}, {},
     {{I, "Loaded 1 keys from 1 files (workspace root)"}}},
    {"EnglishFilesInAnyCaseOfTheExtension",
     {{"r/localisation/ENGLISH/a.yml", loc(" UPPER:0 \"u\"\n")},
      {"r/localisation/x_l_english.YML", loc(" EXT:0 \"e\"\n")},
      {"r/localisation/french/x_l_french.yml", kBom + "l_french:\n FR:0 \"f\"\n"},
      {"r/localisation/languages.yml", loc(" LANG:0 \"l\"\n")}},
     {"r"}, false,
     {{"EXT=e@{T}/r/localisation/x_l_english.YML", "UPPER=u@{T}/r/localisation/ENGLISH/a.yml"}},
     {}, {}, {},
     {{I, "Loaded 2 keys from 2 files (workspace root)"}}},
    {"KeysCountedPerFile",
     {{"r/localisation/english/a_l_english.yml", loc(" A1:0 \"1\"\n A2:0 \"2\"\n")},
      {"r/localisation/english/b_l_english.yml", loc(" B1:0 \"1\"\n SHARED:0 \"b\"\n")},
      {"r/localisation/english/c_l_english.yml", loc(" C1:0 \"1\"\n SHARED:0 \"c\"\n")}},
     {"r"}, false,
     {{"A1=1@{T}/r/localisation/english/a_l_english.yml", "A2=2@{T}/r/localisation/english/a_l_english.yml",
       "B1=1@{T}/r/localisation/english/b_l_english.yml", "C1=1@{T}/r/localisation/english/c_l_english.yml",
       "SHARED=c@{T}/r/localisation/english/c_l_english.yml"}},
     {"l_english:SHARED"}, {}, {},
     {{I, "Loaded 6 keys from 3 files (workspace root)"}}},
    {"ByteOrderMarks",
     // A doubled mark hides the header from the parser, but the file is read and counted.
     {{"r/localisation/english/a_double_l_english.yml", kBom + loc(" D:0 \"d\"\n")},
      {"r/localisation/english/b_mark_only_l_english.yml", kBom + "\n"},
      {"r/localisation/english/c_short_l_english.yml", "\n\n"},
      {"r/localisation/english/d_none_l_english.yml", "l_english:\n N:0 \"n\"\n"}},
     {"r"}, false,
     {{"N=n@{T}/r/localisation/english/d_none_l_english.yml"}},
     {}, {},
     {"{T}/r/localisation/english/a_double_l_english.yml", "{T}/r/localisation/english/c_short_l_english.yml",
      "{T}/r/localisation/english/d_none_l_english.yml"},
     {{W, "No keys found in localization file: {T}/r/localisation/english/a_double_l_english.yml"},
      {W, "No keys found in localization file: {T}/r/localisation/english/b_mark_only_l_english.yml"},
      {W, "No keys found in localization file: {T}/r/localisation/english/c_short_l_english.yml"},
      {I, "Loaded 1 keys from 4 files (workspace root)"}}},
    {"InvalidUtf8AfterTheMark",
     {{"r/localisation/english/a_l_english.yml", loc(" K:0 \"\xff\"\n")}},
     {"r"}, false,
     {{}},
     {}, {}, {},
     {{E, "Failed to read localization file {T}/r/localisation/english/a_l_english.yml: the file is not valid "
          "UTF-8"}}},
    {"PairsCarryTheFileLanguage",
     {{"r/localisation/english/a_l_english.yml", loc(" KEY:0 \"x\"\n")},
      {"r/localisation/english/b_l_english.yml", kBom + "l_german:\n KEY:0 \"y\"\n"}},
     {"r"}, false,
     {{"KEY=y@{T}/r/localisation/english/b_l_english.yml"}},
     {}, {}, {},
     {{I, "Loaded 2 keys from 2 files (workspace root)"}}},
    {"IgnoredFilesAreNotRead",
     {{"r/localisation/english/a_l_english.yml", loc(" A:0 \"a\"\n")},
      {"r/localisation/english/skip_l_english.yml", loc(" S:0 \"s\"\n")}},
     {"r"}, false,
     {{"A=a@{T}/r/localisation/english/a_l_english.yml"}},
     {}, {}, {},
     {{I, "Loaded 1 keys from 1 files (workspace root)"}},
     "skip_"},
    {"NoRoots", {}, {}, false, {}, {}, {}, {}, {}},
};

class LocLoader : public ::testing::TestWithParam<Scenario> {};

// The search restarts at the front after each replacement, so the key must not contain "{T}"
// itself or the loop would not end.
std::string fill(std::string text, const std::string& key) {
  for (std::size_t at; (at = text.find("{T}")) != std::string::npos;) text.replace(at, 3, key);
  return text;
}

// Sorts after filling, to match the sorted lists built from the loader's result.
Texts filled(const Texts& texts, const std::string& key) {
  Texts out;
  for (const auto& t : texts) out.push_back(fill(t, key));
  std::sort(out.begin(), out.end());
  return out;
}

// Lets one loop read containers that hold bare pairs as well as maps keyed by pairs. For a bare
// pair this plain overload is preferred to the template.
const LocKeyPair& pair_of(const LocKeyPair& pair) { return pair; }
template <class Entry>
const LocKeyPair& pair_of(const Entry& entry) {
  return entry.first;
}

template <class Pairs>
Texts pair_texts(const Pairs& pairs) {
  Texts out;
  for (const auto& item : pairs) {
    const auto& [language, key] = pair_of(item);
    out.push_back(std::string(language.view()) + ":" + std::string(key.view()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Each root's keys with the layer in force for that root.
std::vector<Texts> root_maps(const LocKeyTable& keys, const Texts& roots) {
  // Sized from the roots, not from the keys found, so a root without keys still gets its empty
  // map.
  std::vector<std::map<std::string, std::string>> maps(roots.size());
  for (const auto& [key, value] : keys) {
    std::size_t previous_root = 0;
    for (const LocEntry& entry : value.layers()) {
      EXPECT_EQ(key.view(), entry.key.view());
      // The root is worked out from the file's path, so the caller must pass the same root strings
      // it gave the loader.
      const auto root = root_index_of_path(roots, entry.file.view());
      EXPECT_TRUE(root.has_value()) << entry.file.view();
      // EXPECT_TRUE does not stop the function, so this keeps the empty optional from being
      // dereferenced.
      if (!root) continue;
      // Layers come root by root.
      EXPECT_GE(*root, previous_root) << key.view();
      previous_root = *root;
      // A later layer of the same root overwrites an earlier one, which leaves the last as the one
      // in force: "base", then "replaced", ends as "replaced".
      maps[*root][std::string(key.view())] = entry.text + "@" + std::string(entry.file.view());
    }
  }
  std::vector<Texts> out;
  for (const auto& map : maps) {
    Texts texts;
    // These come out sorted by key alone, while expected lists are sorted as whole "KEY=..."
    // texts. The two orders agree as long as no key in a root is another key plus a character
    // below '=', such as a digit.
    for (const auto& [key, text] : map) texts.push_back(key + "=" + text);
    out.push_back(std::move(texts));
  }
  return out;
}

TEST_P(LocLoader, Loads) {
  const Scenario& s = GetParam();
  test::TempTree tree;
  for (const auto& [path, bytes] : s.files) tree.write(path, bytes);
  // Gives the scenario with roots a, b and c an existing but empty third root; the other scenarios
  // have no root there.
  tree.make_dir("c");
  Texts roots;
  for (const auto& r : s.roots) roots.push_back(tree.key() + "/" + r);
  IgnorePatterns patterns;
  if (s.ignore)
    patterns = std::make_shared<const IgnorePatternList>(
        IgnorePatternList{std::make_shared<const re2::RE2>(s.ignore)});

  const LocScanResult got = load_localisation_task(roots, s.first_is_game, patterns);

  const std::vector<Texts> maps = root_maps(got.keys, roots);
  // Stops here on a mismatch, because the loop below indexes both lists with one counter.
  ASSERT_EQ(maps.size(), s.maps.size());
  for (std::size_t i = 0; i < s.maps.size(); ++i) EXPECT_EQ(maps[i], filled(s.maps[i], tree.key())) << "root " << i;
  // Pair texts hold no path, so there is no placeholder to fill and an empty key will do.
  EXPECT_EQ(pair_texts(got.duplicate_keys), filled(s.duplicates, {}));
  EXPECT_EQ(pair_texts(got.game_keys), filled(s.game_keys, {}));
  Texts bad;
  for (const auto& file : got.notes.bad_bom_files) bad.emplace_back(file.view());
  std::sort(bad.begin(), bad.end());
  EXPECT_EQ(bad, filled(s.bad_bom, tree.key()));
  // Left unsorted on purpose: warnings about single files are expected before their root's
  // "Loaded" line, and roots report in the order given.
  std::vector<std::pair<MessageType, std::string>> messages;
  for (const auto& m : got.notes.messages) messages.emplace_back(m.type, m.text);
  std::vector<std::pair<MessageType, std::string>> expected;
  for (const auto& [type, text] : s.messages) expected.emplace_back(type, fill(text, tree.key()));
  EXPECT_EQ(messages, expected);
}

// Names each case after its scenario, for example Cases/LocLoader.Loads/NoRoots, instead of by
// index.
INSTANTIATE_TEST_SUITE_P(Cases, LocLoader, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qmk

namespace qmk {
namespace {

TEST(LocLoaderGame, GameAndExampleModLoad) {
  QMK_REQUIRE_GAME();
  const Texts roots{canonical_root(test::game_dir().string()),
                    canonical_root((test::source_dir() / "examples" / "mod").string())};
  const LocScanResult got = load_localisation_task(roots, true, {});

  const std::vector<Texts> maps = root_maps(got.keys, roots);
  // Only a lower bound, since the exact number depends on the game files present.
  EXPECT_GT(maps[0].size(), 1000u);
  // Pairs carry a language and map keys do not, so this equality also expects each game key name
  // under one language only.
  EXPECT_EQ(got.game_keys.size(), maps[0].size());
  for (const auto& m : got.notes.messages) EXPECT_NE(m.type, MessageType::Error) << m.text;
  ASSERT_FALSE(got.notes.messages.empty());
  // The first message must already be the game root's summary, so a warning about a game file
  // ahead of it would fail the test too.
  EXPECT_TRUE(got.notes.messages.front().text.ends_with("files (game path)")) << got.notes.messages.front().text;
  // The leading "@" ties the root to the start of the file path, so finding it deeper in the path
  // is not enough. ASSERT stops at the first wrong entry rather than reporting thousands.
  for (std::size_t i = 0; i < roots.size(); ++i)
    for (const auto& text : maps[i]) ASSERT_NE(text.find("@" + roots[i] + "/localisation/"), std::string::npos) << text;
}

}  // namespace
}  // namespace qmk
