#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/lsp_client.h"

namespace qmk::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kContentModified = -32801;

// A mod workspace with two scripted-trigger files and two events that call
// them; removed after the test.
class E2eRenameOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = fs::temp_directory_path() / ("qmk_rename_order_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(root);
    write_file(root / "common/scripted_triggers/t.txt",
               "so_trigger = { always = yes }\nwt_first = { always = yes }\nwt_second = { always = yes }\n");
    // Enough names that a workspace-symbol query keeps a worker busy a while.
    std::ostringstream filler;
    for (int i = 0; i < 2000; ++i) filler << "filler_trigger_" << i << " = { always = yes }\n";
    write_file(root / "common/scripted_triggers/filler.txt", filler.str());
  }
  void TearDown() override { fs::remove_all(root); }

  void start(LspProcess& server, const json& capabilities) {
    ASSERT_TRUE(server.initialize(nullptr, file_uri(root), capabilities)) << server.stderr_text();
    ASSERT_TRUE(initialized_and_scanned(server));
  }

  static void open(LspProcess& server, const std::string& uri, int version, const std::string& text) {
    server.notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", version}, {"text", text}}}});
  }
  static void change(LspProcess& server, const std::string& uri, int version, const std::string& text) {
    server.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", version}}},
                                             {"contentChanges", json::array({{{"text", text}}})}});
  }

  std::string disk_text(const std::string& uri) {
    const std::string path = uri.substr(std::string("file://").size());
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path root;
};

// The text a protocol range covers (ASCII texts: UTF-16 columns are bytes).
std::string covered(const std::string& text, const json& range) {
  auto offset = [&](const json& at) {
    std::size_t pos = 0;
    for (int line = 0; line < at["line"].get<int>(); ++line) pos = text.find('\n', pos) + 1;
    return pos + at["character"].get<std::size_t>();
  };
  const std::size_t begin = offset(range["start"]);
  return text.substr(begin, offset(range["end"]) - begin);
}

// A rename's answer as (URI, version or null, edits) per file, from either form.
struct FileEdits {
  json version;
  json edits;
};
std::map<std::string, FileEdits> edits_of(const json& result) {
  std::map<std::string, FileEdits> out;
  if (result.contains("documentChanges")) {
    for (const json& change : result["documentChanges"])
      out[change["textDocument"]["uri"]] = {change["textDocument"]["version"], change["edits"]};
  } else {
    for (const auto& [uri, edits] : result["changes"].items()) out[uri] = {json("absent"), edits};
  }
  return out;
}

const json kVersioned = {{"workspace", {{"workspaceEdit", {{"documentChanges", true}}}}}};

// An edit of another document sent just before a rename is applied first,
// while the request workers are busy: the rename's edits of that document
// cover the name in its new text, never the line above it.
TEST_F(E2eRenameOrder, AnEditOfAnotherDocumentSentBeforeARenameIsInItsEdits) {
  for (const json& capabilities : {json::object(), kVersioned}) {
    SCOPED_TRACE(capabilities.dump());
    LspProcess server({}, root);
    start(server, capabilities);
    const std::string a = file_uri(root / "events/a.txt");
    const std::string b = file_uri(root / "events/b.txt");
    const std::string a_text = "add_namespace = sa\ncountry_event = { id = sa.1 trigger = { so_trigger = yes } }\n";
    std::string b_text = "add_namespace = sb\ncountry_event = { id = sb.1 trigger = { so_trigger = yes } }\n";
    open(server, a, 1, a_text);
    open(server, b, 1, b_text);
    for (int attempt = 0; attempt < 8; ++attempt) {
      SCOPED_TRACE(attempt);
      for (int i = 0; i < 8; ++i) server.request("workspace/symbol", {{"query", ""}});
      b_text = "# note " + std::to_string(attempt) + "\n" + b_text;
      change(server, b, attempt + 2, b_text);
      json params = position_params(a, 1, 45);
      params["newName"] = "so_renamed" + std::to_string(attempt);
      const json answer = ask(server, "textDocument/rename", params);
      ASSERT_TRUE(answer["result"].is_object()) << answer.dump();
      const auto files = edits_of(answer["result"]);
      ASSERT_TRUE(files.count(a) && files.count(b)) << answer.dump();
      for (const json& edit : files.at(b).edits) EXPECT_EQ(covered(b_text, edit["range"]), "so_trigger") << answer.dump();
      for (const json& edit : files.at(a).edits) EXPECT_EQ(covered(a_text, edit["range"]), "so_trigger") << answer.dump();
      if (capabilities.empty()) continue;
      EXPECT_EQ(files.at(b).version, attempt + 2);
      EXPECT_EQ(files.at(a).version, 1);
      const std::string defining = file_uri(root / "common/scripted_triggers/t.txt");
      ASSERT_TRUE(files.count(defining)) << answer.dump();
      EXPECT_TRUE(files.at(defining).version.is_null()) << "a file that is not open";
    }
  }
}

// An edit of its own document sent just after a rename is not applied
// first, whatever number of renames wait ahead: the answer renames the name
// in the text before the edit (with that text's version), or is
// ContentModified; it never renames the name the edit wrote.
TEST_F(E2eRenameOrder, AnEditOfItsDocumentSentAfterARenameIsNot) {
  const std::string before = "add_namespace = wt\ncountry_event = {\n\tid = wt.1\n\ttrigger = { wt_first = yes }\n}\n";
  const std::string after = "add_namespace = wt\ncountry_event = {\n\tid = wt.1\n\ttrigger = { wt_second = yes }\n}\n";
  for (const json& capabilities : {json::object(), kVersioned}) {
    SCOPED_TRACE(capabilities.dump());
    LspProcess server({}, root);
    start(server, capabilities);
    const std::string uri = file_uri(root / "events/w.txt");
    int version = 1;
    open(server, uri, version, before);
    json params = position_params(uri, 3, 14);
    params["newName"] = "wt_renamed";
    for (int queued : {0, 1, 2, 6}) {
      for (int attempt = 0; attempt < 10; ++attempt) {
        SCOPED_TRACE(testing::Message() << queued << " queued, attempt " << attempt);
        for (int i = 0; i < queued; ++i) server.request("textDocument/rename", params);
        const int id = server.request("textDocument/rename", params);
        const int sent_version = version;
        change(server, uri, ++version, after);
        const auto answer = server.response(id);
        ASSERT_TRUE(answer);
        if (answer->contains("error")) {
          EXPECT_EQ((*answer)["error"]["code"], kContentModified) << answer->dump();
        } else {
          ASSERT_TRUE((*answer)["result"].is_object()) << answer->dump();
          const auto files = edits_of((*answer)["result"]);
          for (const auto& [file, edits] : files) {
            const std::string text = file == uri ? before : disk_text(file);
            for (const json& edit : edits.edits) EXPECT_EQ(covered(text, edit["range"]), "wt_first") << answer->dump();
            if (file == uri && !capabilities.empty()) {
              EXPECT_EQ(edits.version, sent_version);
            }
          }
        }
        change(server, uri, ++version, before);
      }
    }
  }
}

// Where the client takes versioned documentChanges, a rename with no edit
// after it answers them: an open document's edits carry its version, a file
// that is not open carries null; otherwise "changes".
TEST_F(E2eRenameOrder, VersionedDocumentChangesCarryTheVersionTheEditsWereComputedOn) {
  for (const json& capabilities : {json::object(), kVersioned}) {
    SCOPED_TRACE(capabilities.dump());
    LspProcess server({}, root);
    start(server, capabilities);
    const std::string uri = file_uri(root / "events/w.txt");
    open(server, uri, 7, "add_namespace = wt\ncountry_event = { id = wt.1 trigger = { wt_first = yes } }\n");
    json params = position_params(uri, 1, 42);
    params["newName"] = "wt_renamed";
    const json answer = ask(server, "textDocument/rename", params);
    ASSERT_TRUE(answer["result"].is_object()) << answer.dump();
    const json& result = answer["result"];
    const std::string defining = file_uri(root / "common/scripted_triggers/t.txt");
    if (capabilities.empty()) {
      EXPECT_TRUE(result.contains("changes") && !result.contains("documentChanges")) << result.dump();
      continue;
    }
    ASSERT_FALSE(result.contains("changes")) << result.dump();
    const auto files = edits_of(result);
    ASSERT_EQ(files.size(), 2u) << result.dump();
    EXPECT_EQ(files.at(uri).version, 7);
    EXPECT_TRUE(files.at(defining).version.is_null());
    EXPECT_EQ(files.at(uri).edits.size(), 1u);
  }
}

// A rename sent at once after a notification reads the index as that
// notification leaves it, whatever pause its checks wait for: its target,
// its refusals and the tag decision. Each row sends its notification and
// the request with no pause between them, ten times over.
TEST_F(E2eRenameOrder, ARenameReadsTheIndexAsTheMessagesBeforeItLeaveIt) {
  LspProcess server({}, root);
  write_file(root / "common/scripted_effects/a.txt", "a_effect = { set_variable = { my_v = 1 } }\n");
  write_file(root / "common/scripted_effects/d.txt", "d_effect = { set_variable = { on_disk_v = 1 } }\n");
  start(server, json::object());
  const std::string a = file_uri(root / "common/scripted_effects/a.txt");
  const std::string b = file_uri(root / "common/scripted_effects/b.txt");
  const std::string d = file_uri(root / "common/scripted_effects/d.txt");
  const std::string tags = file_uri(root / "common/country_tags/00_countries.txt");
  open(server, a, 1, "a_effect = { set_variable = { my_v = 1 } }\n");
  open(server, b, 1, "b_effect = { set_variable = { other = 1 } }\n");
  open(server, tags, 1, "ZZA = \"countries/A.txt\"\n");
  const auto defined = [](const std::string& name, const std::string& file) {
    return "\"" + name + "\" is already defined in common/" + file + " of the workspace";
  };
  auto rename_my_v = [&](const std::string& name) {
    json params = position_params(a, 0, 32);
    params["newName"] = name;
    return ask(server, "textDocument/rename", params);
  };
  int b_version = 1;
  int tags_version = 1;
  int a_version = 1;
  for (int attempt = 0; attempt < 10; ++attempt) {
    SCOPED_TRACE(attempt);
    const std::string n = std::to_string(attempt);

    // A change another document typed is a name set.
    change(server, b, ++b_version, "b_effect = { set_variable = { typed_" + n + " = 1 } }\n");
    json answer = rename_my_v("typed_" + n);
    EXPECT_EQ(answer["error"]["message"], defined("typed_" + n, "scripted_effects/b.txt")) << "didChange: " << answer.dump();

    // The target a change just typed.
    const std::string a_text = "a_effect = { set_variable = { my_v = 1 } set_variable = { fresh_" + n + " = 2 } }\n";
    change(server, a, ++a_version, a_text);
    json prepared = ask(server, "textDocument/prepareRename", position_params(a, 0, 60));
    EXPECT_EQ(prepared["result"]["placeholder"], "fresh_" + n) << "prepareRename after didChange: " << prepared.dump();

    // A document opened with a name.
    const std::string opened = file_uri(root / ("common/scripted_effects/o" + n + ".txt"));
    open(server, opened, 1, "o_effect = { set_variable = { opened_" + n + " = 1 } }\n");
    answer = rename_my_v("opened_" + n);
    EXPECT_EQ(answer["error"]["message"], defined("opened_" + n, "scripted_effects/o" + n + ".txt"))
        << "didOpen: " << answer.dump();

    // A close puts the disk's text back: the editor's name is gone.
    open(server, d, 1, "d_effect = { set_variable = { closed_" + n + " = 1 } }\n");
    server.notify("textDocument/didClose", {{"textDocument", {{"uri", d}}}});
    answer = rename_my_v("closed_" + n);
    EXPECT_TRUE(answer["result"].is_object()) << "didClose: " << answer.dump();
    answer = rename_my_v("on_disk_v");
    EXPECT_EQ(answer["error"]["message"], defined("on_disk_v", "scripted_effects/d.txt")) << "didClose: " << answer.dump();

    // A save of a file that is not open reads the disk.
    const fs::path saved = root / ("common/scripted_effects/s" + n + ".txt");
    const std::string saved_text = "s_effect = { set_variable = { saved_" + n + " = 1 } }\n";
    write_file(saved, saved_text);
    server.notify("textDocument/didSave", {{"textDocument", {{"uri", file_uri(saved)}}}, {"text", saved_text}});
    answer = rename_my_v("saved_" + n);
    EXPECT_EQ(answer["error"]["message"], defined("saved_" + n, "scripted_effects/s" + n + ".txt"))
        << "didSave: " << answer.dump();

    // A file made on disk, told by a watched-file event.
    const fs::path watched = root / ("common/scripted_effects/w" + n + ".txt");
    write_file(watched, "w_effect = { set_variable = { watched_" + n + " = 1 } }\n");
    server.notify("workspace/didChangeWatchedFiles", {{"changes", json::array({{{"uri", file_uri(watched)}, {"type", 1}}})}});
    answer = rename_my_v("watched_" + n);
    EXPECT_EQ(answer["error"]["message"], defined("watched_" + n, "scripted_effects/w" + n + ".txt"))
        << "watched file: " << answer.dump();

    // A tag the open tags file just got is a scope.
    const std::string tag = "QQ" + n;
    change(server, tags, ++tags_version, "ZZA = \"countries/A.txt\"\n" + tag + " = \"countries/Q.txt\"\n");
    answer = rename_my_v(tag);
    EXPECT_EQ(answer["error"]["message"],
              "\"" + tag + "\" cannot replace the variable \"my_v\": the game reads \"" + tag + "\" as a scope")
        << "tag: " << answer.dump();
  }
}

}  // namespace
}  // namespace qmk::test
