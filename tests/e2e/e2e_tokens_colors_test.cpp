/*
 * Checks a language server's semantic tokens, document colours and colour presentations by talking
 * to it over the protocol. Each test makes an empty temporary workspace, starts a server in it,
 * and sends documents as editor text without writing them to disk. The fixture's `start` must come
 * before any request, and it also keeps the token legend that the first test reads. Answers are
 * compared as whole JSON values, so a missing, extra or reordered entry fails the test.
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

class E2eTokensColors : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and test name keep runs at the same time apart; the `remove_all` below clears
    // what an aborted run with the same name left.
    root = fs::temp_directory_path() / ("qmk_tokens_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(root);
    fs::create_directories(root / "common");
  }
  void TearDown() override { fs::remove_all(root); }

  std::string uri_of(const std::string& relative) {
    // `canonical` needs an existing path, so it is applied to the root alone; `relative` may name
    // a file that is not on disk.
    return "file://" + fs::canonical(root).generic_string() + "/" + relative;
  }

  // Returns void because the ASSERT_ macros need it. The legend comes from the answer to
  // initialize, so it is kept before the wait for the scan.
  void start(LspProcess& server) {
    const auto init = server.initialize(nullptr, "file://" + fs::canonical(root).generic_string());
    ASSERT_TRUE(init) << server.stderr_text();
    legend = (*init)["result"]["capabilities"]["semanticTokensProvider"]["legend"];
    ASSERT_TRUE(initialized_and_scanned(server));
  }

  static void open(LspProcess& server, const std::string& uri, const std::string& text) {
    server.notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
  }

  // A timeout or an error comes back as a JSON string, so a test expecting null or an array fails
  // on it and prints the cause; null here means the answer's result was null.
  static json result(LspProcess& server, const std::string& method, const json& params) {
    const auto answer = server.response(server.request(method, params));
    if (!answer) return json("no answer");
    return answer->contains("result") ? (*answer)["result"] : json("error: " + answer->dump());
  }

  fs::path root;
  json legend;
};

TEST_F(E2eTokensColors, SemanticTokensOfEachKind) {
  LspProcess server({}, root);
  start(server);
  // The fourth number of each token below is an index into this list, so a reordered legend would
  // change what the expected data means.
  ASSERT_EQ(legend["tokenTypes"].size(), 18U);
  EXPECT_EQ(legend["tokenTypes"][16], "boolean");
  EXPECT_EQ(legend["tokenModifiers"], json::array());

  // A script that starts with a byte-order mark: line 0 counts it.
  const std::string script = uri_of("common/s.txt");
  open(server, script, "\xEF\xBB\xBFzz_a = \"x\"\nzz_b = yes\n");
  const json full = result(server, "textDocument/semanticTokens/full", {{"textDocument", {{"uri", script}}}});
  EXPECT_EQ(full, (json{{"data", {0, 6, 1, 4, 0, 0, 2, 3, 2, 0, 1, 5, 1, 4, 0, 0, 2, 3, 16, 0}}}));

  // Localisation, narrowed to whole line 1 of a CR LF text.
  const std::string loc = uri_of("localisation/a_l_english.yml");
  open(server, loc, "l_english:\r\n K:0 \"a\"\r\n K2: \"b\"\r\n");
  const json line_one = {{"start", {{"line", 1}, {"character", 50}}}, {"end", {{"line", 1}, {"character", 51}}}};
  const json range =
      result(server, "textDocument/semanticTokens/range", {{"textDocument", {{"uri", loc}}}, {"range", line_one}});
  EXPECT_EQ(range, (json{{"data", {1, 1, 1, 6, 0, 0, 1, 1, 4, 0, 0, 1, 1, 3, 0, 0, 2, 1, 2, 0, 0, 1, 1, 2, 0, 0, 1, 1, 2, 0}}}));

  // A map table: lone carriage returns end its lines; without a token, null.
  const std::string table = uri_of("map/definition.csv");
  open(server, table, "1;2\r3;4");
  EXPECT_EQ(result(server, "textDocument/semanticTokens/full", {{"textDocument", {{"uri", table}}}}),
            (json{{"data", {0, 0, 1, 3, 0, 0, 2, 1, 3, 0, 1, 0, 1, 3, 0, 0, 2, 1, 3, 0}}}));
  const std::string words = uri_of("map/notes.csv");
  open(server, words, "no separators\n");
  EXPECT_TRUE(result(server, "textDocument/semanticTokens/full", {{"textDocument", {{"uri", words}}}}).is_null());

  // A document that is not open.
  EXPECT_TRUE(
      result(server, "textDocument/semanticTokens/full", {{"textDocument", {{"uri", uri_of("common/x.txt")}}}}).is_null());
}

TEST_F(E2eTokensColors, DocumentColorAndPresentation) {
  LspProcess server({}, root);
  start(server);
  const std::string uri = uri_of("common/countries/c.txt");
  open(server, uri, "color = { 255 0 0 }\n");
  const json colours = result(server, "textDocument/documentColor", {{"textDocument", {{"uri", uri}}}});
  // The range runs from the opening brace at 8 to just past the closing one at 19, leaving the key
  // out; 255 is reported as 1.0.
  const json expected = json::array({{{"range", {{"start", {{"line", 0}, {"character", 8}}}, {"end", {{"line", 0}, {"character", 19}}}}},
                                      {"color", {{"red", 1.0}, {"green", 0.0}, {"blue", 0.0}, {"alpha", 1.0}}}}});
  EXPECT_EQ(colours, expected);
  // For a document that is not open this request gives an empty array, where semantic tokens give
  // null.
  EXPECT_EQ(result(server, "textDocument/documentColor", {{"textDocument", {{"uri", uri_of("common/none.txt")}}}}),
            json::array());

  const json range = {{"start", {{"line", 0}, {"character", 8}}}, {"end", {{"line", 0}, {"character", 19}}}};
  const json presented = result(server, "textDocument/colorPresentation",
                                {{"textDocument", {{"uri", uri}}},
                                 {"color", {{"red", 0.5}, {"green", 0.25}, {"blue", 0.25}, {"alpha", 1}}},
                                 {"range", range}});
  // The picked colour is not written back unchanged. Its plain saturation and value are both 0.5;
  // the expected ones equal 0.5 / 0.6 = 0.833 and 0.5 / 0.9 = 0.556. The RGB text agrees: 0.556 of
  // 255 is 142, and the sixth of it left by that saturation is 24.
  EXPECT_EQ(presented, json::array({{{"label", "RGB: { 142 24 24 }"}, {"textEdit", {{"range", range}, {"newText", "{ 142 24 24 }"}}}},
                                    {{"label", "HSV: hsv { 0.000 0.833 0.556 }"},
                                     {"textEdit", {{"range", range}, {"newText", "hsv { 0.000 0.833 0.556 }"}}}}}));
}

// Numbers no colour picker sends: a component outside [0, 1] counts as its
// nearest end, and a range with a negative number or reversed is refused.
TEST_F(E2eTokensColors, PresentationOfHostileNumbers) {
  LspProcess server({}, root);
  start(server);
  const std::string uri = uri_of("common/countries/c.txt");
  open(server, uri, "color = { 255 0 0 }\n");
  const json line0 = {{"start", {{"line", 0}, {"character", 8}}}, {"end", {{"line", 0}, {"character", 19}}}};
  const auto at = [](int sl, int sc, int el, int ec) {
    return json{{"start", {{"line", sl}, {"character", sc}}}, {"end", {{"line", el}, {"character", ec}}}};
  };
  // `rgb` and `hsv` are null together; the loop tests `rgb` alone.
  const struct Case {
    const char* name;
    json colour;
    json range;
    const char* rgb;  // nullptr: an invalid-params error
    const char* hsv;
  } cases[] = {
      {"huge red", {{"red", 1e308}, {"green", 0}, {"blue", 0}, {"alpha", 1}}, line0, "{ 255 0 0 }",
       "hsv { 0.000 1.000 1.000 }"},
      {"huge everything", {{"red", 1e308}, {"green", 1e308}, {"blue", 1e308}, {"alpha", 1e308}}, line0,
       "{ 255 255 255 }", "hsv { 0.000 0.000 1.000 }"},
      {"above one", {{"red", 0}, {"green", 7.5}, {"blue", 0}, {"alpha", 1}}, line0, "{ 0 255 0 }",
       "hsv { 0.333 1.000 1.000 }"},
      {"hugely negative", {{"red", -1e308}, {"green", 0.5}, {"blue", 0}, {"alpha", 1}}, line0, "{ 0 142 0 }",
       "hsv { 0.333 1.000 0.556 }"},
      {"negative line", {{"red", 1}, {"green", 0}, {"blue", 0}, {"alpha", 1}}, at(-1, 8, 0, 19), nullptr, nullptr},
      {"negative character", {{"red", 1}, {"green", 0}, {"blue", 0}, {"alpha", 1}}, at(0, -5, 0, 19), nullptr, nullptr},
      {"end before start on a line", {{"red", 1}, {"green", 0}, {"blue", 0}, {"alpha", 1}}, at(0, 19, 0, 8), nullptr,
       nullptr},
      {"end line before start line", {{"red", 1}, {"green", 0}, {"blue", 0}, {"alpha", 1}}, at(2, 0, 1, 30), nullptr,
       nullptr},
  };
  for (const Case& c : cases) {
    // The whole answer is needed here, as `result` would turn an error into a string and hide its
    // code.
    const json answer = ask(server, "textDocument/colorPresentation",
                            {{"textDocument", {{"uri", uri}}}, {"color", c.colour}, {"range", c.range}});
    if (!c.rgb) {
      // -32602 is JSON-RPC's invalid params; an answer without an error compares as null and fails
      // with its text shown.
      EXPECT_EQ(answer.contains("error") ? answer["error"]["code"] : json(), -32602) << c.name << ": " << answer;
      continue;
    }
    // Each edit must repeat the range it was sent, and its text is the label without the prefix.
    // For "hugely negative", red counts as 0 and green stays 0.5, giving 142 as in the test above.
    const json expected = json::array({{{"label", std::string("RGB: ") + c.rgb}, {"textEdit", {{"range", c.range}, {"newText", c.rgb}}}},
                                       {{"label", std::string("HSV: ") + c.hsv}, {"textEdit", {{"range", c.range}, {"newText", c.hsv}}}}});
    EXPECT_EQ(answer.value("result", json()), expected) << c.name << ": " << answer;
  }
}

}  // namespace
}  // namespace qmk::test
