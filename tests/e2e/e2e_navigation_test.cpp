/*
 * Asks a language server for references, definitions, hovers, formatting and the other document
 * routes, and compares the answers with positions counted by hand in small texts. Each test starts
 * its own server on a workspace that the fixture writes anew. The usual order is to initialize,
 * wait for the start-up scan, open the document, wait for its diagnostics and only then send the
 * request. Locations are mostly collected into sets of uri, line and character, so neither their
 * order nor duplicates in an answer matter. Lines and characters count from 0, and characters are
 * UTF-16 units rather than bytes.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>

#include "support/lsp_client.h"
#include "support/paths.h"

namespace qmk::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A workspace written for one test and removed after it (a ".git" folder
// cannot be a committed fixture).
class E2eNavigation : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = fs::temp_directory_path() / ("qmk_nav_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(root);
    // These lines mix whole words with near misses such as "foo_bar", "my-foo" and "foofoo". The
    // reference test sends another text for this file, so an answer drawn from the disk would show
    // up as extra sites.
    write("common/a.txt", "foo = yes\nx = { foo }\n(foo)\nfoo_bar = 1\nfoo.bar = 2\nmy-foo = 3\nfoo:0 = 4\nfoofoo foo\n");
    write("localisation/b_l_english.yml", "l_english:\r\n k:0 \"\xC3\x84 foo\"\r\n foo\r\n");
    write(".git/c.txt", "foo = 1\n");
    write("common/d.lua", "foo = 1\n");
    write("common/e.txt", "nothing here\n");
  }
  void TearDown() override { fs::remove_all(root); }

  void write(const std::string& relative, const std::string& text) {
    fs::create_directories((root / relative).parent_path());
    // Binary mode keeps "\r\n" and lone "\r" as written, on which the expected positions depend.
    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // a server reads it.
    std::ofstream(root / relative, std::ios::binary) << text;
  }

  // Inside the tests this member hides the free ask() of the support header. Without an answer it
  // returns a json string instead of an object, and reading "result" from that throws, which fails
  // the test.
  json ask(LspProcess& server, const std::string& method, const json& params) {
    const auto answer = server.response(server.request(method, params));
    return answer ? *answer : json("no answer");
  }

  // Opens a document and waits until its diagnostics are published, so the
  // store holds it before the next request.
  void open(LspProcess& server, const std::string& uri, const std::string& text) {
    server.notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
    // Messages about other documents and answers are read and dropped here, so a test that needs
    // the published findings has to read them itself, as VariablesReadAsValues does.
    while (auto message = server.next_message()) {
      if ((*message).value("method", "") == "textDocument/publishDiagnostics" && (*message)["params"]["uri"] == uri)
        return;
    }
    // Records the failure without ending the test; the caller goes on to its request.
    ADD_FAILURE() << "no diagnostics published for " << uri;
  }

  fs::path root;
};

TEST_F(E2eNavigation, ReferencesListWholeWordOccurrencesOfTheTextsAsSent) {
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string uri = file_uri(root / "common/a.txt");
  // Unsaved text: the search reads it for that file, the disk for the rest.
  open(server, uri, "foo = no\n");

  const json answer = ask(server, "textDocument/references",
                          {{"textDocument", {{"uri", uri}}},
                           {"position", {{"line", 0}, {"character", 1}}},
                           {"context", {{"includeDeclaration", false}}}});
  ASSERT_TRUE(answer["result"].is_array()) << answer.dump();
  // The last element of the tuple is a constant 0; the width is checked separately below, where
  // each range must be three characters long like "foo".
  std::set<std::tuple<std::string, int, int, int>> got;
  for (const json& loc : answer["result"]) {
    const json& range = loc["range"];
    EXPECT_EQ(range["start"]["line"], range["end"]["line"]);
    EXPECT_EQ(int(range["end"]["character"]) - int(range["start"]["character"]), 3);
    got.emplace(loc["uri"], range["start"]["line"], range["start"]["character"], 0);
  }
  const std::string a = file_uri(root / "common/a.txt");
  const std::string b = file_uri(root / "localisation/b_l_english.yml");
  const std::string c = file_uri(root / ".git/c.txt");
  // Only the sent "foo = no" counts for a.txt, so it has one site. In " k:0 "Ä foo"" the word is
  // at character 8, though at byte 9, because "Ä" takes two bytes. The file below ".git" is
  // searched as well, while "common/d.lua" holds the word and must not appear.
  const std::set<std::tuple<std::string, int, int, int>> expected = {
      {a, 0, 0, 0}, {b, 1, 8, 0}, {b, 2, 1, 0}, {c, 0, 0, 0},
  };
  EXPECT_EQ(got, expected) << answer.dump();
}

// References list the sites a modder means: no commented text, no file of
// the game that the workspace replaces (a replace_path folder, or a file of
// the same path), of a scripted effect only its calls and definitions (no
// quoted text), and for a state's number only the places that name a
// state, never every other number.
TEST_F(E2eNavigation, ReferencesListOnlyRealSites) {
  // The game folder lies beside the workspace, not inside it, so TearDown does not reach it; the
  // test clears it at its start and at its end.
  const fs::path game = root.string() + "_game";
  fs::remove_all(game);
  // The replace_path hides the game's "common/replaced/a.txt", and the workspace's own "same.txt"
  // on the next line hides the game's file of that path. Both hidden files contain "my_eff" and
  // neither may be listed.
  write("descriptor.mod", "name = \"m\"\nreplace_path = \"common/replaced\"\n");
  write("common/scripted_effects/same.txt", "my_eff = { }\n");
  write("events/e.txt", "my_eff = yes\n# my_eff = yes\nx = \"# my_eff\" # my_eff\ny = { my_eff = yes } #my_eff\n");
  const std::string states =
      "country_event = {\n\tid = s.1\n\timmediate = {\n\t\t1 = { add_core_of = ROOT }\n\t\ttransfer_state = 1\n"
      "\t\tset_capital = { state = 1 }\n\t\trandom_list = { 1 = { add_political_power = 1 } }\n"
      "\t\tif = { limit = { owns_state = 1 num_of_controlled_states > 1 } }\n\t\t2 = { add_core_of = ROOT }\n\t}\n}\n";
  write("events/s.txt", states);
  write("history/countries/AAA.txt", "capital = 1\nset_research_slots = 1\n");
  // Only the id names the state. Manpower, the building entry and the list of provinces use the
  // same number for other things.
  write("history/states/1-A.txt",
        "state = {\n\tid = 1\n\tmanpower = 1\n\thistory = {\n\t\towner = AAA\n"
        "\t\tbuildings = { 1 = { naval_base = 1 } }\n"
        "\t}\n\tprovinces = { 1 2 }\n}\n");
  write_file(game / "common/replaced/a.txt", "my_eff = yes\n");
  write_file(game / "common/scripted_effects/same.txt", "my_eff = { }\n");
  write_file(game / "common/scripted_effects/other.txt", "x = { my_eff = yes }\n");
  write_file(game / "history/countries/BBB.txt", "capital = 1\n");
  write_file(game / "history/units/BBB_1936.txt",
             "air_wings = { 1 = { fighter_equipment_0 = { owner = BBB amount = 1 } } }\n");
  // Name ordinals are numbers, not states.
  write_file(game / "common/units/names_divisions/BBB_names_divisions.txt",
             "BBB_INF = { fallback_name = \"%d. Division\" ordered = { 1 = { \"%d. Infanterie-Division\" } } }\n");
  // The ordinals 1 and 72 are both present, so the search for either state meets a number here
  // that it has to pass over.
  write_file(game / "common/units/names_ships/BBB_ship_names.txt",
             "BBB_SS = { type = ship fallback_name = \"S%d\" ordered = { 1 = { \"S0%d\" } 72 = { \"S0%d\" } } }\n");
  // The number 72 occurs after a key that takes a state and inside a generator list. The search
  // starts from the first and has to find the second, as well as the 72 that follows 71 in the
  // game's "CCC.txt".
  const std::string war = "transfer_state = 72\ncreate_wargoal = { type = annex_everything target = POL generator = { 72 } }\n";
  write("events/w.txt", "e = { immediate = {\n" + war + "} }\n");
  write_file(game / "history/countries/CCC.txt",
             "create_wargoal = { type = annex_everything target = POL generator = { 71 72 } }\n");

  LspProcess server({}, root);
  // The game folder is passed as an initialization option, apart from the workspace root; sites
  // below it are expected in the answers too.
  ASSERT_TRUE(server.initialize({{"gamePath", game.string()}}, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  open(server, file_uri(root / "events/e.txt"), read_file(root / "events/e.txt"));
  open(server, file_uri(root / "events/s.txt"), states);
  open(server, file_uri(root / "events/w.txt"), read_file(root / "events/w.txt"));

  // (where, line, character), "where" the file below the workspace or "game/" and its path.
  using Sites = std::set<std::tuple<std::string, int, int>>;
  // Shortens uris to the labels of the tables: a file of the game becomes "game/history/..." and
  // one of the workspace "events/...", where the added 1 skips the slash after the root. An answer
  // that is no array gives an empty set, which differs from each case's expected sites.
  auto sites_of = [&](const json& answer) {
    Sites out;
    if (!answer["result"].is_array()) return out;
    for (const json& loc : answer["result"]) {
      const std::string uri = loc["uri"];
      const std::string game_prefix = file_uri(game) + "/";
      const std::string where = uri.starts_with(game_prefix) ? "game/" + uri.substr(game_prefix.size())
                                                             : uri.substr(file_uri(root).size() + 1);
      out.emplace(where, loc["range"]["start"]["line"], loc["range"]["start"]["character"]);
    }
    return out;
  };
  // The characters point at the number itself. In "\t\ttransfer_state = 1" the two tabs are 0 and
  // 1, the key fills 2 to 15 and the number is at 19.
  const Sites state_one = {{"events/s.txt", 3, 2},
                           {"events/s.txt", 4, 19},
                           {"events/s.txt", 5, 26},
                           {"events/s.txt", 7, 32},
                           {"history/countries/AAA.txt", 0, 10},
                           {"history/states/1-A.txt", 1, 6},
                           {"game/history/countries/BBB.txt", 0, 10},
                           {"game/history/units/BBB_1936.txt", 0, 14}};
  struct Case {
    const char* what;
    const char* file;
    int line, character;
    Sites expected;
  };
  // Two cases share state_one: asking from the key of a state's block and from a value must give
  // the same list.
  const Case cases[] = {
      {"a name",
       "events/e.txt",
       0,
       2,
       {{"common/scripted_effects/same.txt", 0, 0},
        {"events/e.txt", 0, 0},
        {"events/e.txt", 3, 6},
        {"game/common/scripted_effects/other.txt", 0, 6}}},
      {"a state's block", "events/s.txt", 3, 2, state_one},
      {"a state's number after a key that takes one", "events/s.txt", 4, 19, state_one},
      {"a state that a war goal's generator lists",
       "events/w.txt",
       1,
       17,
       {{"events/w.txt", 1, 17}, {"events/w.txt", 2, 70}, {"game/history/countries/CCC.txt", 0, 73}}},
  };
  for (const Case& c : cases) {
    const json answer = ask(server, "textDocument/references",
                            {{"textDocument", {{"uri", file_uri(root / c.file)}}},
                             {"position", {{"line", c.line}, {"character", c.character}}},
                             {"context", {{"includeDeclaration", true}}}});
    EXPECT_EQ(sites_of(answer), c.expected) << c.what << ": " << answer.dump();
  }
  fs::remove_all(game);
}

TEST_F(E2eNavigation, ReferencesOfADocumentNotOpenIsNull) {
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize());
  // The file exists on disk, but no didOpen was sent for it, and the answer must be null rather
  // than a search of the disk text.
  const json answer =
      ask(server, "textDocument/references", position_params(file_uri(root / "common/a.txt"), 0, 0));
  EXPECT_EQ(answer["result"], json(nullptr)) << answer.dump();
}

TEST_F(E2eNavigation, DefinitionAnswersNullWithoutADefinition) {
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize());
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string uri = file_uri(root / "common/a.txt");
  // The sent text replaces the one on disk for this request. The position is inside the key
  // "capital", which has no definition to lead to, and the result must be null, not an empty list.
  open(server, uri, "capital = 42\n");
  EXPECT_EQ(ask(server, "textDocument/definition", position_params(uri, 0, 2))["result"], json(nullptr));
}

TEST_F(E2eNavigation, RoutesWithoutTheirFeatureAnswerTheMissingResult) {
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize());
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string uri = file_uri(root / "common/a.txt");
  open(server, uri, "a = b\n");
  const json doc = {{"textDocument", {{"uri", uri}}}};
  const json range = {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 1}}}};
  struct Case {
    const char* method;
    json params;
    json expected;
  };
  // Token data comes in fives: line step, character step, length, type, modifiers. For "a = b" the
  // first five put the operator at character 2, and the second five step 2 further to the value at
  // 4. The range request covers only the name yet expects the same tokens as the full one. The
  // outline's range of 0 to 5 is the whole statement, its selection just the name. Formatting a
  // script expects null, unlike the table and localisation documents of the tests below.
  const Case cases[] = {
      // Completion is built: a localisation document that is not open gives nothing.
      {"textDocument/completion", position_params(uri.substr(0, uri.size() - 4) + ".yml", 0, 0), nullptr},
      // Hover is built: the line after the last item holds no item.
      {"textDocument/hover", position_params(uri, 1, 0), nullptr},
      {"textDocument/codeAction", {{"textDocument", {{"uri", uri}}}, {"range", range}, {"context", {{"diagnostics", json::array()}}}}, nullptr},
      {"workspace/symbol", {{"query", "foo"}}, json::array()},
      // Semantic tokens and colours are built: the operator and the value.
      {"textDocument/semanticTokens/full", doc, {{"data", {0, 2, 1, 4, 0, 0, 2, 1, 2, 0}}}},
      {"textDocument/semanticTokens/range", {{"textDocument", {{"uri", uri}}}, {"range", range}},
       {{"data", {0, 2, 1, 4, 0, 0, 2, 1, 2, 0}}}},
      // The outline is built: the one statement of the document.
      {"textDocument/documentSymbol", doc,
       json::array({{{"name", "a"},
                     {"detail", "b"},
                     {"kind", 8},
                     {"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 5}}}}},
                     {"selectionRange", range}}})},
      {"textDocument/documentColor", doc, json::array()},
      {"textDocument/colorPresentation",
       {{"textDocument", {{"uri", uri}}},
        {"color", {{"red", 1}, {"green", 0}, {"blue", 0}, {"alpha", 1}}},
        {"range", range}},
       json::array({{{"label", "RGB: { 255 0 0 }"}, {"textEdit", {{"range", range}, {"newText", "{ 255 0 0 }"}}}},
                    {{"label", "HSV: hsv { 0.000 1.000 1.000 }"},
                     {"textEdit", {{"range", range}, {"newText", "hsv { 0.000 1.000 1.000 }"}}}}})},
      {"textDocument/formatting", {{"textDocument", {{"uri", uri}}}, {"options", {{"tabSize", 4}, {"insertSpaces", true}}}}, nullptr},
  };
  for (const auto& c : cases) {
    const json answer = ask(server, c.method, c.params);
    // An unknown method would be answered with an error, so this separates a route that has
    // nothing to say from one that is not there.
    EXPECT_FALSE(answer.contains("error")) << c.method << " " << answer.dump();
    EXPECT_EQ(answer["result"], c.expected) << c.method << " " << answer.dump();
  }
}

TEST_F(E2eNavigation, FormattingATableReplacesTheWholeDocument) {
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize());
  ASSERT_TRUE(initialized_and_scanned(server));
  // Swaps the last three letters, "txt", for "csv". No such file is on disk; the server knows the
  // table only from the text sent.
  const std::string uri = file_uri(root / "common/e.txt").substr(0, file_uri(root / "common/e.txt").size() - 3) + "csv";
  open(server, uri, "a;bb\nccc;d");
  const json answer = ask(server, "textDocument/formatting",
                          {{"textDocument", {{"uri", uri}}}, {"options", {{"tabSize", 4}, {"insertSpaces", true}}}});
  ASSERT_TRUE(answer["result"].is_array()) << answer.dump();
  ASSERT_EQ(answer["result"].size(), 1u);
  EXPECT_EQ(answer["result"][0]["range"],
            json::parse(R"({"start":{"line":0,"character":0},"end":{"line":1,"character":5}})"));
}

// Lines ended by a carriage return alone, as the protocol counts them, for
// positions coming in and ranges going out.
TEST_F(E2eNavigation, ReferencesInADocumentOfLoneCarriageReturns) {
  // Disk and opened document hold the same text, so the one expected site does not depend on which
  // of them is read.
  write("common/g.txt", "x = 1\rbar_cr = yes\r");
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root)));
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string uri = file_uri(root / "common/g.txt");
  open(server, uri, "x = 1\rbar_cr = yes\r");
  const json answer = ask(server, "textDocument/references",
                          {{"textDocument", {{"uri", uri}}},
                           {"position", {{"line", 1}, {"character", 2}}},
                           {"context", {{"includeDeclaration", true}}}});
  ASSERT_TRUE(answer["result"].is_array()) << answer.dump();
  ASSERT_EQ(answer["result"].size(), 1u) << answer.dump();
  EXPECT_EQ(answer["result"][0]["range"],
            json::parse(R"({"start":{"line":1,"character":0},"end":{"line":1,"character":6}})"));
}

TEST_F(E2eNavigation, FormattingEndsAtTheEndOfATextOfLoneCarriageReturns) {
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize());
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string uri = file_uri(root / "localisation/b_l_english.yml");
  open(server, uri, "l_english:\r a:0 \"A\"\r b:0 \"\xC3\x84\"");
  const json answer = ask(server, "textDocument/formatting",
                          {{"textDocument", {{"uri", uri}}}, {"options", {{"tabSize", 4}, {"insertSpaces", true}}}});
  ASSERT_TRUE(answer["result"].is_array()) << answer.dump();
  ASSERT_EQ(answer["result"].size(), 1u);
  // The last line, " b:0 "Ä"", is 8 characters but 9 bytes long, and two lone "\r" come before it.
  // An end counted in bytes, or a text taken as one line, would give another position.
  EXPECT_EQ(answer["result"][0]["range"],
            json::parse(R"({"start":{"line":0,"character":0},"end":{"line":2,"character":8}})"));
}

// A variable read as the value of an operation, plain or written behind a
// scope or with a target, leads to that variable: definition, hover and
// references answer for it, and a read of an unset one is reported.
TEST_F(E2eNavigation, VariablesReadAsValues) {
  const std::string text =
      "set_variable = { x_total = 5 }\n"
      "subtract_from_variable = { x_diff = x_total }\n"
      "add_to_variable = { x_diff = ROOT.x_total }\n"
      "set_variable = { var = x_diff value = x_total@GER }\n"
      "add_to_variable = { x_diff = x_totl }\n";
  write("common/scripted_effects/v.txt", text);
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root)));
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string uri = file_uri(root / "common/scripted_effects/v.txt");
  // Sent by hand instead of through open(), because open() drops the list of findings that is
  // needed below.
  server.notify("textDocument/didOpen",
                {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
  std::set<std::tuple<int, int, int>> reported;  // (line, start, end) of QMK9001
  bool published = false;
  while (!published) {
    const auto message = server.next_message();
    ASSERT_TRUE(message) << "no diagnostics published";
    published = message->value("method", "") == "textDocument/publishDiagnostics" && (*message)["params"]["uri"] == uri;
    if (published)
      for (const json& d : (*message)["params"]["diagnostics"])
        if (d.value("code", "") == "QMK9001")
          reported.emplace(d["range"]["start"]["line"], d["range"]["start"]["character"], d["range"]["end"]["character"]);
  }
  EXPECT_EQ(reported, (std::set<std::tuple<int, int, int>>{{4, 29, 35}}));

  const std::set<std::tuple<std::string, int, int>> uses = {{uri, 0, 17}, {uri, 1, 36}, {uri, 2, 34}, {uri, 3, 38}};
  struct Case {
    const char* what;
    int line, character;
  };
  // Each position is two characters into the name, for example 36 for the name at 34, so the
  // request never touches the scope or the target.
  for (const Case& c : {Case{"value", 1, 38}, Case{"behind a scope", 2, 36}, Case{"with a target", 3, 40}}) {
    const json found = ask(server, "textDocument/definition", position_params(uri, c.line, c.character));
    ASSERT_TRUE(found["result"].is_array()) << c.what << ": " << found.dump();
    std::set<std::tuple<std::string, int, int>> at;
    for (const json& location : found["result"])
      at.emplace(location["uri"], location["range"]["start"]["line"], location["range"]["start"]["character"]);
    EXPECT_TRUE(at.contains({uri, 0, 17})) << c.what << ": " << found.dump();

    const json hover = ask(server, "textDocument/hover", position_params(uri, c.line, c.character));
    EXPECT_NE(hover["result"].dump().find("Variable: x_total"), std::string::npos) << c.what << ": " << hover.dump();

    json params = position_params(uri, c.line, c.character);
    params["context"] = {{"includeDeclaration", true}};
    const json listed = ask(server, "textDocument/references", params);
    std::set<std::tuple<std::string, int, int>> got;
    for (const json& location : listed["result"])
      got.emplace(location["uri"], location["range"]["start"]["line"], location["range"]["start"]["character"]);
    EXPECT_EQ(got, uses) << c.what << ": " << listed.dump();
  }
}


// A variable set only behind a scope, on a tag or globally is found by hover
// and definition from its own site.
TEST_F(E2eNavigation, VariablesSetOnlyInAScopedSpelling) {
  const std::string text =
      "g_eff = {\n"
      "\tset_variable = { var = ROOT.scoped_only value = 1 }\n"
      "\tset_variable = { GER.tagged_only = 1 }\n"
      "\tset_variable = { global.my_global = 1 }\n"
      "}\n";
  write("common/scripted_effects/g.txt", text);
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root)));
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string uri = file_uri(root / "common/scripted_effects/g.txt");
  open(server, uri, text);
  struct Case {
    const char* name;
    int line, character;
  };
  // The expected names show what belongs to a variable: "ROOT." and "GER." are dropped from the
  // hover, "global." stays. The positions lie inside the last part of each name, as 31 does for
  // "scoped_only", which begins at 29.
  for (const Case& c : {Case{"scoped_only", 1, 31}, Case{"tagged_only", 2, 24}, Case{"global.my_global", 3, 27}}) {
    const json hover = ask(server, "textDocument/hover", position_params(uri, c.line, c.character));
    EXPECT_NE(hover["result"].dump().find(std::string("Variable: ") + c.name), std::string::npos)
        << c.name << ": " << hover.dump();
    const json found = ask(server, "textDocument/definition", position_params(uri, c.line, c.character));
    std::set<std::pair<std::string, int>> at;
    if (found["result"].is_array())
      for (const json& location : found["result"]) at.emplace(location["uri"], location["range"]["start"]["line"]);
    // Each variable is set only on the line the request comes from, so the definition has to lead
    // back to that line.
    EXPECT_TRUE(at.contains({uri, c.line})) << c.name << ": " << found.dump();
  }
}

// The definitions of a variable set many times in one document are placed
// in that document's text once, not once per definition.
TEST_F(E2eNavigation, DefinitionOfAVariableSetManyTimes) {
  constexpr int kSets = 100'000;
  std::string text = "many_eff = {\n";
  for (int k = 0; k < kSets; ++k) text += "\tset_variable = { many_v = 1 }\n";
  text += "}\n";
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root)));
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string uri = file_uri(root / "common/scripted_effects/many.txt");
  // A minute each: a line index per definition took over 100 s here, one
  // per file takes seconds even under the sanitizers.
  server.notify("textDocument/didOpen",
                {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
  bool published = false;
  while (!published) {
    // Waits up to a minute for each message instead of the default time, as the document has
    // 100,000 operations to check.
    const auto message = server.next_message(60s);
    ASSERT_TRUE(message) << "no diagnostics published for " << uri;
    published = message->value("method", "") == "textDocument/publishDiagnostics" && (*message)["params"]["uri"] == uri;
  }
  const auto answer = server.response(server.request("textDocument/definition", position_params(uri, 1, 18)), 60s);
  ASSERT_TRUE(answer) << "no answer";
  const json& found = *answer;
  ASSERT_TRUE(found.contains("result") && found["result"].is_array()) << found.dump().substr(0, 200);
  std::set<int> lines;
  // Wrong locations are counted and reported once, so a failure does not print up to 100,000
  // messages.
  std::size_t elsewhere = 0;
  for (const json& location : found["result"]) {
    const json& line = location["range"]["start"]["line"];
    // The expected range is built from the location's own line, so this checks the uri, the
    // columns 18 to 24 of "many_v" and that the range ends on the line where it starts. Which
    // lines occur is checked after the loop.
    if (location["uri"] != uri || location["range"] != json({{"start", {{"line", line}, {"character", 18}}},
                                                              {"end", {{"line", line}, {"character", 24}}}}))
      ++elsewhere;
    lines.insert(line.get<int>());
  }
  EXPECT_EQ(elsewhere, 0u);
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(kSets));
  EXPECT_EQ(*lines.begin(), 1);
  EXPECT_EQ(*lines.rbegin(), kSets);
}

// References on a short variable name list the spellings that name it
// (plain, behind a scope, "var:", "[?x|...]" in a localisation text), never
// "global.x" nor a dotted key that only ends in it.
TEST_F(E2eNavigation, ReferencesOfAShortVariableName) {
  const std::string text =
      "s_eff = {\n"
      "\tset_variable = { t = 1 }\n"
      "\tadd_to_variable = { t = ROOT.t }\n"
      "\tadd_to_variable = { other = var:t }\n"
      "\tset_variable = { GER.t = global.t }\n"
      "}\n";
  write("common/scripted_effects/s.txt", text);
  // Both event keys end in ".t", which a search for whole words alone would take for the variable.
  write("events/e.txt",
        "add_namespace = my_event\n"
        "country_event = {\n"
        "\tid = my_event.1\n"
        "\ttitle = my_event.1.t\n"
        "\toption = { name = my_event.1.t }\n"
        "}\n");
  // This line has three candidates: the end of the key at 12, the variable in "[?t|0]" at 25 and
  // the plain letter at 30. Only the middle one names the variable.
  write("localisation/english/e_l_english.yml", "l_english:\n my_event.1.t:0 \"Title [?t|0] t\"\n");
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root)));
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string s = file_uri(root / "common/scripted_effects/s.txt");
  const std::string yml = file_uri(root / "localisation/english/e_l_english.yml");
  // Only the script is opened; the site in the localisation file has to be found although that
  // file was never sent.
  open(server, s, text);
  json params = position_params(s, 1, 18);
  params["context"] = {{"includeDeclaration", true}};
  const json listed = ask(server, "textDocument/references", params);
  std::set<std::tuple<std::string, int, int>> got;
  if (listed["result"].is_array())
    for (const json& location : listed["result"])
      got.emplace(location["uri"], location["range"]["start"]["line"], location["range"]["start"]["character"]);
  // "global.t" on line 4 is a variable of its own.
  const std::set<std::tuple<std::string, int, int>> expected = {{s, 1, 18}, {s, 2, 21}, {s, 2, 30},
                                                                 {s, 3, 33}, {s, 4, 22}, {yml, 1, 25}};
  EXPECT_EQ(got, expected) << listed.dump();
}

}  // namespace
}  // namespace qmk::test
