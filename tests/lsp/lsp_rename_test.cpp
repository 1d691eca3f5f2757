#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <set>
#include <stop_token>
#include <string>
#include <tuple>
#include <variant>

#include "index/reverse_file_maps.h"
#include "index/scan_roots.h"
#include "utils/word_hashes.h"
#include "lsp/lsp_documents_harness.h"
#include "lsp/rename_handler.h"
#include "support/index_fixture.h"
#include "support/temp_tree.h"

namespace qmk::test {
namespace {

namespace fs = std::filesystem;

// A workspace on disk, a folder outside it, and an index that knows the
// definitions of both.
class RenameTest : public ::testing::Test {
 protected:
  RenameTest() {
    // The index is the fixture's, as after the start-up.
    harness.backend.startup_begun.store(true);
    harness.backend.symbol_index = fixture.shared();
    harness.backend.config->set_workspace_root(workspace.key());
    // Unopened files are read under the scan roots only.
    harness.backend.scan_roots.store(
        std::make_shared<const std::vector<std::string>>(std::vector<std::string>{outside.key(), workspace.key()}));
    workspace.write("events/a.txt", kEvents);
    workspace.write("events/b.txt", "option = { country_event = { id = e.1 days = 2 } }\n");
    workspace.write("events/calls_game.txt", "x = { country_event = g.5 }\n");
    workspace.write("common/scripted_effects/x.txt", "fire = { country_event = e.1 }\n");
    workspace.write("common/scripted_triggers/t.txt", "my_check = { always = yes }\n");
    workspace.write("common/national_focus/f.txt", "focus = { id = my_focus }\n");
    outside.write("events/c.txt", "country_event = e.1\n");
    outside.write("events/g.txt", "country_event = { id = g.5 }\n");
    fixture.add(IndexKind::Event, "e.1", key("events/a.txt"), LineColRange{0, 0, 4, 1});
    // The namespace of the ids a rename gives.
    fixture.add(IndexKind::EventNamespace, "e", key("events/a.txt"), on_line(0, 0, 1));
    fixture.add(IndexKind::ScriptedTrigger, "my_check", key("common/scripted_triggers/t.txt"), on_line(0, 0, 27));
    fixture.add(IndexKind::NationalFocus, "my_focus", key("common/national_focus/f.txt"), on_line(0, 10, 23));
    fixture.add(IndexKind::Event, "g.5", outside.key() + "/events/g.txt", on_line(0, 0, 28));
    rebuild_file_index(fixture.index());
  }

  std::string key(const std::string& relative) const { return workspace.key() + "/" + relative; }
  std::string uri(const std::string& relative) const { return "file://" + key(relative); }
  void open(const std::string& uri, std::string text) { harness.backend.documents->insert(uri, std::move(text)); }

  HandlerResult prepare(const std::string& uri, std::uint32_t line, std::uint32_t character) {
    return prepare_rename(harness.backend, uri, Position{line, character});
  }
  HandlerResult rename(const std::string& uri, std::uint32_t line, std::uint32_t character,
                       std::string_view name = "e.2", std::stop_token stop = {}) {
    return rename_symbol(harness.backend, uri, Position{line, character}, name, stop);
  }

  // line 3: "\ttrigger = { my_check = yes }", the call at columns 13 to 21.
  static constexpr const char* kEvents =
      "country_event = {\n\tid = e.1\n\ttitle = e.1.t\n\ttrigger = { my_check = yes }\n}\n";
  IndexFixture fixture;
  BackendHarness harness;
  TempTree workspace;
  TempTree outside;
};

using Edits = std::set<std::tuple<std::string, int, int, int, std::string>>;

const Json& json_of(const HandlerResult& result) {
  static const Json not_json = "an error";
  const Json* json = std::get_if<Json>(&result);
  return json ? *json : not_json;
}

// The message of an error answer; empty for any other answer.
std::string error_of(const HandlerResult& result) {
  const auto* error = std::get_if<ResponseError>(&result);
  return error ? error->message : std::string();
}

// (uri, line, start, end, new text) of every edit.
Edits edits_of(const HandlerResult& result) {
  Edits out;
  const Json& answer = json_of(result);
  if (!answer.is_object()) return out;
  for (const auto& [uri, list] : answer.at("changes").items())
    for (const Json& e : list)
      out.emplace(uri, e["range"]["start"]["line"], e["range"]["start"]["character"], e["range"]["end"]["character"],
                  e["newText"]);
  return out;
}

Json prepared(std::uint32_t line, std::uint32_t start, std::uint32_t end, std::string placeholder) {
  Json answer = Json::object();
  answer["range"] = Range{{line, start}, {line, end}};
  answer["placeholder"] = std::move(placeholder);
  return answer;
}

// Only the name under the cursor is renamed: a definition's name or a
// reference to it, never whatever definition encloses the cursor.
TEST_F(RenameTest, PrepareAnswersTheNameUnderTheCursor) {
  workspace.write("events/q.txt", "x = { country_event = \"e.1\" }\n");
  struct Case {
    const char* what;
    std::string file;
    std::uint32_t line, character;
    Json answer;
  };
  const Case cases[] = {
      {"event id", "events/a.txt", 1, 7, prepared(1, 6, 9, "e.1")},
      {"end of the id", "events/a.txt", 1, 9, prepared(1, 6, 9, "e.1")},
      {"event key", "events/a.txt", 0, 3, nullptr},
      {"localisation key inside the event", "events/a.txt", 2, 10, nullptr},
      {"blank inside the event", "events/a.txt", 1, 0, nullptr},
      {"scripted trigger called in the event", "events/a.txt", 3, 15, prepared(3, 13, 21, "my_check")},
      {"scripted trigger definition", "common/scripted_triggers/t.txt", 0, 3, prepared(0, 0, 8, "my_check")},
      {"event called in a block", "events/b.txt", 0, 35, prepared(0, 34, 37, "e.1")},
      {"event called plainly", "common/scripted_effects/x.txt", 0, 26, prepared(0, 25, 28, "e.1")},
      {"quoted call, quotes left out", "events/q.txt", 0, 24, prepared(0, 23, 26, "e.1")},
      {"a definition of a kind not renamed", "common/national_focus/f.txt", 0, 17, nullptr},
      {"a name the index does not define", "events/b.txt", 0, 45, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json_of(prepare(uri(c.file), c.line, c.character)), c.answer) << c.what;
    // Where prepareRename refuses, rename edits nothing.
    if (c.answer.is_null()) EXPECT_EQ(json_of(rename(uri(c.file), c.line, c.character)), Json(nullptr)) << c.what;
  }
}

TEST_F(RenameTest, PrepareCountsUtf16AndTheByteOrderMark) {
  fixture.add(IndexKind::Idea, "wide", key("common/ideas/w.txt"), on_line(0, 23, 27));
  fixture.add(IndexKind::Idea, "marked", key("common/ideas/m.txt"), on_line(0, 16, 22));
  rebuild_file_index(fixture.index());
  // The name starts at byte 23, UTF-16 column 20.
  open(uri("common/ideas/w.txt"), "ideas = { \"\xF0\x9F\x98\x80\xC3\xA9\" = { wide = { } } }");
  EXPECT_EQ(json_of(prepare(uri("common/ideas/w.txt"), 0, 21)), prepared(0, 20, 24, "wide"));
  // The mark is one character for the editor, none for the index.
  open(uri("common/ideas/m.txt"), "\xEF\xBB\xBFideas = { c = { marked = { } } }");
  EXPECT_EQ(json_of(prepare(uri("common/ideas/m.txt"), 0, 17)), prepared(0, 17, 23, "marked"));
  EXPECT_EQ(json_of(prepare(uri("common/ideas/m.txt"), 0, 16)), Json(nullptr));
  EXPECT_EQ(json_of(prepare(uri("common/ideas/m.txt"), 0, 25)), Json(nullptr));
}

TEST_F(RenameTest, NullAnswers) {
  struct Case {
    const char* what;
    std::string uri;
    std::uint32_t line, character;
  };
  const Case cases[] = {
      {"not a URI", "no uri", 0, 0},
      {"not a file URI", "untitled:Untitled-1", 0, 0},
      {"not open and not on disk", uri("events/missing.txt"), 0, 0},
      {"no name there", uri("events/b.txt"), 0, 3},
      {"line past the text", uri("events/a.txt"), 9, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json_of(prepare(c.uri, c.line, c.character)), Json(nullptr)) << c.what;
    EXPECT_EQ(json_of(rename(c.uri, c.line, c.character)), Json(nullptr)) << c.what;
  }
}

// The new name is written plain where the old one stood plain, quoted where
// it stood quoted: a quoted call is no longer read as a call.
TEST_F(RenameTest, OneListPerWorkspaceFileInTheFormOfEachSite) {
  // Unsaved: the open text has a second call the disk lacks.
  const std::string a = uri("events/a.txt");
  open(a, std::string(kEvents) + "x = { state_event = \"e.1\" }\n");
  // The same file under a second spelling of its URI is one file.
  open("file://" + workspace.key() + "/events/./a.txt", std::string(kEvents) + "x = { state_event = \"e.1\" }\n");
  // A file outside the workspace root is never edited, open or not.
  open("file://" + outside.key() + "/events/c.txt", "country_event = e.1\n");

  const HandlerResult answer = rename(a, 1, 6);
  ASSERT_TRUE(json_of(answer).is_object()) << json_of(answer).dump();
  EXPECT_EQ(json_of(answer).size(), 1u) << "only changes";
  const Edits expected = {
      {a, 1, 6, 9, "e.2"},
      {a, 5, 20, 25, "\"e.2\""},
      {uri("events/b.txt"), 0, 34, 37, "e.2"},
      {uri("common/scripted_effects/x.txt"), 0, 25, 28, "e.2"},
  };
  EXPECT_EQ(edits_of(answer), expected);
}

// A scripted trigger is renamed from a call inside an event: its definition
// and its calls change, the event does not.
TEST_F(RenameTest, ScriptedTriggerFromItsCall) {
  const Edits expected = {
      {uri("events/a.txt"), 3, 13, 21, "other_check"},
      {uri("common/scripted_triggers/t.txt"), 0, 0, 8, "other_check"},
  };
  EXPECT_EQ(edits_of(rename(uri("events/a.txt"), 3, 15, "other_check")), expected);
  EXPECT_EQ(edits_of(rename(uri("common/scripted_triggers/t.txt"), 0, 0, "other_check")), expected);
}

// A name that cannot stand plain where a site is plain is refused, with a
// message and no edit; no such name is an event id either.
TEST_F(RenameTest, NewNameThatCannotStandIsRefused) {
  for (const char* name : {"", "e\"2", "e{2", "e}2", "e=2", "e#2"}) {
    const HandlerResult answer = rename(uri("common/scripted_triggers/t.txt"), 0, 0, name);
    EXPECT_NE(error_of(answer).find("cannot be written"), std::string::npos) << name;
  }
  for (const char* name : {"", "e 2", "e\"2", "e{2", "e}2", "e=2", "e#2", "e\n2", "e\t2", "e.2 ", "e.\"2"}) {
    const HandlerResult answer = rename(uri("events/a.txt"), 1, 6, name);
    EXPECT_FALSE(error_of(answer).empty()) << name;
    EXPECT_TRUE(edits_of(answer).empty()) << name;
  }
  EXPECT_FALSE(edits_of(rename(uri("events/a.txt"), 1, 6, "e.2")).empty());
}

// An idea's name is also the key of its texts: a new name the localisation
// files cannot hold as a key is refused before any edit.
TEST_F(RenameTest, IdeaNameThatNoKeyCanHoldIsRefused) {
  workspace.write("common/ideas/i.txt", "ideas = {\n\tcountry = {\n\t\tmy_idea = { }\n\t}\n}\n");
  workspace.write("localisation/english/i_l_english.yml", "l_english:\n my_idea:0 \"Plain\"\n");
  fixture.add(IndexKind::Idea, "my_idea", key("common/ideas/i.txt"), on_line(2, 2, 9));
  rebuild_file_index(fixture.index());
  const std::string ideas = uri("common/ideas/i.txt");
  for (const char* name : {"a:b", "x@GER", "x^0", "x?1", "$a$", "[a]", "x:0", "x/y", "\xC3\xA4"}) {
    const HandlerResult answer = rename(ideas, 2, 4, name);
    EXPECT_EQ(error_of(answer), fmt::format("\"{}\" cannot replace \"my_idea\": the name is also a localisation key, "
                                            "which takes only letters, digits, \"_\", \".\" and \"-\"",
                                            name))
        << name;
  }
  for (const char* name : {"new_idea", "new.idea-2"}) {
    const Edits edits = edits_of(rename(ideas, 2, 4, name));
    EXPECT_EQ(edits.size(), 2u) << name;
  }
}

// A definition the game or a dependency owns is never renamed from the
// workspace: an error, never a partial edit.
TEST_F(RenameTest, DefinitionOutsideTheWorkspaceIsRefused) {
  const std::string message = "\"g.5\" is defined outside the workspace; it cannot be renamed here";
  EXPECT_EQ(error_of(prepare(uri("events/calls_game.txt"), 0, 23)), message);
  EXPECT_EQ(error_of(rename(uri("events/calls_game.txt"), 0, 23, "g.6")), message);
  EXPECT_EQ(error_of(rename("file://" + outside.key() + "/events/g.txt", 0, 23, "g.6")), message);

  // A name defined both in the workspace and outside it is refused too.
  fixture.add(IndexKind::Event, "e.1", outside.key() + "/events/c.txt", on_line(0, 0, 19));
  rebuild_file_index(fixture.index());
  EXPECT_NE(error_of(rename(uri("events/a.txt"), 1, 6)).find("outside the workspace"), std::string::npos);
}

// A file outside the workspace that calls the event, whose words the index
// holds as the scan keeps them, refuses its rename, naming the file; a
// search that is cancelled before it settles answers null instead.
TEST_F(RenameTest, AnOutsideCallRefusesTheRenameUnlessTheSearchIsCancelled) {
  fixture.index().script_words.insert(normalize_path_key(outside.key() + "/events/c.txt"),
                                      word_hashes("country_event = e.1\n"));
  const std::string message = "\"e.1\" is used outside the workspace, in events/c.txt of the dependency \"" +
                              outside.key() + "\"; it cannot be renamed here";
  EXPECT_EQ(error_of(prepare(uri("events/a.txt"), 1, 7)), message);
  EXPECT_EQ(error_of(rename(uri("events/a.txt"), 1, 7)), message);
  std::stop_source stop;
  stop.request_stop();
  EXPECT_EQ(json_of(prepare_rename(harness.backend, uri("events/a.txt"), Position{1, 7}, stop.get_token())),
            Json(nullptr));
}

TEST_F(RenameTest, WithoutAWorkspaceNothingIsEdited) {
  harness.backend.config->set_workspace_root(std::nullopt);
  EXPECT_TRUE(edits_of(rename(uri("events/a.txt"), 1, 6)).empty());
}

TEST_F(RenameTest, NothingToEdit) {
  workspace.write("common/ideas/l.txt", "ideas = {\n\tc = {\n\t\tlonely = { }\n\t}\n}\n");
  fixture.add(IndexKind::Idea, "lonely", key("common/ideas/l.txt"), on_line(2, 2, 8));
  rebuild_file_index(fixture.index());
  EXPECT_EQ(edits_of(rename(uri("common/ideas/l.txt"), 2, 4, "other")),
            (Edits{{uri("common/ideas/l.txt"), 2, 2, 8, "other"}}));
  EXPECT_EQ(json_of(rename(uri("common/ideas/l.txt"), 2, 12, "other")), Json(nullptr));
}

TEST_F(RenameTest, CancelledRenameAnswersNull) {
  std::stop_source stop;
  stop.request_stop();
  EXPECT_EQ(json_of(rename(uri("events/a.txt"), 1, 6, "e.2", stop.get_token())), Json(nullptr));
}

// Every definition site of a colour code answers, though the index records
// one per file; its definitions and its uses in localisation files change.
TEST_F(RenameTest, ColourCodesFromEveryDefinition) {
  workspace.write("interface/core.gfx", "textcolors = { R = { 255 0 0 } }\nb = { textcolors = { R = { 1 2 3 } } }\n");
  workspace.write("localisation/a_l_english.yml", "l_english:\n k:0 \"\xC2\xA7Rx\xC2\xA7!\"\n");
  workspace.write("localisation/b_l_english.YML", "l_english:\n k:0 \"\xC2\xA7Rx\"\n");
  workspace.write("common/x.txt", "k = \"\xC2\xA7Rx\"\n");
  fixture.add(IndexKind::TextColour, "R", key("interface/core.gfx"), on_line(1, 21, 36));
  rebuild_file_index(fixture.index());
  open(uri("localisation/new_l_english.yml"), "\xEF\xBB\xBF\xC2\xA7R");

  EXPECT_EQ(json_of(prepare(uri("interface/core.gfx"), 0, 15)), prepared(0, 15, 16, "R"));
  EXPECT_EQ(json_of(prepare(uri("interface/core.gfx"), 1, 21)), prepared(1, 21, 22, "R"));
  const Edits expected = {
      {uri("interface/core.gfx"), 0, 15, 16, "G"},
      {uri("interface/core.gfx"), 1, 21, 22, "G"},
      {uri("localisation/a_l_english.yml"), 1, 6, 8, "\xC2\xA7G"},
      {uri("localisation/b_l_english.YML"), 1, 6, 8, "\xC2\xA7G"},
      {uri("localisation/new_l_english.yml"), 0, 1, 3, "\xC2\xA7G"},
  };
  EXPECT_EQ(edits_of(rename(uri("interface/core.gfx"), 0, 15, "G")), expected);
  EXPECT_EQ(edits_of(rename(uri("interface/core.gfx"), 1, 21, "G")), expected);
  for (const char* code : {"GG", "", "="})
    EXPECT_NE(error_of(rename(uri("interface/core.gfx"), 0, 15, code)).find("colour code"), std::string::npos) << code;
}

// Links: one edit list per real file, only for real files under the
// workspace's real root.
TEST_F(RenameTest, LinkedFilesAreEditedOnceAndOnlyInsideTheRealRoot) {
  fs::create_symlink(workspace.path("events/a.txt"), workspace.path("events/alias.txt"));
  fs::create_symlink(outside.root(), workspace.path("outlink"));
  const Edits on_disk = {
      {uri("events/a.txt"), 1, 6, 9, "e.2"},
      {uri("events/b.txt"), 0, 34, 37, "e.2"},
      {uri("common/scripted_effects/x.txt"), 0, 25, 28, "e.2"},
  };
  EXPECT_EQ(edits_of(rename(uri("events/a.txt"), 1, 6)), on_disk);

  // Open under the link's name: that name and its editor text stand for the file.
  open(uri("events/alias.txt"), std::string("\n") + kEvents);
  const Edits through_alias = {
      {uri("events/alias.txt"), 2, 6, 9, "e.2"},
      {uri("events/b.txt"), 0, 34, 37, "e.2"},
      {uri("common/scripted_effects/x.txt"), 0, 25, 28, "e.2"},
  };
  EXPECT_EQ(edits_of(rename(uri("events/b.txt"), 0, 35)), through_alias);
}

}  // namespace
}  // namespace qmk::test
