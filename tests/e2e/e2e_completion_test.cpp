/*
 * Drives a server process over the protocol to check which completions it offers inside a
 * localisation bracket, a colour block and a state scope. The fixture makes a fresh mod folder,
 * and the texts reach the server only through didOpen, so the folders stay empty of files. The
 * test initialises, waits for the start-up scan, opens a document, and only then asks for
 * completion at a position in it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/lsp_client.h"

namespace qmk::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class E2eCompletion : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and test name keep runs side by side apart; a folder left under the same name
    // is removed first.
    root = fs::temp_directory_path() / ("qmk_completion_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(root);
    fs::create_directories(root / "common/decisions");
    fs::create_directories(root / "localisation/english");
  }
  void TearDown() override { fs::remove_all(root); }

  std::string uri_of(const std::string& relative) {
    // canonical() throws when root does not exist, so this works only after SetUp has created the
    // folders.
    return "file://" + fs::canonical(root).generic_string() + "/" + relative;
  }

  static json completion(LspProcess& server, const std::string& uri, int line, int character) {
    const auto answer = server.response(server.request(
        "textDocument/completion",
        {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}}));
    // The whole message is returned, so callers index "result". A string has no members, so a
    // missing answer makes that indexing throw instead of passing for a null result.
    return answer ? *answer : json("no answer");
  }

  static void open(LspProcess& server, const std::string& uri, const std::string& text) {
    server.notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
  }

  fs::path root;
};

TEST_F(E2eCompletion, LocalisationBracketAndScriptLists) {
  LspProcess server({}, root);
  const auto init = server.initialize(nullptr, "file://" + fs::canonical(root).generic_string());
  ASSERT_TRUE(init) << server.stderr_text();
  EXPECT_EQ((*init)["result"]["capabilities"]["completionProvider"]["triggerCharacters"],
            json::array({"=", "{", "[", "."}));
  ASSERT_TRUE(initialized_and_scanned(server));

  const std::string loc = uri_of("localisation/english/a_l_english.yml");
  open(server, loc, "l_english:\n key:0 \"Hello [Root.Get\"\n");
  const json bracket = completion(server, loc, 1, 16);
  ASSERT_TRUE(bracket["result"].is_array()) << bracket.dump();
  // Index 14 is read below, so at least 15 entries must exist.
  ASSERT_GT(bracket["result"].size(), 14u);
  EXPECT_EQ(bracket["result"][0], json({{"label", "ROOT"}, {"kind", 7}, {"detail", "Paradox Scope"}}));
  EXPECT_EQ(bracket["result"][14]["detail"], "Localization Command");
  // No list is due outside a bracket, nor for a document that was never opened.
  EXPECT_TRUE(completion(server, loc, 0, 3)["result"].is_null());
  EXPECT_TRUE(completion(server, uri_of("localisation/english/closed_l_english.yml"), 0, 1)["result"].is_null());

  const std::string script = uri_of("common/decisions/d.txt");
  open(server, script, "x = { color = {  } }\nany_state = {  }\n");
  // Character 15 comes right after the inner opening brace, which is character 14.
  const json colour = completion(server, script, 0, 15);
  ASSERT_TRUE(colour["result"].is_array()) << colour.dump();
  EXPECT_EQ(colour["result"], json::parse(R"([{"label":"rgb","kind":14,"detail":"RGB Color Format"},)"
                                          R"({"label":"hsv","kind":14,"detail":"HSV Color Format"}])"));

  const json state = completion(server, script, 1, 13);
  ASSERT_TRUE(state["result"].is_array()) << state.dump();
  ASSERT_FALSE(state["result"].empty());
  EXPECT_EQ(state["result"][0]["detail"], "Trigger");
  EXPECT_TRUE(state["result"][0]["documentation"].is_object());
}

}  // namespace
}  // namespace qmk::test
