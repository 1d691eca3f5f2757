/*
 * Checks the text the server gives for a hover over scripts, localisation files and a map table.
 * The fixture makes a temporary mod folder for each test; where a test needs localised names, it
 * writes them there before the server starts, so that the workspace scan finds them. A test then
 * performs the handshake, waits for the scan, opens a document over the protocol and asks for
 * hovers at chosen positions. The script tests also wait for diagnostics before they ask.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/lsp_client.h"

namespace qmk::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class E2eHover : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = fs::temp_directory_path() / ("qmk_hover_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(root);
    // The documents themselves are sent through didOpen and never written to disk; the folder part
    // of their URI is what marks them as decisions.
    fs::create_directories(root / "common/decisions");
  }
  void TearDown() override { fs::remove_all(root); }

  // canonical resolves links in the temporary path, so these URIs share their prefix with the root
  // URI given in the handshake. It needs the root folder to exist, but not the file named by
  // `relative`.
  std::string uri_of(const std::string& relative) { return "file://" + fs::canonical(root).generic_string() + "/" + relative; }

  json hover(LspProcess& server, const std::string& uri, int line, int character) {
    const auto answer = server.response(server.request(
        "textDocument/hover",
        {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}}));
    return answer ? *answer : json("no answer");
  }

  // Skips messages until diagnostics for this very URI come; those for other files do not count.
  static void wait_for_diagnostics(LspProcess& server, const std::string& uri) {
    bool published = false;
    while (!published) {
      const auto message = server.next_message();
      ASSERT_TRUE(message) << "no diagnostics published";
      published = message->value("method", "") == "textDocument/publishDiagnostics" && (*message)["params"]["uri"] == uri;
    }
  }

  fs::path root;
};

TEST_F(E2eHover, DecisionKeyAndModifierBlock) {
  // The modifier's name is its localisation; its value takes the format of
  // the built-in tables ("%2": a percentage with two decimals).
  fs::create_directories(root / "localisation/english");
  std::ofstream(root / "localisation/english/m_l_english.yml")
      << "\xEF\xBB\xBFl_english:\n MODIFIER_STABILITY_FACTOR:0 \"Stability Factor\"\n";
  // Starts only after the localisation file is written and closed, because the name of the
  // modifier is looked up in what the scan read.
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, "file://" + fs::canonical(root).generic_string())) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string uri = uri_of("common/decisions/d.txt");
  const std::string text = "my_decision = {\n\tmodifier = { stability_factor = 0.1 }\n}\n";
  server.notify("textDocument/didOpen",
                {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
  wait_for_diagnostics(server, uri);

  const json key = hover(server, uri, 0, 3);
  ASSERT_TRUE(key["result"].is_object()) << key.dump();
  EXPECT_EQ(key["result"]["contents"]["kind"], "markdown");
  EXPECT_EQ(key["result"]["contents"]["value"], "### \xF0\x9F\x94\x8D Scope Stack\nCountry");
  EXPECT_FALSE(key["result"].contains("range"));

  const json block = hover(server, uri, 1, 3);
  ASSERT_TRUE(block["result"].is_object()) << block.dump();
  const std::string value = block["result"]["contents"]["value"];
  // Only the end is compared, since other sections may stand before the modifier block. The value
  // 0.1 is shown as +10.00%, and the name comes from the localisation file written above.
  EXPECT_TRUE(value.ends_with("\n\n---\n\n### \xF0\x9F\x93\x8A Modifier Block\n\n**Modifier Effects:**\n  \xE2\x9C\x93 "
                              "**Stability Factor**: +10.00%"))
      << value;

  // Between items, and in a document that was never opened: null.
  EXPECT_TRUE(hover(server, uri, 0, 13)["result"].is_null());
  EXPECT_TRUE(hover(server, uri_of("common/decisions/closed.txt"), 0, 0)["result"].is_null());
}

// The modifier tables travel inside the program: started from "/", where no
// asset file lies, the server formats a modifier's value as its table says
// and names it by its localisation, and warns about nothing.
TEST_F(E2eHover, ModifierTablesTravelInsideTheProgram) {
  fs::create_directories(root / "localisation/english");
  std::ofstream(root / "localisation/english/m_l_english.yml")
      << "\xEF\xBB\xBFl_english:\n MODIFIER_POLITICAL_POWER_GAIN:0 \"Daily Political Power\"\n";
  // The test proves nothing if an asset folder could be found from the working folder, so its
  // absence is checked first.
  ASSERT_FALSE(fs::exists("/assets"));
  // The working folder and the workspace differ on purpose: the mod is named only by the root URI
  // of the handshake.
  LspProcess server({}, "/");
  ASSERT_TRUE(server.initialize(nullptr, "file://" + fs::canonical(root).generic_string())) << server.stderr_text();
  server.notify("initialized", json::object());
  std::vector<std::string> warnings;
  bool scanned = false;
  // The hoi4/colorCodes message is taken as the end of the scan, so the warnings collected are
  // those logged up to that point.
  while (!scanned) {
    const auto message = server.next_message(std::chrono::seconds(60));
    ASSERT_TRUE(message) << "the scan did not finish";
    scanned = message->value("method", "") == "hoi4/colorCodes";
    // In the protocol's message types 1 is an error and 2 a warning; information and plain log
    // lines have higher numbers and are let through.
    if (message->value("method", "") == "window/logMessage" && (*message)["params"]["type"] <= 2)
      warnings.push_back((*message)["params"]["message"]);
  }
  EXPECT_TRUE(warnings.empty()) << warnings.front();

  const std::string uri = uri_of("common/decisions/d.txt");
  const std::string text = "my_decision = {\n\tmodifier = { political_power_gain = 0.25 }\n}\n";
  server.notify("textDocument/didOpen",
                {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
  wait_for_diagnostics(server, uri);
  const json block = hover(server, uri, 1, 3);
  ASSERT_TRUE(block["result"].is_object()) << block.dump();
  const std::string value = block["result"]["contents"]["value"];
  // Without the tables: "**Political Power Gain**: +0.2".
  EXPECT_TRUE(value.ends_with("\xE2\x9C\x93 **Daily Political Power**: +0.25")) << value;
}

// The client's line 0 counts a leading byte-order mark as one unit; the
// parse does not hold it.
TEST_F(E2eHover, LineZeroOfAMarkedScriptCountsTheMark) {
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, "file://" + fs::canonical(root).generic_string())) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string uri = uri_of("common/decisions/marked.txt");
  // The literal is split after the mark because "a" and "b" are hexadecimal digits and would
  // otherwise be read as part of the \xBF escape.
  const std::string text = "\xEF\xBB\xBF" "ab = {\n\tmodifier = { stability_factor = 0.1 }\n}\n";
  server.notify("textDocument/didOpen",
                {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
  wait_for_diagnostics(server, uri);
  // After the mark, characters 1 to 3 are the key and its end, 4 the "=".
  EXPECT_TRUE(hover(server, uri, 0, 3)["result"].is_object());
  EXPECT_TRUE(hover(server, uri, 0, 4)["result"].is_null());
}

TEST_F(E2eHover, LocalisationTextShowsThePreviewAndTheEntryRange) {
  fs::create_directories(root / "localisation/english");
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, "file://" + fs::canonical(root).generic_string())) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string uri = uri_of("localisation/english/mod_l_english.yml");
  const std::string text = "l_english:\n my_key:0 \"Hello world\"\n";
  server.notify("textDocument/didOpen",
                {{"textDocument", {{"uri", uri}, {"languageId", "yaml"}, {"version", 1}, {"text", text}}}});
  // No wait: a request naming a document starts after the notifications of
  // that document sent before it.
  const json text_hover = hover(server, uri, 1, 14);
  ASSERT_TRUE(text_hover["result"].is_object()) << text_hover.dump();
  const std::string value = text_hover["result"]["contents"]["value"];
  EXPECT_TRUE(value.starts_with("### \xF0\x9F\x91\x81\xEF\xB8\x8F Localization Preview\n\n![preview](data:image/svg+xml;base64,"))
      << value;
  EXPECT_EQ(text_hover["result"]["range"]["start"]["line"], 1);

  // Character 3 of the same line lies in "my_key", characters 1 to 6, and gives the description of
  // the key instead of the preview.
  const json key_hover = hover(server, uri, 1, 3);
  ASSERT_TRUE(key_hover["result"].is_object()) << key_hover.dump();
  const std::string key_value = key_hover["result"]["contents"]["value"];
  EXPECT_TRUE(key_value.starts_with("### \xF0\x9F\x8C\x90 Localization: my_key")) << key_value;

  // A map table named like the adjacency table answers its column legend.
  const std::string table_uri = uri_of("map/adjacencies.csv");
  fs::create_directories(root / "map");
  server.notify("textDocument/didOpen", {{"textDocument",
                                          {{"uri", table_uri}, {"languageId", "csv"}, {"version", 1},
                                           {"text", "From;To;Type;Through;start_x;start_y;stop_x;stop_y;adjacency_rule_name;Comment\n1;2;sea;3;-1;-1;-1;-1;;x\n"}}}});
  const json table = hover(server, table_uri, 1, 0);
  ASSERT_TRUE(table["result"].is_object()) << table.dump();
  EXPECT_FALSE(table["result"].contains("range"));
}

}  // namespace
}  // namespace qmk::test
