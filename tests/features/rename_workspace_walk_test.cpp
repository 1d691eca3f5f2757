/*
 * Runs a workspace-wide rename over small trees on disk and compares the edits it answers with. A
 * source that carries a text is searched in that text, while one without is read from disk, so
 * each test writes its files before the call. A file in the answer carries edits, an unread state
 * telling why it could not be searched, and the name it was found to hold. The helpers build the
 * sources and reduce edits to start positions, so an expected result is a short map from URI to
 * "line:column".
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "features/rename/workspace_rename.h"
#include "parser/parser.h"
#include "support/temp_tree.h"

namespace qmk {
namespace {

using test::TempTree;

RenameSource closed(const TempTree& tree, const std::string& relative) {
  const std::string key = tree.key() + "/" + relative;
  return RenameSource{key, "file://" + key, nullptr, nullptr};
}

// Starts from the closed source so that key and URI are built the same way, then adds the text.
// The parse stays null unless a test sets it.
RenameSource open_text(const TempTree& tree, const std::string& relative, std::string text) {
  RenameSource source = closed(tree, relative);
  source.text = std::make_shared<const std::string>(std::move(text));
  return source;
}

// URI -> the start columns of its edits on each line, "line:column".
std::map<std::string, std::vector<std::string>> starts(const std::vector<FileRenameEdits>& files) {
  // A file without edits gets no entry here, so a file that is in the answer only for its unread
  // state has to be checked separately.
  std::map<std::string, std::vector<std::string>> out;
  for (const FileRenameEdits& file : files)
    for (const RenameEdit& e : file.edits)
      out[file.uri].push_back(std::to_string(e.range.start.line) + ":" + std::to_string(e.range.start.character));
  return out;
}

TEST(RenameWorkspaceWalkTest, OpenFilesFromTheirTextClosedOnesFromDisk) {
  TempTree tree;
  // The saved text differs from the unsaved one below on purpose: read from disk, the edit would
  // start at 0:23 instead of 2:23.
  tree.write("events/a.txt", "country_event = { id = e.1 }\n");
  tree.write("events/b.txt", "x = 1\ncountry_event = e.1\n");
  // Holds only e.2, so it must show up neither among the edits nor among the unread files.
  tree.write("events/none.txt", "country_event = e.2\n");
  // The byte 0xFF never occurs in UTF-8, so this one byte makes the whole file unreadable as text
  // although the old name in it is plain ASCII.
  tree.write("events/bad.txt", "country_event = e.1 \xFF\n");
  tree.make_dir("events/folder.txt");

  const std::string unsaved = "\n\ncountry_event = { id = e.1 }\n";
  const std::vector<RenameSource> sources = {
      open_text(tree, "events/a.txt", unsaved),
      closed(tree, "events/b.txt"),
      closed(tree, "events/none.txt"),
      closed(tree, "events/bad.txt"),        // not UTF-8
      closed(tree, "events/folder.txt"),     // not a regular file
      closed(tree, "events/missing.txt"),
      open_text(tree, "events/new.txt", "news_event = e.1"),  // never saved
  };
  const RenameRequest request{RenameCategory::Events, "e.1", "e.9"};
  const auto files = rename_in_workspace_files(sources, request, {});
  // The answer is dereferenced from here on, so an absent one has to end the test.
  ASSERT_TRUE(files);
  const std::map<std::string, std::vector<std::string>> expected = {
      {sources[0].uri, {"2:23"}},
      {sources[1].uri, {"1:16"}},
      {sources[6].uri, {"0:13"}},
  };
  // Comparing whole maps also proves that no other source got an edit.
  EXPECT_EQ(starts(*files), expected);
  for (const auto& file : *files)
    for (const auto& edit : file.edits) EXPECT_EQ(edit.new_text, "e.9");
  // A file not UTF-8 that holds the old name cannot be searched; a folder and
  // a missing file are no files the walk takes.
  std::map<std::string, UnreadFile> unread;
  // Only files with a reason are collected, so the folder and the missing file would appear here
  // if the walk reported them as unread.
  for (const auto& file : *files)
    if (file.unread != UnreadFile::None) unread[file.uri] = file.unread;
  EXPECT_EQ(unread, (std::map<std::string, UnreadFile>{{sources[3].uri, UnreadFile::NotUtf8WithOldName}}));
}

// A colour code is one letter: a file not UTF-8 holds it only where the
// colour rename reads one, behind a section sign (as UTF-8 or one byte) in a
// localisation file, as a key of a "textcolors" block in an interface file.
TEST(RenameWorkspaceWalkTest, AColourCodeIsHeldByAFileNotUtf8OnlyWhereItStandsAsOne) {
  constexpr const char* kText = "localisation/english/c_l_english.yml";
  constexpr const char* kInterface = "interface/c.gfx";
  struct Case {
    const char* name;
    const char* file;
    std::string bytes;
    UnreadFile expected;
  };
  // The lone 0xA7 in the one-byte case is already invalid UTF-8, being a continuation byte with no
  // lead byte before it, so that text needs no 0xFF. The two-byte sign is valid, and there 0xFF is
  // what spoils the file. The last two rows hold the same bytes and differ only in the path, which
  // shows that a "textcolors" key counts in the interface file and not in the localisation file.
  const std::vector<Case> cases = {
      {"letter inside words", kText, "l_english:\n key:0 \"Red River \xFF\"\n", UnreadFile::None},
      {"a lone letter", kText, "l_english:\n key:0 \"R is a letter \xFF\"\n", UnreadFile::None},
      {"one-byte section sign", kText, "l_english:\n key:0 \"\xA7Rred\xA7!\"\n", UnreadFile::NotUtf8WithOldName},
      {"UTF-8 section sign", kText, "l_english:\n key:0 \"\xC2\xA7Rred \xFF\"\n", UnreadFile::NotUtf8WithOldName},
      {"new code behind a sign", kText, "l_english:\n key:0 \"\xA7Ggreen \xFF\"\n", UnreadFile::NotUtf8WithNewName},
      {"a key of its own", kInterface, "textcolors = {\n R = { 255 0 0 } \xFF\n}\n", UnreadFile::NotUtf8WithOldName},
      {"a key in a localisation file", kText, "textcolors = {\n R = { 255 0 0 } \xFF\n}\n", UnreadFile::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh tree for each case, since several cases write different bytes to the same path.
    TempTree tree;
    tree.write(c.file, c.bytes);
    const RenameSource source = closed(tree, c.file);
    // The braces make a view of one element over the local source, which therefore has to stay
    // alive during the call.
    const auto files = rename_in_workspace_files({&source, 1}, RenameRequest{RenameCategory::TextColors, "R", "G"}, {});
    ASSERT_TRUE(files);
    // With one source there is at most one file to look at. None remains both when the answer
    // leaves the file out and when it lists the file without a reason.
    UnreadFile unread = UnreadFile::None;
    for (const auto& file : *files) unread = file.unread;
    EXPECT_EQ(unread, c.expected);
  }
}

// An idea's rename also edits its text keys and, with its default sprite,
// the sprite's names: a file not UTF-8 holds the idea under each of them,
// and the walk tells which.
TEST(RenameWorkspaceWalkTest, AFileNotUtf8HoldsAnIdeaUnderTheNamesItsRenameEdits) {
  struct Case {
    const char* what;
    const char* file;
    std::string bytes;
    bool default_sprite;
    UnreadFile expected;
    // The name found in the unreadable file, empty when none of the edited names is in it.
    std::string held;
  };
  // The two GFX rows hold the same bytes and differ only in the default sprite flag, so the flag
  // alone decides whether the sprite's name counts. "my_idea_extra" begins with the old name but
  // must not match, which a plain substring search would get wrong.
  const std::vector<Case> cases = {
      {"its description key", "localisation/english/i_l_english.yml", "l_english:\n my_idea_desc:0 \"\xFF\"\n",
       false, UnreadFile::NotUtf8WithOldName, "my_idea_desc"},
      {"its default sprite", "interface/i.gfx", "spriteType = { name = GFX_idea_my_idea } \xFF\n", true,
       UnreadFile::NotUtf8WithOldName, "GFX_idea_my_idea"},
      {"a sprite that does not go with it", "interface/i.gfx", "spriteType = { name = GFX_idea_my_idea } \xFF\n",
       false, UnreadFile::None, ""},
      {"its picture by the idea's name", "common/ideas/i.txt", "x = { picture = idea_my_idea } \xFF\n", true,
       UnreadFile::NotUtf8WithOldName, "idea_my_idea"},
      {"a longer name", "common/ideas/i.txt", "ideas = { country = { my_idea_extra = { } } } \xFF\n", true,
       UnreadFile::None, ""},
      {"the new name's description key", "localisation/english/i_l_english.yml",
       "l_english:\n new_idea_desc:0 \"\xFF\"\n", false, UnreadFile::NotUtf8WithNewName, "new_idea_desc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    tree.write(c.file, c.bytes);
    const RenameSource source = closed(tree, c.file);
    RenameRequest request{RenameCategory::Ideas, "my_idea", "new_idea"};
    request.default_sprite = c.default_sprite;
    const auto files = rename_in_workspace_files({&source, 1}, request, {});
    ASSERT_TRUE(files);
    UnreadFile unread = UnreadFile::None;
    // Stays empty when the answer does not list the file, which is what the rows expecting None
    // ask for.
    std::string held;
    for (const auto& file : *files) {
      unread = file.unread;
      held = file.held;
    }
    EXPECT_EQ(unread, c.expected);
    EXPECT_EQ(held, c.held);
  }
}

TEST(RenameWorkspaceWalkTest, CachedParseOfTheOpenTextIsUsed) {
  TempTree tree;
  // Nothing is written to the tree, so text and parse are all the walk has to work from.
  RenameSource source = open_text(tree, "common/ideas/i.txt", "add_ideas = X");
  // A parse stands for the text it was made from; its positions are used.
  source.parse = std::make_shared<const ParsedFile>(parse_script("add_ideas = X"));
  const auto files = rename_in_workspace_files({&source, 1}, RenameRequest{RenameCategory::Ideas, "X", "Y"}, {});
  ASSERT_TRUE(files);
  ASSERT_EQ(files->size(), 1u);
  ASSERT_EQ(files->front().edits.size(), 1u);
  // "add_ideas = " takes 12 columns, so X covers column 12 and the end, 13, is exclusive.
  EXPECT_EQ(files->front().edits[0].range, (Range{{0, 12}, {0, 13}}));
}

// Colour codes: their uses in localisation texts, their definitions in interface files.
TEST(RenameWorkspaceWalkTest, ColourCodesInTextsAndDefinitions) {
  TempTree tree;
  tree.write("localisation/a_l_english.yml", "l_english:\n k:0 \"\xC2\xA7Rx\xC2\xA7!\"\n");
  tree.write("interface/core.gfx", "a = {\n\ttextcolors = {\n\t\tR = { 1 2 3 }\n\t}\n}\nb = { textcolors = { R = { 1 2 3 } } }\n");
  // The extension in any letter case.
  tree.write("localisation/b_l_english.YML", "l_english:\n k:0 \"\xC2\xA7Ry\xC2\xA7!\"\n");
  const std::vector<RenameSource> sources = {closed(tree, "localisation/a_l_english.yml"),
                                             closed(tree, "interface/core.gfx"),
                                             closed(tree, "localisation/b_l_english.YML")};
  const auto files = rename_in_workspace_files(sources, RenameRequest{RenameCategory::TextColors, "R", "G"}, {});
  ASSERT_TRUE(files);
  // In the texts column 6 is the section sign, not the letter behind it. The closing sign with "!"
  // gets no edit, as it is not the code R.
  EXPECT_EQ(starts(*files), (std::map<std::string, std::vector<std::string>>{{sources[0].uri, {"1:6"}},
                                                                             {sources[1].uri, {"2:2", "5:21"}},
                                                                             {sources[2].uri, {"1:6"}}}));
  // Either form is accepted in any of the files: the bare letter, or the letter together with its
  // section sign.
  for (const auto& file : *files)
    for (const auto& edit : file.edits) EXPECT_TRUE(edit.new_text == "G" || edit.new_text == "\xC2\xA7G");
}

TEST(RenameWorkspaceWalkTest, StoppedWalkAnswersNothing) {
  TempTree tree;
  tree.write("events/a.txt", "country_event = e.1\n");
  const std::vector<RenameSource> sources = {closed(tree, "events/a.txt")};
  std::stop_source stop;
  // The stop is requested before the call, so the result does not depend on timing.
  stop.request_stop();
  // The file does hold e.1, so an absent answer here means the walk was given up, not that nothing
  // matched.
  EXPECT_FALSE(rename_in_workspace_files(sources, RenameRequest{RenameCategory::Events, "e.1", "e.2"}, stop.get_token()));
}

}  // namespace
}  // namespace qmk
