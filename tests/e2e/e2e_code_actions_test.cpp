/*
 * Checks the quick fixes the language server offers for diagnostics in an open document. Each test
 * starts the server on a temporary mod folder, waits for the scan, opens a document, and sends
 * diagnostics back in a code action request, either those the server published or one built by
 * hand. The returned edits are compared with the text the test opened. Files the scan should know
 * must be on disk before the server starts.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/lsp_client.h"

namespace qmk::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Gives each test its own folder and the requests they share. The root is kept as made, and uri_of
// resolves its links on each call, which requires the folder to exist.
class E2eCodeActions : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = fs::temp_directory_path() / ("qmk_code_actions_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(root);
    fs::create_directories(root / "common/ideas");
  }
  void TearDown() override { fs::remove_all(root); }

  std::string uri_of(const std::string& relative) {
    return "file://" + fs::canonical(root).generic_string() + "/" + relative;
  }

  // The diagnostics first published for `uri`.
  static json published(LspProcess& server, const std::string& uri) {
    // Returns at the first publish for the document and drops the messages before it. If the
    // stream ends first, the result is a string, which fails the callers' array checks with a
    // readable text.
    for (;;) {
      const auto message = server.next_message();
      if (!message) return json("no diagnostics published");
      if (message->value("method", "") == "textDocument/publishDiagnostics" && (*message)["params"]["uri"] == uri)
        return (*message)["params"]["diagnostics"];
    }
  }

  json code_action(LspProcess& server, const std::string& uri, const json& diagnostics) {
    const auto answer = server.response(server.request(
        "textDocument/codeAction",
        {{"textDocument", {{"uri", uri}}},
         {"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}},
         {"context", {{"diagnostics", diagnostics}}}}));
    return answer ? *answer : json("no answer");
  }

  fs::path root;
};

TEST_F(E2eCodeActions, TrailingWhitespaceOffersTheFixTheFileFixAndFixAll) {
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, "file://" + fs::canonical(root).generic_string())) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string uri = uri_of("common/ideas/x.txt");
  // The two blanks after the first brace are the only trailing whitespace, so the fix for the
  // whole file also comes to one edit.
  const std::string text = "ideas = {  \n\tcountry = {\n\t}\n}\n";
  server.notify("textDocument/didOpen",
                {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
  const json diagnostics = published(server, uri);
  ASSERT_TRUE(diagnostics.is_array()) << diagnostics.dump();
  // Stays null when no such diagnostic was published, which the object check below reports.
  json trailing;
  for (const auto& d : diagnostics)
    if (d.value("code", "") == "styling_trailing") trailing = d;
  ASSERT_TRUE(trailing.is_object()) << diagnostics.dump();

  const json answer = code_action(server, uri, json::array({trailing}));
  const json& actions = answer["result"];
  ASSERT_TRUE(actions.is_array()) << answer.dump();
  ASSERT_EQ(actions.size(), 3u) << actions.dump();

  EXPECT_EQ(actions[0]["title"], "Remove trailing whitespace");
  EXPECT_EQ(actions[0]["kind"], "quickfix");
  EXPECT_EQ(actions[0]["isPreferred"], true);
  // The single fix names the diagnostic it resolves; the one for the whole file, checked next,
  // names none.
  EXPECT_EQ(actions[0]["diagnostics"], json::array({trailing}));
  const json single = actions[0]["edit"]["changes"][uri];
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0]["range"], trailing["range"]);
  EXPECT_EQ(single[0]["newText"], "");

  EXPECT_EQ(actions[1]["title"], "Remove all trailing whitespaces in this file");
  EXPECT_EQ(actions[1]["isPreferred"], false);
  EXPECT_FALSE(actions[1].contains("diagnostics"));
  EXPECT_EQ(actions[1]["edit"]["changes"][uri].size(), 1u);

  EXPECT_EQ(actions[2]["title"], "Fix all styling issues in this file");
  EXPECT_EQ(actions[2]["isPreferred"], true);
  // Counts documents, not edits: the fix stays within this file.
  EXPECT_EQ(actions[2]["edit"]["changes"].size(), 1u);
  EXPECT_FALSE(actions[2]["edit"]["changes"][uri].empty());

  // No diagnostics, or a document that is not open: null, or only the fixes that need no text.
  EXPECT_TRUE(code_action(server, uri, json::array())["result"].is_null());
  // The remaining action is the single fix, whose edit the diagnostic's own range already gives;
  // finding further places would take the text of the document.
  const json closed = code_action(server, uri_of("common/ideas/closed.txt"), json::array({trailing}));
  ASSERT_TRUE(closed["result"].is_array()) << closed.dump();
  EXPECT_EQ(closed["result"].size(), 1u);
  // Anything the client sends is answered, never an error.
  const auto odd = server.response(server.request("textDocument/codeAction", {{"context", 5}}));
  ASSERT_TRUE(odd);
  EXPECT_TRUE((*odd)["result"].is_null()) << odd->dump();
}

// The casing fix keeps the spelling of names the mod defines.
TEST_F(E2eCodeActions, CasingKeepsNamesTheModDefines) {
  // Written before the server starts, so that the scan finds the scripted effect `Name`.
  fs::create_directories(root / "common/scripted_effects");
  {
    std::FILE* f = std::fopen((root / "common/scripted_effects/x.txt").c_str(), "wb");
    std::fputs("Name = { add_political_power = 1 }\n", f);
    std::fclose(f);
  }
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, "file://" + fs::canonical(root).generic_string())) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string uri = uri_of("common/ideas/x.txt");
  // Two capitalised words: `Country`, which the fix should change, and `Name`, a call of the mod's
  // effect, which it should leave.
  const std::string text = "ideas = {\n\tCountry = {\n\t\tmy_idea = { on_add = { Name = yes } }\n\t}\n}\n";
  server.notify("textDocument/didOpen",
                {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
  // Built by hand: the range covers the seven letters of `Country`, characters 1 to 8, and `data`
  // carries the wanted spelling.
  const json casing = {{"range", {{"start", {{"line", 1}, {"character", 1}}}, {"end", {{"line", 1}, {"character", 8}}}}},
                       {"message", "m"},
                       {"code", "casing"},
                       {"data", "country"}};
  const json answer = code_action(server, uri, json::array({casing}));
  ASSERT_TRUE(answer.is_object()) << server.stderr_text();
  json fix;
  for (const auto& a : answer["result"])
    if (a["title"] == "Fix all casing convention issues in this file") fix = a;
  ASSERT_TRUE(fix.is_object()) << answer.dump();
  const json edits = fix["edit"]["changes"][uri];
  // A second edit here would mean that `Name` was changed too.
  ASSERT_EQ(edits.size(), 1u) << edits.dump();
  EXPECT_EQ(edits[0]["range"]["start"], json({{"line", 1}, {"character", 1}}));
  // Just the first letter is replaced, not the whole word.
  EXPECT_EQ(edits[0]["newText"], "c");
}

// A localisation file is known by its extension in any letter case, for its
// findings, hover, formatting and fixes alike; a .yml file outside the
// localisation folder is none the game reads and gets no finding.
TEST_F(E2eCodeActions, LocalisationInAnyLetterCaseAndYmlElsewhere) {
  // One key per file: a_key, b_key.
  const auto text_of = [](const char* name) {
    // The key takes the first letter of the file name, so the two files do not define the same key
    // twice.
    return "l_english:\n " + std::string(1, name[0]) + "_key:0 \"Hello world\"\n";
  };
  for (const char* name : {"a_l_english.yml", "b_l_english.YML"})
    write_file(root / "localisation/english" / name, text_of(name));
  write_file(root / ".github/workflows/ci.yml", "name: CI\non: push\n");
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, "file://" + fs::canonical(root).generic_string())) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));

  for (const char* name : {"a_l_english.yml", "b_l_english.YML"}) {
    SCOPED_TRACE(name);
    const std::string uri = uri_of(std::string("localisation/english/") + name);
    server.notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", uri}, {"languageId", "yaml"}, {"version", 1}, {"text", text_of(name)}}}});
    const json diagnostics = published(server, uri);
    ASSERT_TRUE(diagnostics.is_array()) << diagnostics.dump();
    std::vector<std::string> codes;
    for (const json& d : diagnostics) codes.push_back(d.value("code", ""));
    // Both spellings of the extension must give the same codes in the same order.
    EXPECT_EQ(codes, (std::vector<std::string>{"QMK6005", "unnecessary_version", "styling_indent"})) << diagnostics.dump();

    const json hover = ask(server, "textDocument/hover", position_params(uri, 1, 14));
    // Searches the whole dumped result, so the test does not fix the structure of the hover.
    EXPECT_NE(hover["result"].dump().find("Localization Preview"), std::string::npos) << hover.dump();
    const json formatted = ask(server, "textDocument/formatting",
                               {{"textDocument", {{"uri", uri}}}, {"options", {{"tabSize", 4}, {"insertSpaces", true}}}});
    EXPECT_TRUE(formatted["result"].is_array()) << formatted.dump();

    json fix_all;
    const json actions = code_action(server, uri, diagnostics);
    for (const json& a : actions["result"])
      if (a["title"] == "Fix all styling issues in this file") fix_all = a;
    ASSERT_TRUE(fix_all.is_object()) << actions.dump();
    const json edits = fix_all["edit"]["changes"][uri];
    json indent;
    for (const json& e : edits)
      if (e["range"]["start"] == json({{"line", 1}, {"character", 0}})) indent = e;
    EXPECT_EQ(indent["newText"], "\t") << edits.dump();
  }

  const std::string ci = uri_of(".github/workflows/ci.yml");
  server.notify("textDocument/didOpen",
                {{"textDocument", {{"uri", ci}, {"languageId", "yaml"}, {"version", 1}, {"text", "name: CI\non: push\n"}}}});
  // An empty list must really be published: if nothing came, published() would return a string and
  // the comparison would fail.
  EXPECT_EQ(published(server, ci), json::array());
}

}  // namespace
}  // namespace qmk::test
