#include <gtest/gtest.h>

#include <set>
#include <stop_token>
#include <string>
#include <tuple>

#include "index/reverse_file_maps.h"
#include "lsp/lsp_documents_harness.h"
#include "lsp/rename_handler.h"
#include "support/index_fixture.h"
#include "support/temp_tree.h"

namespace qmk::test {
namespace {

// A workspace on disk, a folder outside it, and an index that knows the
// definitions of both.
class RenameTest : public ::testing::Test {
 protected:
  RenameTest() {
    harness.backend.symbol_index = fixture.shared();
    harness.backend.config->set_workspace_root(workspace.key());
    // Unopened files are read under the scan roots only.
    harness.backend.scan_roots.store(
        std::make_shared<const std::vector<std::string>>(std::vector<std::string>{outside.key(), workspace.key()}));
    workspace.write("events/a.txt", kEvents);
    workspace.write("events/b.txt", "option = { country_event = { id = e.1 days = 2 } }\n");
    workspace.write("common/scripted_effects/x.txt", "fire = { country_event = e.1 }\n");
    workspace.write("common/national_focus/f.txt", "focus = { id = my_focus }\n");
    outside.write("events/c.txt", "country_event = e.1\n");
    fixture.add(IndexKind::Event, "e.1", key("events/a.txt"), LineColRange{0, 0, 2, 1});
    fixture.add(IndexKind::NationalFocus, "my_focus", key("common/national_focus/f.txt"), on_line(0, 10, 23));
    fixture.add(IndexKind::Event, "e.1", outside.key() + "/events/c.txt", on_line(0, 0, 19));
    rebuild_file_index(fixture.index());
  }

  std::string key(const std::string& relative) const { return workspace.key() + "/" + relative; }
  std::string uri(const std::string& relative) const { return "file://" + key(relative); }
  void open(const std::string& uri, std::string text) { harness.backend.documents->insert(uri, std::move(text)); }

  Json prepare(const std::string& uri, std::uint32_t line, std::uint32_t character) {
    return prepare_rename(harness.backend, uri, Position{line, character});
  }
  Json rename(const std::string& uri, std::uint32_t line, std::uint32_t character, std::string_view name = "e.2",
              std::stop_token stop = {}) {
    return rename_symbol(harness.backend, uri, Position{line, character}, name, stop);
  }

  static constexpr const char* kEvents = "country_event = {\n\tid = e.1\n}\n";
  IndexFixture fixture;
  BackendHarness harness;
  TempTree workspace;
  TempTree outside;
};

using Edits = std::set<std::tuple<std::string, int, int, int, std::string>>;

// (uri, line, start, end, new text) of every edit.
Edits edits_of(const Json& answer) {
  Edits out;
  for (const auto& [uri, list] : answer.at("changes").items())
    for (const Json& e : list)
      out.emplace(uri, e["range"]["start"]["line"], e["range"]["start"]["character"], e["range"]["end"]["character"],
                  e["newText"]);
  return out;
}

TEST_F(RenameTest, PrepareAnswersTheRecordedRange) {
  const Json range = Json::parse(R"({"start":{"line":0,"character":0},"end":{"line":2,"character":1}})");
  EXPECT_EQ(prepare(uri("events/a.txt"), 1, 7), range) << "read from disk";
  open(uri("events/a.txt"), kEvents);
  EXPECT_EQ(prepare(uri("events/a.txt"), 0, 3), range) << "anywhere inside the statement";
  // A kind that is not renamed still answers its range.
  EXPECT_EQ(prepare(uri("common/national_focus/f.txt"), 0, 12),
            Json::parse(R"({"start":{"line":0,"character":10},"end":{"line":0,"character":23}})"));
}

TEST_F(RenameTest, PrepareCountsUtf16AndTheByteOrderMark) {
  fixture.add(IndexKind::Idea, "wide", key("common/ideas/w.txt"), on_line(0, 13, 17));
  fixture.add(IndexKind::Idea, "marked", key("common/ideas/m.txt"), on_line(0, 0, 6));
  rebuild_file_index(fixture.index());
  // The name starts at byte 13, UTF-16 column 10.
  open(uri("common/ideas/w.txt"), "\"\xF0\x9F\x98\x80\xC3\xA9\" = { wide = { } }");
  EXPECT_EQ(prepare(uri("common/ideas/w.txt"), 0, 11),
            Json::parse(R"({"start":{"line":0,"character":10},"end":{"line":0,"character":14}})"));
  // The mark is one character for the editor, none for the index.
  open(uri("common/ideas/m.txt"), "\xEF\xBB\xBFmarked = { }");
  EXPECT_EQ(prepare(uri("common/ideas/m.txt"), 0, 1),
            Json::parse(R"({"start":{"line":0,"character":1},"end":{"line":0,"character":7}})"));
  EXPECT_EQ(prepare(uri("common/ideas/m.txt"), 0, 9), Json(nullptr));
}

TEST_F(RenameTest, NullAnswers) {
  struct Case {
    const char* what;
    std::string uri;
    std::uint32_t line, character;
    bool prepare_null;
  };
  const Case cases[] = {
      {"not a URI", "no uri", 0, 0, true},
      {"not a file URI", "untitled:Untitled-1", 0, 0, true},
      {"not open and not on disk", uri("events/missing.txt"), 0, 0, true},
      {"no definition there", uri("events/b.txt"), 0, 3, true},
      {"line past the text", uri("events/a.txt"), 9, 0, true},
      {"kind not renamed", uri("common/national_focus/f.txt"), 0, 12, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prepare(c.uri, c.line, c.character).is_null(), c.prepare_null) << c.what;
    EXPECT_EQ(rename(c.uri, c.line, c.character), Json(nullptr)) << c.what;
  }
}

TEST_F(RenameTest, OneListPerWorkspaceFileOpenFilesFromTheirText) {
  // Unsaved: the open text has a second call the disk lacks.
  const std::string a = uri("events/a.txt");
  open(a, std::string(kEvents) + "x = { state_event = e.1 }\n");
  // The same file under a second spelling of its URI is one file.
  open("file://" + workspace.key() + "/events/./a.txt", std::string(kEvents) + "x = { state_event = e.1 }\n");
  // A file outside the workspace root is never edited, open or not.
  open("file://" + outside.key() + "/events/c.txt", "country_event = e.1\n");

  const Json answer = rename(a, 1, 6);
  ASSERT_TRUE(answer.is_object()) << answer.dump();
  EXPECT_EQ(answer.size(), 1u) << "only changes";
  const Edits expected = {
      {a, 1, 6, 9, "\"e.2\""},
      {a, 3, 20, 23, "\"e.2\""},
      {uri("events/b.txt"), 0, 34, 37, "\"e.2\""},
      {uri("common/scripted_effects/x.txt"), 0, 25, 28, "\"e.2\""},
  };
  EXPECT_EQ(edits_of(answer), expected) << answer.dump();
}

TEST_F(RenameTest, NothingToEditOrNowhereToEdit) {
  workspace.write("common/ideas/l.txt", "lonely = { }\n");
  fixture.add(IndexKind::Idea, "lonely", key("common/ideas/l.txt"), on_line(0, 0, 6));
  // Recorded there, but spelled nowhere: the walk finds nothing.
  fixture.add(IndexKind::Idea, "ghost", key("common/ideas/l.txt"), on_line(0, 9, 12));
  rebuild_file_index(fixture.index());
  EXPECT_EQ(edits_of(rename(uri("common/ideas/l.txt"), 0, 2, "other")),
            (Edits{{uri("common/ideas/l.txt"), 0, 0, 6, "other"}}));
  EXPECT_EQ(rename(uri("common/ideas/l.txt"), 0, 10, "other"), Json(nullptr));

  // From a definition outside the workspace only the workspace's files change.
  const Json from_outside = rename("file://" + outside.key() + "/events/c.txt", 0, 2);
  ASSERT_TRUE(from_outside.is_object()) << from_outside.dump();
  for (const auto& [uri, list] : from_outside["changes"].items())
    EXPECT_TRUE(uri.starts_with("file://" + workspace.key() + "/")) << uri;

  // Without a workspace root nothing is edited.
  harness.backend.config->set_workspace_root(std::nullopt);
  EXPECT_EQ(rename(uri("events/a.txt"), 1, 6), Json(nullptr));
}

TEST_F(RenameTest, CancelledRenameAnswersNull) {
  std::stop_source stop;
  stop.request_stop();
  EXPECT_EQ(rename(uri("events/a.txt"), 1, 6, "e.2", stop.get_token()), Json(nullptr));
}

TEST_F(RenameTest, ColourCodesInLocalisationFilesOnly) {
  workspace.write("interface/core.gfx", "textcolors = { R = { 255 0 0 } }\n");
  workspace.write("localisation/a_l_english.yml", "l_english:\n k:0 \"\xC2\xA7Rx\xC2\xA7!\"\n");
  workspace.write("localisation/b_l_english.YML", "l_english:\n k:0 \"\xC2\xA7Rx\"\n");
  workspace.write("common/x.txt", "k = \"\xC2\xA7Rx\"\n");
  fixture.add(IndexKind::TextColour, "R", key("interface/core.gfx"), on_line(0, 15, 30));
  rebuild_file_index(fixture.index());
  open(uri("localisation/new_l_english.yml"), "\xEF\xBB\xBF\xC2\xA7R");

  const Json answer = rename(uri("interface/core.gfx"), 0, 16, "G");
  ASSERT_TRUE(answer.is_object()) << answer.dump();
  const Edits expected = {
      {uri("localisation/a_l_english.yml"), 1, 6, 8, "\xC2\xA7G"},
      {uri("localisation/new_l_english.yml"), 0, 1, 3, "\xC2\xA7G"},
  };
  EXPECT_EQ(edits_of(answer), expected) << answer.dump();
  EXPECT_EQ(rename(uri("interface/core.gfx"), 0, 16, "GG"), Json(nullptr));
}

}  // namespace
}  // namespace qmk::test
