#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "support/lsp_client.h"

namespace qmk::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A mod workspace of three files and a folder beside it, both removed after the test.
class E2eRename : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    base = fs::temp_directory_path() / ("qmk_rename_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(base);
    root = base / "mod";
    write(root / "events/a.txt", "add_namespace = e\ncountry_event = {\n\tid = e.1\n}\n");
    write(root / "events/b.txt", "country_event = {\n\tid = e.5\n\toption = { country_event = { id = e.1 days = 3 } }\n}\n");
    write(root / "common/scripted_effects/c.txt", "fire_it = { country_event = e.1 }\n");
    write(base / "game/events/g.txt", "news_event = e.1\n");
  }
  void TearDown() override { fs::remove_all(base); }

  static void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

  json ask(LspProcess& server, const std::string& method, const json& params) {
    const auto answer = server.response(server.request(method, params));
    return answer ? *answer : json("no answer");
  }

  // Initializes `server` with the game folder and one dependency mod ("dep")
  // below the base folder, and waits for the scan.
  void start_over_game_and_dependency(LspProcess& server) {
    ASSERT_TRUE(server.initialize({{"gamePath", (base / "game").string()},
                                   {"dependencyModPaths", json::array({(base / "dep").string()})}},
                                  file_uri(root)))
        << server.stderr_text();
    ASSERT_TRUE(initialized_and_scanned(server));
  }

  // A refused file as the refusal names it: `refused_in` below its root,
  // and that root, the dependency when `below_base` is its file, else the game.
  std::string located(std::string_view below_base, std::string_view refused_in) const {
    const bool dependency = below_base.starts_with("dep/") && below_base.ends_with(refused_in);
    return std::string(refused_in) +
           (dependency ? " of the dependency \"" + (base / "dep").string() + "\"" : std::string(" of the game"));
  }

  void notify_open(LspProcess& server, const std::string& uri, const std::string& text) {
    server.notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
  }

  fs::path base;
  fs::path root;
};

TEST_F(E2eRename, EventIdAcrossTheWorkspaceWithAnUnsavedDocument) {
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));

  const std::string a = file_uri(root / "events/a.txt");
  const std::string game = file_uri(base / "game/events/g.txt");
  notify_open(server, a, "add_namespace = e\ncountry_event = {\n\tid = e.1\n}\n");
  notify_open(server, game, "news_event = e.1\n");
  // Unsaved: a call the file on disk does not have. The change re-indexes
  // the document once its edit pause is over.
  const std::string unsaved = "add_namespace = e\ncountry_event = {\n\tid = e.1\n\timmediate = { country_event = e.1 }\n}\n";
  server.notify("textDocument/didChange", {{"textDocument", {{"uri", a}, {"version", 2}}},
                                           {"contentChanges", json::array({{{"text", unsaved}}})}});

  // The name under the cursor, not the whole event.
  const json prepared = ask(server, "textDocument/prepareRename", position_params(a, 2, 7));
  EXPECT_EQ(prepared["result"],
            json::parse(R"({"range":{"start":{"line":2,"character":6},"end":{"line":2,"character":9}},"placeholder":"e.1"})"))
      << prepared.dump();

  json params = position_params(a, 2, 7);
  params["newName"] = "e.2";
  const json answer = ask(server, "textDocument/rename", params);
  ASSERT_TRUE(answer["result"].is_object()) << answer.dump();
  const json& changes = answer["result"]["changes"];

  using Edit = std::tuple<int, int, int, std::string>;
  std::map<std::string, std::set<Edit>> got;
  for (const auto& [uri, edits] : changes.items())
    for (const json& e : edits)
      got[uri].emplace(e["range"]["start"]["line"], e["range"]["start"]["character"], e["range"]["end"]["character"],
                       e["newText"]);
  const std::map<std::string, std::set<Edit>> expected = {
      {a, {{2, 6, 9, "e.2"}, {3, 31, 34, "e.2"}}},
      {file_uri(root / "events/b.txt"), {{2, 35, 38, "e.2"}}},
      {file_uri(root / "common/scripted_effects/c.txt"), {{0, 28, 31, "e.2"}}},
  };
  EXPECT_EQ(got, expected) << answer.dump();
  EXPECT_FALSE(changes.contains(game));

  // A definition only an open document holds (opened, never saved nor
  // changed): the index holds the editor's text, so it renames once the open
  // is through (its list is published after the index took the text).
  const std::string fresh = file_uri(root / "events/d.txt");
  notify_open(server, fresh, "country_event = {\n\tid = e.9\n}\n");
  bool published = false;
  while (!published) {
    const auto message = server.next_message();
    ASSERT_TRUE(message) << "no list for the opened document";
    published = message->value("method", "") == "textDocument/publishDiagnostics" &&
                (*message)["params"]["uri"] == fresh;
  }
  const json opened = ask(server, "textDocument/prepareRename", position_params(fresh, 1, 7));
  EXPECT_EQ(opened["result"],
            json::parse(R"({"range":{"start":{"line":1,"character":6},"end":{"line":1,"character":9}},"placeholder":"e.9"})"))
      << opened.dump();
}

using Edit = std::tuple<int, int, int, std::string>;
using EditsByFile = std::map<std::string, std::set<Edit>>;

// (line, start, end, new text) of every edit of a rename answer, by URI.
EditsByFile edits_of(const json& answer) {
  EditsByFile got;
  if (!answer.contains("result") || !answer["result"].is_object()) return got;
  for (const auto& [uri, edits] : answer["result"]["changes"].items())
    for (const json& e : edits)
      got[uri].emplace(e["range"]["start"]["line"], e["range"]["start"]["character"], e["range"]["end"]["character"],
                       e["newText"]);
  return got;
}

json rename_params(const std::string& uri, int line, int character, const std::string& name) {
  json params = position_params(uri, line, character);
  params["newName"] = name;
  return params;
}

// The refusal of a new name that a file only reads.
std::string fmt_read(const std::string& name, const std::string& file) {
  return "\"" + name + "\" is already read in " + file;
}

// A variable's reads as a value (short form, "value", a clamp's bounds, a
// comparison, scoped forms) are renamed with it, from any of its sites.
TEST_F(E2eRename, VariableReadsGoWithTheVariable) {
  const std::string text =
      "v_effect = {\n"
      "\tset_variable = { x_total = 5 }\n"
      "\tsubtract_from_variable = { x_diff = x_total }\n"
      "\tset_variable = { var = x_sum value = x_total }\n"
      "\tclamp_variable = { var = x_sum min = x_total max = ROOT.x_total }\n"
      "\tcheck_variable = { x_sum > x_total@GER }\n"
      "\tset_temp_variable = { t = x_total^0 }\n"
      "\tadd_to_variable = { x_sum = 2 }\n"
      "}\n";
  write(root / "common/scripted_effects/v.txt", text);
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string uri = file_uri(root / "common/scripted_effects/v.txt");
  const EditsByFile expected = {{uri,
                                 {{1, 18, 25, "y_total"},
                                  {2, 37, 44, "y_total"},
                                  {3, 38, 45, "y_total"},
                                  {4, 38, 45, "y_total"},
                                  {4, 57, 64, "y_total"},
                                  {5, 28, 35, "y_total"},
                                  {6, 27, 34, "y_total"}}}};
  struct Start {
    const char* what;
    int line, character;
  };
  for (const Start& start : {Start{"definition", 1, 20}, Start{"short-form value", 2, 40}, Start{"value", 3, 40},
                             Start{"clamp bound", 4, 40}, Start{"behind a scope", 4, 60},
                             Start{"with a target", 5, 29}, Start{"with an index", 6, 30}}) {
    const json answer = ask(server, "textDocument/rename", rename_params(uri, start.line, start.character, "y_total"));
    EXPECT_EQ(edits_of(answer), expected) << start.what << ": " << answer.dump();
  }
  // Only the variable's part of a scoped form is the name.
  json prepared = ask(server, "textDocument/prepareRename", position_params(uri, 4, 60));
  EXPECT_EQ(prepared["result"]["range"],
            json::parse(R"({"start":{"line":4,"character":57},"end":{"line":4,"character":64}})"))
      << prepared.dump();
}

// Renaming onto a name its family already defines, in the workspace or the
// game, is refused with a message; nothing is edited.
TEST_F(E2eRename, RenamingOntoADefinedNameIsRefused) {
  write(root / "events/e.txt", "add_namespace = col\ncountry_event = { id = col.1 }\ncountry_event = { id = col.2 }\n");
  write(root / "common/ideas/i.txt", "ideas = {\n\tcountry = {\n\t\tmy_idea = { }\n\t\tother_idea = { }\n\t}\n}\n");
  write(root / "common/scripted_effects/s.txt", "my_effect = { }\nother_effect = { }\n");
  write(root / "common/scripted_triggers/t.txt",
        "my_trigger = { has_variable = my_var }\nother_trigger = { has_variable = other_var }\n");
  write(root / "common/characters/c.txt", "characters = {\n\tmy_char = { }\n\tother_char = { }\n}\n");
  write(root / "localisation/english/t_l_english.yml", "l_english:\n taken_idea_desc:0 \"x\"\n t:0 \"[?texted_var]\"\n");
  write(root / "common/scripted_effects/r.txt", "reads = { add_political_power = ROOT.read_var }\n");
  write(root / "interface/core.gfx", "textcolors = { R = { 255 0 0 } G = { 0 255 0 } }\n");
  write(base / "game/events/g.txt", "add_namespace = gam\ncountry_event = { id = gam.1 }\n");
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize({{"gamePath", (base / "game").string()}}, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  struct Case {
    const char* what;
    std::string file;
    int line, character;
    std::string new_name;
    std::string message;
  };
  const Case cases[] = {
      {"event", "events/e.txt", 1, 23, "col.2", "\"col.2\" is already defined in events/e.txt of the workspace"},
      {"event of the game", "events/e.txt", 1, 23, "gam.1", "\"gam.1\" is already defined in events/g.txt of the game"},
      {"idea", "common/ideas/i.txt", 2, 3, "other_idea", "\"other_idea\" is already defined in common/ideas/i.txt of the workspace"},
      {"idea onto a text key", "common/ideas/i.txt", 2, 3, "taken_idea",
       "\"taken_idea_desc\" is already defined in localisation/english/t_l_english.yml of the workspace"},
      {"scripted effect", "common/scripted_effects/s.txt", 0, 2, "other_effect",
       "\"other_effect\" is already defined in common/scripted_effects/s.txt of the workspace"},
      {"scripted trigger", "common/scripted_triggers/t.txt", 0, 2, "other_trigger",
       "\"other_trigger\" is already defined in common/scripted_triggers/t.txt of the workspace"},
      {"variable", "common/scripted_triggers/t.txt", 0, 31, "other_var",
       "\"other_var\" is already defined in common/scripted_triggers/t.txt of the workspace"},
      {"character", "common/characters/c.txt", 1, 3, "other_char",
       "\"other_char\" is already defined in common/characters/c.txt of the workspace"},
      {"colour code", "interface/core.gfx", 0, 15, "G", "\"G\" is already defined in interface/core.gfx of the workspace"},
      // A name only read, by a value or a text, would read the renamed variable.
      {"variable onto a value's read", "common/scripted_triggers/t.txt", 0, 31, "read_var",
       "\"read_var\" is already read in common/scripted_effects/r.txt of the workspace"},
      {"variable onto a text's read", "common/scripted_triggers/t.txt", 0, 31, "texted_var",
       "\"texted_var\" is already read in localisation/english/t_l_english.yml of the workspace"},
  };
  for (const Case& c : cases) {
    json answer = ask(server, "textDocument/rename", rename_params(file_uri(root / c.file), c.line, c.character, c.new_name));
    EXPECT_FALSE(answer.contains("result") && !answer["result"].is_null()) << c.what << ": " << answer.dump();
    EXPECT_EQ(answer["error"]["message"], c.message) << c.what << ": " << answer.dump();
  }
  // A free name, and the old name itself, are still renamed.
  for (const std::string& name : {std::string("col.3"), std::string("col.1")})
    EXPECT_FALSE(edits_of(ask(server, "textDocument/rename", rename_params(file_uri(root / "events/e.txt"), 1, 23, name)))
                     .empty())
        << name;
}

// Renaming a variable onto a name that any file only reads would make the
// two one: a value's read, a scoped read, a text in a script string, in a
// localisation file of any language, in an interface file or in the game's
// texts, and a tag's spelling where no such tag exists. Each is refused,
// naming the first file that reads it; a free name renames every site.
TEST_F(E2eRename, RenamingAVariableOntoANameOnlyReadIsRefused) {
  const std::string effects =
      "my_effect = {\n"
      "\tset_variable = { my_v = 2 }\n"
      "\tadd_to_variable = { my_v = only_read_v }\n"
      "\tset_variable = { my_w = ROOT.scoped_read_v }\n"
      "\tcustom_effect_tooltip = \"[?script_text_v]\"\n"
      "\tif = { limit = { original_tag = GER } }\n"
      "}\n";
  write(root / "common/scripted_effects/a.txt", effects);
  write(root / "localisation/english/a_l_english.yml", "l_english:\n a_t:0 \"[?en_v] under [GER.GetFlag]\"\n");
  write(root / "localisation/german/a_l_german.yml", "l_german:\n a_t:0 \"[?de_v]\"\n");
  write(root / "interface/a.gui",
        "guiTypes = {\n\tcontainerWindowType = {\n\t\tname = \"w\"\n\t\tinstantTextBoxType = { name = \"t\" text = "
        "\"[?gui_v]\" }\n\t}\n}\n");
  write(base / "game/localisation/english/g_l_english.yml", "l_english:\n g_t:0 \"[?game_text_v]\"\n");
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize({{"gamePath", (base / "game").string()}}, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string uri = file_uri(root / "common/scripted_effects/a.txt");
  const std::pair<const char*, const char*> refused[] = {
      {"only_read_v", "common/scripted_effects/a.txt of the workspace"},
      {"scoped_read_v", "common/scripted_effects/a.txt of the workspace"},
      {"script_text_v", "common/scripted_effects/a.txt of the workspace"},
      {"en_v", "localisation/english/a_l_english.yml of the workspace"},
      {"de_v", "localisation/german/a_l_german.yml of the workspace"},
      {"gui_v", "interface/a.gui of the workspace"},
      {"game_text_v", "localisation/english/g_l_english.yml of the game"},
      {"GER", "common/scripted_effects/a.txt of the workspace"},
  };
  for (const auto& [name, file] : refused) {
    for (const int character : {19, 20}) {
      const json answer = ask(server, "textDocument/rename", rename_params(uri, 1, character, name));
      EXPECT_TRUE(edits_of(answer).empty()) << name << ": " << answer.dump();
      EXPECT_EQ(answer["error"]["message"], fmt_read(name, file)) << name << ": " << answer.dump();
    }
  }
  // Of the other variable: its own reads are no other name.
  const json other = ask(server, "textDocument/rename", rename_params(uri, 3, 19, "only_read_v"));
  EXPECT_EQ(other["error"]["message"], fmt_read("only_read_v", "common/scripted_effects/a.txt of the workspace")) << other.dump();
  // A name nothing uses renames both sites.
  const EditsByFile free = {{uri, {{1, 18, 22, "free_v"}, {2, 21, 25, "free_v"}}}};
  const json answer = ask(server, "textDocument/rename", rename_params(uri, 2, 22, "free_v"));
  EXPECT_EQ(edits_of(answer), free) << answer.dump();
}

// An idea's name and description texts in the workspace's localisation
// files are renamed with it; other keys and other files' texts stay.
TEST_F(E2eRename, IdeaTextsGoWithTheIdea) {
  write(root / "common/ideas/i.txt", "ideas = {\n\tcountry = {\n\t\tmy_idea = { }\n\t}\n}\n");
  write(root / "common/national_focus/f.txt", "focus = { completion_reward = { add_ideas = my_idea } }\n");
  write(root / "localisation/english/i_l_english.yml",
        "\xEF\xBB\xBFl_english:\n my_idea:0 \"My idea\"\n  my_idea_desc: \"What it does\"\n my_idea_x:0 \"kept\"\n"
        " # my_idea:0 \"a comment\"\n other:0 \"my_idea\"\n");
  write(root / "localisation/german/i_l_german.yml", "l_german:\r\n my_idea:0 \"Meine Idee\"\r\n");
  write(root / "localisation/french/i_l_french.YML", "l_french:\n my_idea:0 \"Mon id\xC3\xA9" "e\"\n");
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string ideas = file_uri(root / "common/ideas/i.txt");
  const EditsByFile expected = {
      {ideas, {{2, 2, 9, "new_idea"}}},
      {file_uri(root / "common/national_focus/f.txt"), {{0, 44, 51, "new_idea"}}},
      {file_uri(root / "localisation/english/i_l_english.yml"), {{1, 1, 8, "new_idea"}, {2, 2, 14, "new_idea_desc"}}},
      {file_uri(root / "localisation/german/i_l_german.yml"), {{1, 1, 8, "new_idea"}}},
      {file_uri(root / "localisation/french/i_l_french.YML"), {{1, 1, 8, "new_idea"}}},
  };
  const json answer = ask(server, "textDocument/rename", rename_params(ideas, 2, 4, "new_idea"));
  EXPECT_EQ(edits_of(answer), expected) << answer.dump();
}

int utf16_column(std::string_view line, std::size_t at);

// A "$key$" of a renamed idea's text key in a localisation text of the
// workspace goes with the key, a format after "|" kept: on disk and in an
// open document's editor text. A longer key, another case, the key as plain
// words and a comment stay.
TEST_F(E2eRename, AKeysReferenceInATextGoesWithIt) {
  struct Row {
    std::string line;
    std::vector<std::pair<std::string, std::string>> edited;  // the names edited, left to right, and their new text
  };
  const Row rows[] = {
      {" mod_idea:0 \"My Idea\"", {{"mod_idea", "new_idea"}}},
      {" adopt:0 \"We adopt $mod_idea$\"", {{"mod_idea", "new_idea"}}},
      {" mod_idea_desc:0 \"About $mod_idea$\"", {{"mod_idea_desc", "new_idea_desc"}, {"mod_idea", "new_idea"}}},
      {" twice: \"$mod_idea$ and $mod_idea|Y$, $mod_idea_desc$\"",
       {{"mod_idea", "new_idea"}, {"mod_idea", "new_idea"}, {"mod_idea_desc", "new_idea_desc"}}},
      {" kept:0 \"$mod_idea_x$ $ROOT$ mod_idea $MOD_IDEA$ $$\"", {}},
      {" # note:0 \"$mod_idea$\"", {}},
      {" after:0 \"x\" # $mod_idea$", {}},
      {" wide:0 \"\xF0\x9F\x98\x80 \xC3\xA9 $mod_idea$\"", {{"mod_idea", "new_idea"}}},
      {" quoted:0 \"say \"$mod_idea$\" now\"", {{"mod_idea", "new_idea"}}},
  };
  // The edits of `lines` (0 the header) when row i is line `first + i`.
  auto expected_in = [&](int first) {
    std::set<Edit> out;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
      std::size_t from = 0;
      for (const auto& [name, to] : rows[i].edited) {
        const std::size_t at = rows[i].line.find(name, from);
        const int column = utf16_column(rows[i].line, at);
        out.emplace(first + static_cast<int>(i), column, column + static_cast<int>(name.size()), to);
        from = at + name.size();
      }
    }
    return out;
  };
  std::string text = "l_english:\n";
  for (const Row& row : rows) text += row.line + "\n";
  write(root / "common/ideas/i.txt", "ideas = {\n\tcountry = {\n\t\tmod_idea = { }\n\t}\n}\n");
  write(root / "common/national_focus/f.txt", "focus = { completion_reward = { add_ideas = mod_idea } }\n");
  write(root / "localisation/english/i_l_english.yml", text);
  write(root / "localisation/english/open_l_english.yml", "l_english:\n");
  LspProcess server({}, root);
  ASSERT_NO_FATAL_FAILURE(start_over_game_and_dependency(server));
  // The open document's editor text holds the rows one line lower than its
  // disk; the rename is asked once the open is through.
  const std::string opened = file_uri(root / "localisation/english/open_l_english.yml");
  notify_open(server, opened, "l_english:\n\n" + text.substr(text.find('\n') + 1));
  for (bool published = false; !published;) {
    const auto message = server.next_message();
    ASSERT_TRUE(message) << "no list for the opened document";
    published = message->value("method", "") == "textDocument/publishDiagnostics" && (*message)["params"]["uri"] == opened;
  }
  const std::string ideas = file_uri(root / "common/ideas/i.txt");
  const EditsByFile expected = {
      {ideas, {{2, 2, 10, "new_idea"}}},
      {file_uri(root / "common/national_focus/f.txt"), {{0, 44, 52, "new_idea"}}},
      {file_uri(root / "localisation/english/i_l_english.yml"), expected_in(1)},
      {opened, expected_in(2)},
  };
  const json answer = ask(server, "textDocument/rename", rename_params(ideas, 2, 4, "new_idea"));
  EXPECT_EQ(edits_of(answer), expected) << answer.dump();
}


// Every column where `name` starts in `line`.
std::vector<int> columns_of(const std::string& line, const std::string& name) {
  std::vector<int> out;
  for (auto at = line.find(name); at != std::string::npos; at = line.find(name, at + name.size()))
    out.push_back(static_cast<int>(at));
  return out;
}

// The variable spelling tables: files below the base folder ("mod/..." in
// the workspace, "game/..." in the game) whose sites the tests below start
// from.
struct TableFile {
  std::string path;
  std::string text;
};

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

void write_table(const fs::path& base, const std::vector<TableFile>& files) {
  for (const TableFile& file : files) write_file(base / file.path, file.text);
}

// A variable written behind a scope or with a target.
struct ScopedRow {
  const char* spelling;  // "%" stands for the name
  const char* name;
  bool bare_too;  // set bare too
};

constexpr ScopedRow kScopedRows[] = {
    {"global.%", "var_ga", false}, {"global.%", "var_gb", true}, {"ROOT.%", "var_ra", false},
    {"ROOT.%", "var_rb", true},    {"GER.%", "var_ta", false},   {"GER.%", "var_tb", true},
    {"%@GER", "var_aa", false},    {"%@GER", "var_ab", true},
};

std::string spelled(const ScopedRow& row) {
  std::string out = row.spelling;
  out.replace(out.find('%'), 1, row.name);
  return out;
}

// Per row one line of effects (set, read as a key, read as a value, and set
// bare) and one of triggers (tested).
struct ScopedLines {
  std::vector<std::string> effects, triggers;
};

ScopedLines scoped_lines() {
  ScopedLines out;
  for (const ScopedRow& row : kScopedRows) {
    const std::string s = spelled(row);
    const std::string number = std::to_string(out.effects.size());
    std::string line = "eff" + number + " = { set_variable = { " + s + " = 1 } check_variable = { " + s +
                       " > 1 } set_variable = { var = sink value = " + s + " }";
    if (row.bare_too) line += std::string(" set_variable = { ") + row.name + " = 3 }";
    out.effects.push_back(line + " }");
    out.triggers.push_back("trig" + number + " = { has_variable = " + s + " }");
  }
  return out;
}

std::vector<TableFile> scoped_files() {
  const ScopedLines lines = scoped_lines();
  return {{"mod/common/scripted_effects/g.txt", joined(lines.effects)},
          {"mod/common/scripted_triggers/t.txt", joined(lines.triggers)}};
}

std::vector<TableFile> spelling_files() {
  return {{"mod/common/scripted_effects/v.txt",
           "v_eff = {\n"
           "\tset_variable = { my_count = 1 }\n"
           "\trandomize_variable = { var = my_count min = 0 max = 5 }\n"
           "\tadd_to_variable = { other = var:my_count }\n"
           "\tvar:my_count = { }\n"
           "}\n"},
          {"mod/common/dynamic_modifiers/d.txt", "d_mod = {\n\tpolitical_power_gain = var:my_count\n}\n"},
          {"mod/localisation/english/v_l_english.yml",
           "l_english:\n"
           " v_key:0 \"Count: [?my_count|0]\"\n"
           " v_two:0 \"[?my_count] of [?ROOT.my_count|0] and [?my_event.1.my_count]\"\n"
           " my_count:0 \"my_count\"\n"}};
}

const std::string kGlobalScript =
    "v_eff = {\n"
    "\tset_variable = { global.shared = 1 }\n"
    "\tset_variable = { shared = 2 }\n"
    "\tset_variable = { low_risk = 1 }\n"
    "}\n";
const std::string kGlobalText = "l_english:\n v_key:0 \"[?global.shared] [?shared]\"\n";

std::vector<TableFile> global_files() {
  return {{"game/common/scripted_effects/g.txt", "g_eff = { set_variable = { global.low_risk = 1 } }\n"},
          {"mod/common/scripted_effects/v.txt", kGlobalScript},
          {"mod/localisation/english/v_l_english.yml", kGlobalText}};
}

const std::string kSiteScript =
    "v_eff = {\n"
    "\tset_variable = { my_count = 1 }\n"
    "\tadd_to_variable = { other = var:my_count }\n"
    "\tadd_to_array = { global.picked = ROOT }\n"
    "\tset_variable = { qv = 1 }\n"
    "\tset_variable = { x = my_event.1.qv }\n"
    "}\n";
const std::string kSiteInterface =
    "guiTypes = {\n\ttext = \"[?global.picked^0.GetName] [?my_count]\" # [?global.picked]\n}\n";
const std::string kSiteScriptedGui =
    "s_gui = { properties = { p = { image = \"GFX_[?global.picked^1.GetNameDef]\" } } }\n";
const std::string kSiteText = "l_english:\n v_key:0 \"Count: [?my_count|0]\"\n";

std::vector<TableFile> site_files() {
  return {{"mod/common/scripted_effects/v.txt", kSiteScript},
          {"mod/interface/p.gui", kSiteInterface},
          {"mod/common/scripted_guis/s.txt", kSiteScriptedGui},
          {"mod/localisation/english/v_l_english.yml", kSiteText}};
}

const std::vector<std::string> kGameReadsLines = {
    "v_eff = {",
    "\tsave_event_target_as = my_target",
    "\tset_variable = { global.shared = 1 }",
    "\tset_variable = { shared = 2 }",
    "\tadd_to_variable = { other = var:global.shared }",
    "\tset_variable = { var:global.shared = 3 }",
    "\tcheck_variable = { x > var:global.shared }",
    "\tset_variable = { var = var:global.shared value = 1 }",
    "\tset_variable = { support_points = 1 }",
    "\tcheck_variable = { support_points > my_target.support_points }",
    "\tadd_to_variable = { my_target.support_points = 1 }",
    "\tset_variable = { my_s = GER }",
    "\tset_variable = { x = my_s.my_v }",
    "\tset_variable = { my_v = 1 }",
    "\tcheck_variable = { my_s.num_of_factories > 1 }",
    "\thas_variable = var:my_x",
    "\tset_variable = { my_x = 1 }",
    "\tclear_variable = var:my_x",
    "\thas_variable = var:only_typed",
    "}",
};
const std::vector<std::string> kGameReadsText = {
    "l_english:",
    " k:0 \"[?my_target.support_points|+0]\"",
    "# [?support_points] only a comment",
    " c:0 \"x\" # [?support_points]",
    " h:0 \"a # [?support_points]\"",
};

std::vector<TableFile> game_reads_files() {
  return {{"mod/common/scripted_effects/v.txt", joined(kGameReadsLines)},
          {"mod/localisation/english/v_l_english.yml", joined(kGameReadsText)}};
}

const std::vector<std::string> kReadPlaceLines = {
    "v_eff = {",
    "\tset_variable = { my_v = 1 }",
    "\tset_variable = { my_s = GER }",
    "\tadd_to_temp_array = { temp_a = my_v }",
    "\tadd_to_array = { my_arr = my_v }",
    "\tadd_political_power = ROOT.my_v",
    "\tGER = { add_political_power = GER.my_v }",
    "\tif = { limit = { tag = SWI.my_s } }",
    "\tadd_timed_idea = { idea = my_v days = my_v }",
    "\tset_country_flag = my_v",
    "}",
};

std::vector<TableFile> read_place_files() { return {{"mod/common/scripted_effects/v.txt", joined(kReadPlaceLines)}}; }

// A variable written behind a scope or with a target renames from each of
// its sites (set, read as a key, read as a value, tested), whether it is set
// only in that spelling or bare too; only the variable's part is the name.
TEST_F(E2eRename, ScopedSpellingsRenameFromEverySite) {
  const auto& rows = kScopedRows;
  const ScopedLines lines = scoped_lines();
  const std::vector<std::string>& effects = lines.effects;
  const std::vector<std::string>& triggers = lines.triggers;
  write_table(base, scoped_files());
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string g = file_uri(root / "common/scripted_effects/g.txt");
  const std::string t = file_uri(root / "common/scripted_triggers/t.txt");
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const std::string name = rows[i].name;
    const int line = static_cast<int>(i);
    std::vector<int> in_effects = columns_of(effects[i], name);
    // A global variable is a name of its own: the bare one set beside it stays.
    if (std::string_view(rows[i].spelling).starts_with("global.") && rows[i].bare_too) in_effects.pop_back();
    const std::vector<int> in_triggers = columns_of(triggers[i], name);
    EditsByFile expected;
    for (const int at : in_effects) expected[g].emplace(line, at, at + static_cast<int>(name.size()), "new_name");
    for (const int at : in_triggers) expected[t].emplace(line, at, at + static_cast<int>(name.size()), "new_name");
    std::vector<std::pair<std::string, int>> starts;
    for (std::size_t k = 0; k < 3; ++k) starts.emplace_back(g, in_effects[k]);
    starts.emplace_back(t, in_triggers[0]);
    for (const auto& [uri, at] : starts) {
      const std::string where = spelled(rows[i]) + (rows[i].bare_too ? " (bare too)" : "") + " at " +
                                std::to_string(at) + " of " + uri;
      const json prepared = ask(server, "textDocument/prepareRename", position_params(uri, line, at + 1));
      EXPECT_EQ(prepared["result"]["range"],
                json({{"start", {{"line", line}, {"character", at}}},
                      {"end", {{"line", line}, {"character", at + static_cast<int>(name.size())}}}}))
          << where << ": " << prepared.dump();
      const json answer = ask(server, "textDocument/rename", rename_params(uri, line, at + 1, "new_name"));
      EXPECT_EQ(edits_of(answer), expected) << where << ": " << answer.dump();
    }
  }
}

// Every spelling the game reads as the variable goes with it: "var = x" of
// any variable operation, "var:x" values wherever they stand, and "[?x]",
// "[?x|...]", "[?ROOT.x|...]" and "[?my_event.1.x]" (x read through a chain
// of scopes) in localisation texts.
TEST_F(E2eRename, EverySpellingOfAVariableGoesWithIt) {
  write_table(base, spelling_files());
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string v = file_uri(root / "common/scripted_effects/v.txt");
  const EditsByFile expected = {
      {v, {{1, 18, 26, "new_count"}, {2, 30, 38, "new_count"}, {3, 33, 41, "new_count"}, {4, 5, 13, "new_count"}}},
      {file_uri(root / "common/dynamic_modifiers/d.txt"), {{1, 28, 36, "new_count"}}},
      {file_uri(root / "localisation/english/v_l_english.yml"),
       {{1, 19, 27, "new_count"}, {2, 12, 20, "new_count"}, {2, 32, 40, "new_count"}, {2, 61, 69, "new_count"}}},
  };
  struct Start {
    const char* what;
    int line, character;
  };
  for (const Start& start : {Start{"set", 1, 20}, Start{"var argument", 2, 32}, Start{"typed value", 3, 36}}) {
    const json answer = ask(server, "textDocument/rename", rename_params(v, start.line, start.character, "new_count"));
    EXPECT_EQ(edits_of(answer), expected) << start.what << ": " << answer.dump();
  }
}

// (line, start) of every location of a references or definition answer, by URI.
std::set<std::tuple<std::string, int, int>> places_of(const json& answer) {
  std::set<std::tuple<std::string, int, int>> out;
  if (answer.contains("result") && answer["result"].is_array())
    for (const json& location : answer["result"])
      out.emplace(location["uri"], location["range"]["start"]["line"], location["range"]["start"]["character"]);
  return out;
}

// The placeholder of a prepareRename answer; null when it has none.
json placeholder_of(const json& prepared) {
  const json& result = prepared.contains("result") ? prepared["result"] : json();
  return result.is_object() && result.contains("placeholder") ? result["placeholder"] : json();
}

// prepareRename, rename and references from one site agree: the placeholder,
// the edits, and the places of those edits. `ask(method, params)` asks the
// server.
template <class Ask>
void expect_rename_and_references(const Ask& ask, const std::string& what, const std::string& uri, int line,
                                  int character, const json& placeholder, const EditsByFile& edits) {
  const json prepared = ask("textDocument/prepareRename", position_params(uri, line, character));
  EXPECT_EQ(placeholder_of(prepared), placeholder) << what << ": " << prepared.dump();
  const json answer = ask("textDocument/rename", rename_params(uri, line, character, "n"));
  EXPECT_EQ(edits_of(answer), edits) << what << ": " << answer.dump();
  json params = position_params(uri, line, character);
  params["context"] = {{"includeDeclaration", true}};
  std::set<std::tuple<std::string, int, int>> sites;
  for (const auto& [file, file_edits] : edits)
    for (const Edit& edit : file_edits) sites.emplace(file, std::get<0>(edit), std::get<1>(edit));
  const json listed = ask("textDocument/references", params);
  EXPECT_EQ(places_of(listed), sites) << what << ": " << listed.dump();
}

// An idea, a scripted effect and a variable of one spelling are three
// names: a rename (and references) from any place of one edits (and lists)
// that one's places alone, an idea's texts with the idea.
TEST_F(E2eRename, AnIdeaAnEffectAndAVariableOfOneSpellingRenameApart) {
  const std::string idea_text =
      "ideas = {\n\tcountry = {\n\t\tshared_n = {\n\t\t\tallowed = { always = yes }\n\t\t}\n\t}\n}\n";
  const std::string effect_text =
      "shared_n = {\n"
      "\tset_variable = { shared_n = 1 }\n"
      "}\n"
      "use_n = {\n"
      "\tshared_n = yes\n"
      "\tadd_ideas = shared_n\n"
      "\tif = { limit = { check_variable = { shared_n > 0 } } add_stability = 0.1 }\n"
      "}\n";
  const std::string text_text = "\xEF\xBB\xBFl_english:\n shared_n:0 \"Shared\"\n shared_n_desc:0 \"Set to [?shared_n]\"\n";
  write(root / "common/ideas/i.txt", idea_text);
  write(root / "common/scripted_effects/s.txt", effect_text);
  write(root / "localisation/english/s_l_english.yml", text_text);
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string ideas = file_uri(root / "common/ideas/i.txt");
  const std::string effects = file_uri(root / "common/scripted_effects/s.txt");
  const std::string texts = file_uri(root / "localisation/english/s_l_english.yml");
  // References read the document under the cursor from the editor.
  notify_open(server, ideas, idea_text);
  notify_open(server, effects, effect_text);
  notify_open(server, texts, text_text);
  const EditsByFile idea = {{ideas, {{2, 2, 10, "renamed_n"}}},
                            {effects, {{5, 13, 21, "renamed_n"}}},
                            {texts, {{1, 1, 9, "renamed_n"}, {2, 1, 14, "renamed_n_desc"}}}};
  const EditsByFile effect = {{effects, {{0, 0, 8, "renamed_n"}, {4, 1, 9, "renamed_n"}}}};
  const EditsByFile variable = {{effects, {{1, 18, 26, "renamed_n"}, {6, 37, 45, "renamed_n"}}},
                                {texts, {{2, 27, 35, "renamed_n"}}}};
  // References list the name's places: an idea's own text key, not its description's.
  const std::set<std::tuple<std::string, int, int>> idea_places = {{ideas, 2, 2}, {effects, 5, 13}, {texts, 1, 1}};
  struct Row {
    const char* what;
    std::string uri;
    int line, character;
    const EditsByFile& edits;
  };
  const Row rows[] = {
      {"the idea's definition", ideas, 2, 4, idea},
      {"the idea's use", effects, 5, 15, idea},
      {"the effect's definition", effects, 0, 3, effect},
      {"the effect's call", effects, 4, 3, effect},
      {"the variable's set", effects, 1, 20, variable},
      {"the variable's test", effects, 6, 40, variable},
      {"the variable's text", texts, 2, 30, variable},
  };
  for (const Row& row : rows) {
    const json answer = ask(server, "textDocument/rename", rename_params(row.uri, row.line, row.character, "renamed_n"));
    EXPECT_EQ(edits_of(answer), row.edits) << row.what << ": " << answer.dump();
    std::set<std::tuple<std::string, int, int>> places;
    for (const auto& [uri, edits] : row.edits)
      for (const auto& [line, start, end, text] : edits) places.emplace(uri, line, start);
    if (&row.edits == &idea) places = idea_places;
    json params = position_params(row.uri, row.line, row.character);
    params["context"] = {{"includeDeclaration", true}};
    const json listed = ask(server, "textDocument/references", params);
    EXPECT_EQ(places_of(listed), places) << row.what << ": " << listed.dump();
  }
}

// A scripted effect and a scripted trigger share a name: a call is the
// effect's in a block of effects (an effect's body, `complete_effect`) and
// the trigger's in a block of triggers (`limit`, `available`, a trigger's
// body). Each renames apart from any of its places, its definition with it.
// A leader ability shares a name with a scripted effect: its key stands only
// at its definition, so a call is never the ability's.
TEST_F(E2eRename, AScriptedEffectAndTriggerOfOneNameRenameApartByTheirBlocks) {
  const std::map<std::string, std::string> files = {
      {"common/scripted_effects/e.txt",
       "shared_x = { add_political_power = 1 }\n"
       "eff_body = {\n"
       "\tshared_x = yes\n"
       "\tif = { limit = { shared_x = yes } add_stability = 0.1 }\n"
       "\tfam_ability = yes\n"
       "\trandom_unit_leader = { has_ability = fam_ability }\n"
       "}\n"
       "fam_ability = { }\n"},
      {"common/scripted_triggers/t.txt", "shared_x = { always = yes }\ntrig_body = { shared_x = yes }\n"},
      {"common/decisions/d.txt",
       "cat = {\n\tdec = {\n\t\tavailable = { shared_x = yes }\n\t\tcomplete_effect = { shared_x = yes }\n\t}\n}\n"},
      {"common/abilities/a.txt", "ability = {\n\tfam_ability = { type = army_leader }\n}\n"},
  };
  for (const auto& [file, text] : files) write(root / file, text);
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  for (const auto& [file, text] : files) notify_open(server, file_uri(root / file), text);
  const std::string effects = file_uri(root / "common/scripted_effects/e.txt");
  const std::string triggers = file_uri(root / "common/scripted_triggers/t.txt");
  const std::string decisions = file_uri(root / "common/decisions/d.txt");
  const std::string abilities = file_uri(root / "common/abilities/a.txt");
  const EditsByFile effect = {{effects, {{0, 0, 8, "n"}, {2, 1, 9, "n"}}}, {decisions, {{3, 22, 30, "n"}}}};
  const EditsByFile trigger = {{effects, {{3, 18, 26, "n"}}},
                               {triggers, {{0, 0, 8, "n"}, {1, 14, 22, "n"}}},
                               {decisions, {{2, 16, 24, "n"}}}};
  const EditsByFile ability = {{abilities, {{1, 1, 12, "n"}}}, {effects, {{5, 38, 49, "n"}}}};
  const EditsByFile ability_effect = {{effects, {{4, 1, 12, "n"}, {7, 0, 11, "n"}}}};
  struct Row {
    const char* what;
    std::string uri;
    int line, character;
    const char* name;
    const EditsByFile& edits;
  };
  const Row rows[] = {
      {"the effect's definition", effects, 0, 3, "shared_x", effect},
      {"the effect's call in an effect", effects, 2, 3, "shared_x", effect},
      {"the effect's call in complete_effect", decisions, 3, 24, "shared_x", effect},
      {"the trigger's definition", triggers, 0, 3, "shared_x", trigger},
      {"the trigger's call in a limit", effects, 3, 20, "shared_x", trigger},
      {"the trigger's call in available", decisions, 2, 18, "shared_x", trigger},
      {"the trigger's call in a trigger", triggers, 1, 16, "shared_x", trigger},
      {"the ability's definition", abilities, 1, 3, "fam_ability", ability},
      {"the ability's use", effects, 5, 40, "fam_ability", ability},
      {"the effect named as the ability", effects, 4, 3, "fam_ability", ability_effect},
  };
  const auto asking = [&](const std::string& method, const json& params) { return ask(server, method, params); };
  for (const Row& row : rows)
    expect_rename_and_references(asking, row.what, row.uri, row.line, row.character, row.name, row.edits);
}

// A call in a block whose kind the server cannot tell names the scripted
// effect and the scripted trigger of its name alike: while both exist,
// neither is renamed, and the refusal names the call; a name of one family
// alone renames there.
TEST_F(E2eRename, ACallOfUnknownKindStopsTheRenameOfANameBothFamiliesDefine) {
  write(root / "common/scripted_effects/e.txt", "both_x = { }\nlone_e = { }\n");
  write(root / "common/scripted_triggers/t.txt", "both_x = { always = yes }\n");
  write(root / "common/mod_things/m.txt", "thing = {\n\tboth_x = yes\n\tlone_e = yes\n}\n");
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string refused =
      "\"both_x\" is called in common/mod_things/m.txt of the workspace, line 2, in a block that may hold effects or "
      "triggers, and both a scripted effect and a scripted trigger have that name; it cannot be renamed here";
  for (const auto& [file, character] : {std::pair("common/scripted_effects/e.txt", 2),
                                        std::pair("common/scripted_triggers/t.txt", 2),
                                        std::pair("common/mod_things/m.txt", -1)}) {
    SCOPED_TRACE(file);
    const std::string uri = file_uri(root / file);
    const json answer = character < 0 ? ask(server, "textDocument/rename", rename_params(uri, 1, 3, "n"))
                                      : ask(server, "textDocument/rename", rename_params(uri, 0, character, "n"));
    EXPECT_EQ(answer["error"]["message"], refused) << answer.dump();
  }
  const EditsByFile lone = {{file_uri(root / "common/scripted_effects/e.txt"), {{1, 0, 6, "n"}}},
                            {file_uri(root / "common/mod_things/m.txt"), {{2, 1, 7, "n"}}}};
  EXPECT_EQ(edits_of(ask(server, "textDocument/rename",
                         rename_params(file_uri(root / "common/scripted_effects/e.txt"), 1, 2, "n"))),
            lone);
}

// A new name that only another kind of name uses renames: a key of
// portraits (a character's, one of its instances', a new unit's officer's,
// a generated character's, an order of battle's officer's), an AI plan's
// research, a state's manpower, an effect's arguments, a game scripted
// trigger's name for an effect and a game scripted effect's for a trigger.
// A new name the family itself uses in the game is refused.
TEST_F(E2eRename, ANewNameOnlyOtherKindsUseRenames) {
  write(base / "game/common/characters/CRO.txt",
        "characters = {\n\tCRO_x = {\n\t\tportraits = {\n\t\t\tnavy = { large = p }\n\t\t\tarmy = { large = p }\n"
        "\t\t}\n\t}\n}\n");
  write(base / "game/common/characters/DEN.txt",
        "characters = {\n\tDEN_x = {\n\t\tinstance = {\n\t\t\tportraits = {\n\t\t\t\tcivilian = { large = p }\n"
        "\t\t\t\tarmy = { large = p }\n\t\t\t\tnavy = { large = p }\n\t\t\t}\n\t\t}\n\t}\n}\n");
  write(base / "game/common/ai_strategy_plans/p.txt", "plan = {\n\tresearch = { x = 1 }\n}\n");
  write(base / "game/history/states/1.txt", "state = {\n\tid = 1\n\tmanpower = 100\n\thistory = { owner = GER }\n}\n");
  write(base / "game/common/scripted_effects/g.txt",
        "game_eff = { set_portraits = { civilian = { large = p } } }\ngame_eff_user = { game_eff = yes }\n");
  write(base / "game/common/scripted_triggers/g.txt", "game_trig = { always = yes }\n");
  write(base / "game/common/decisions/g.txt",
        "c = {\n\td = {\n\t\tavailable = { game_trig = yes }\n\t\tcomplete_effect = {\n\t\t\tgame_eff = yes\n"
        "\t\t\tdamage_units = { army = no navy = yes }\n"
        "\t\t\tcreate_unit = { officer = { portraits = { army = { large = p } } } }\n\t\t}\n\t}\n}\n");
  write(base / "game/history/general/g.txt",
        "every_possible_country = {\n\tgenerate_character = {\n\t\tportraits = { civilian = { large = p } }\n\t}\n}\n");
  write(base / "game/history/units/GER_1936.txt",
        "units = {\n\tdivision = {\n\t\tofficer = {\n\t\t\tportraits = { army = { large = p } navy = { large = p } }\n"
        "\t\t}\n\t}\n}\n");
  write(root / "common/scripted_effects/m.txt", "mod_eff = { }\nuse = { mod_eff = yes }\n");
  write(root / "common/scripted_triggers/m.txt", "mod_trig = { always = yes }\nuse_t = { mod_trig = yes }\n");
  LspProcess server({}, root);
  ASSERT_NO_FATAL_FAILURE(start_over_game_and_dependency(server));
  const std::string effects = file_uri(root / "common/scripted_effects/m.txt");
  const std::string triggers = file_uri(root / "common/scripted_triggers/m.txt");
  struct Row {
    std::string uri;
    std::string name;
    std::string message;  // empty: renamed
  };
  const Row rows[] = {
      {effects, "navy", ""},
      {effects, "army", ""},
      {effects, "civilian", ""},
      {effects, "research", ""},
      {effects, "manpower", ""},
      {effects, "game_trig", ""},
      {triggers, "game_eff", ""},
      {effects, "game_eff", "\"game_eff\" is already defined in common/scripted_effects/g.txt of the game"},
      {triggers, "game_trig", "\"game_trig\" is already defined in common/scripted_triggers/g.txt of the game"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const json answer = ask(server, "textDocument/rename", rename_params(row.uri, 0, 2, row.name));
    if (row.message.empty()) {
      const std::string old_name = row.uri == effects ? "mod_eff" : "mod_trig";
      const int call = row.uri == effects ? 8 : 10;
      const EditsByFile renamed = {
          {row.uri, {{0, 0, static_cast<int>(old_name.size()), row.name},
                     {1, call, call + static_cast<int>(old_name.size()), row.name}}}};
      EXPECT_EQ(edits_of(answer), renamed) << answer.dump();
    } else {
      EXPECT_EQ(answer["error"]["message"], row.message) << answer.dump();
    }
  }
}

// The script blocks of definitions, in the nesting the game writes them,
// each holding calls of its kind: a scripted effect's calls in an
// operation's outcomes, a raid's effects, a compliance level's `on_enable`
// and a diplomatic action's effects; a scripted trigger's in an advisor's
// `do_effect`, a civil war's and a transfer's trigger arguments, an
// operation's target test, a raid's tests, a diplomatic action's tests and
// weights, a reward's weight, a unit leader trait's tests and weight, an
// autonomy level's garrison wish and the tests of equipment and buildings;
// a character scope in an operation's outcome and a diplomatic action's
// effect. `same_x` names a scripted effect and a scripted trigger, called
// beside `mod_eff` and beside `mod_trig`. Each name renames, is listed and
// is prepared from every one of its places, and from none of the other's.
TEST_F(E2eRename, CallsInTheScriptBlocksOfDefinitionsGoWithTheirFamily) {
  const std::map<std::string, std::string> files = {
      {"common/scripted_effects/e.txt", "mod_eff = { add_political_power = 1 }\nsame_x = { add_stability = 0.1 }\n"},
      {"common/scripted_triggers/t.txt", "mod_trig = { always = yes }\nsame_x = { always = yes }\n"},
      {"common/characters/c.txt",
       "characters = {\n"
       "\tMOD_char = {\n"
       "\t\tadvisor = {\n"
       "\t\t\tslot = political_advisor\n"
       "\t\t\tidea_token = MOD_char_token\n"
       "\t\t\tdo_effect = { mod_trig = yes same_x = yes }\n"
       "\t\t}\n"
       "\t}\n"
       "}\n"},
      {"common/ideas/i.txt",
       "ideas = {\n"
       "\tpolitical_advisor = {\n"
       "\t\tMOD_idea = {\n"
       "\t\t\tdo_effect = { mod_trig = yes same_x = yes }\n"
       "\t\t}\n"
       "\t}\n"
       "}\n"},
      {"common/decisions/d.txt",
       "MOD_category = {\n"
       "\tMOD_decision = {\n"
       "\t\tcomplete_effect = {\n"
       "\t\t\tstart_civil_war = {\n"
       "\t\t\t\tideology = fascism\n"
       "\t\t\t\tkeep_unit_leaders_trigger = { mod_trig = yes same_x = yes }\n"
       "\t\t\t\tstates_filter = { mod_trig = yes same_x = yes }\n"
       "\t\t\t}\n"
       "\t\t\ttransfer_units_fraction = {\n"
       "\t\t\t\ttarget = ROOT\n"
       "\t\t\t\tkeep_unit_leaders_trigger = { mod_trig = yes same_x = yes }\n"
       "\t\t\t\tstates_filter = { mod_trig = yes same_x = yes }\n"
       "\t\t\t}\n"
       "\t\t}\n"
       "\t}\n"
       "}\n"},
      {"common/operations/o.txt",
       "MOD_operation = {\n"
       "\tselection_target_state = { mod_trig = yes same_x = yes }\n"
       "\toutcome_execute = {\n"
       "\t\tmod_eff = yes same_x = yes\n"
       "\t\tMOD_char = { set_character_flag = moved }\n"
       "\t}\n"
       "\toutcome_extra_execute = { mod_eff = yes same_x = yes }\n"
       "\toutcome_potential = { mod_eff = yes same_x = yes }\n"
       "}\n"},
      {"common/raids/r.txt",
       "types = {\n"
       "\tMOD_raid = {\n"
       "\t\tshow_target = { mod_trig = yes same_x = yes }\n"
       "\t\tlaunchable = { mod_trig = yes same_x = yes }\n"
       "\t\tsuccess_levels = {\n"
       "\t\t\tsuccess = {\n"
       "\t\t\t\tvictim_effects = { mod_eff = yes same_x = yes }\n"
       "\t\t\t\tactor_effects = { mod_eff = yes same_x = yes }\n"
       "\t\t\t}\n"
       "\t\t}\n"
       "\t}\n"
       "}\n"},
      {"common/resistance_compliance_modifiers/m.txt", "MOD_compliance = {\n\ton_enable = { mod_eff = yes same_x = yes }\n}\n"},
      {"common/scripted_diplomatic_actions/a.txt",
       "scripted_diplomatic_actions = {\n"
       "\tMOD_action = {\n"
       "\t\tselectable = { mod_trig = yes same_x = yes }\n"
       "\t\ton_sent_effect = {\n"
       "\t\t\tmod_eff = yes same_x = yes\n"
       "\t\t\tMOD_char = { set_character_flag = sent }\n"
       "\t\t}\n"
       "\t\treject_effect = { mod_eff = yes same_x = yes }\n"
       "\t\tai_acceptance = {\n"
       "\t\t\tMOD_reason = {\n"
       "\t\t\t\tbase = 1\n"
       "\t\t\t\tmodifier = { mod_trig = yes same_x = yes add = 1 }\n"
       "\t\t\t}\n"
       "\t\t}\n"
       "\t\tai_desire = {\n"
       "\t\t\tbase = 1\n"
       "\t\t\tmodifier = { mod_trig = yes same_x = yes add = 1 }\n"
       "\t\t}\n"
       "\t}\n"
       "}\n"},
      {"common/special_projects/prototype_rewards/p.txt",
       "MOD_reward = {\n\tweight = {\n\t\tbase = 1\n\t\tmodifier = { mod_trig = yes same_x = yes factor = 2 }\n\t}\n}\n"},
      {"common/unit_leader/l.txt",
       "leader_traits = {\n"
       "\tMOD_trait = {\n"
       "\t\tgain_xp = { mod_trig = yes same_x = yes }\n"
       "\t\tgain_xp_leader = { mod_trig = yes same_x = yes }\n"
       "\t\tnew_commander_weight = {\n"
       "\t\t\tmodifier = { mod_trig = yes same_x = yes factor = 2 }\n"
       "\t\t}\n"
       "\t}\n"
       "}\n"},
      {"common/autonomous_states/s.txt",
       "autonomy_state = {\n\tid = MOD_autonomy\n\tai_overlord_wants_garrison = { mod_trig = yes same_x = yes }\n}\n"},
      {"common/units/equipment/q.txt",
       "equipments = {\n"
       "\tMOD_equipment = {\n"
       "\t\tcan_be_produced = { mod_trig = yes same_x = yes }\n"
       "\t\tcan_be_lend_leased = { mod_trig = yes same_x = yes }\n"
       "\t}\n"
       "}\n"},
      {"common/buildings/b.txt", "buildings = {\n\tMOD_building = {\n\t\tdlc_allowed = { mod_trig = yes same_x = yes }\n\t}\n}\n"},
  };
  for (const auto& [file, text] : files) write(root / file, text);
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  // References read the document under the cursor from the editor.
  for (const auto& [file, text] : files) notify_open(server, file_uri(root / file), text);

  // The places of `name` as a whole word, in the lines `takes` takes.
  const auto places = [&](const std::string& name, const auto& takes) {
    EditsByFile out;
    const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (const auto& [file, text] : files) {
      int line = 0;
      for (std::size_t begin = 0; begin < text.size(); ++line) {
        const std::size_t end = text.find('\n', begin);
        const std::string row = text.substr(begin, end - begin);
        for (std::size_t at = row.find(name); at != std::string::npos; at = row.find(name, at + 1)) {
          const std::size_t after = at + name.size();
          if ((at == 0 || !word(row[at - 1])) && (after == row.size() || !word(row[after])) && takes(file, row))
            out[file_uri(root / file)].emplace(line, static_cast<int>(at), static_cast<int>(after), "n");
        }
        begin = end == std::string::npos ? text.size() : end + 1;
      }
    }
    return out;
  };
  const auto anywhere = [](const std::string&, const std::string&) { return true; };
  // `same_x` as an effect: its definition and the calls beside `mod_eff`.
  const auto beside = [](const char* call, const char* definitions) {
    return [=](const std::string& file, const std::string& row) {
      return file == definitions || row.find(call) != std::string::npos;
    };
  };
  const EditsByFile effect = places("mod_eff", anywhere);
  const EditsByFile trigger = places("mod_trig", anywhere);
  const EditsByFile character = places("MOD_char", anywhere);
  const EditsByFile same_effect = places("same_x", beside("mod_eff", "common/scripted_effects/e.txt"));
  const EditsByFile same_trigger = places("same_x", beside("mod_trig", "common/scripted_triggers/t.txt"));
  ASSERT_EQ(effect.size(), 5u);
  ASSERT_EQ(trigger.size(), 12u);
  ASSERT_EQ(character.size(), 3u);
  const auto asking = [&](const std::string& method, const json& params) { return ask(server, method, params); };
  for (const auto& [name, edits] : {std::pair("mod_eff", &effect), std::pair("mod_trig", &trigger),
                                    std::pair("MOD_char", &character), std::pair("same_x", &same_effect),
                                    std::pair("same_x", &same_trigger)})
    for (const auto& [uri, sites] : *edits)
      for (const Edit& site : sites)
        expect_rename_and_references(asking, uri + ":" + std::to_string(std::get<0>(site)) + " " + name, uri,
                                     std::get<0>(site), std::get<1>(site) + 1, name, *edits);
}

// A character shares its spelling with a variable and an idea: a key names
// the character as its definition or a character scope, never where a
// variable operation reads a variable's name or an idea is defined. Each
// renames apart, from any of its places.
TEST_F(E2eRename, ACharacterAVariableAndAnIdeaOfOneSpellingRenameApart) {
  const std::map<std::string, std::string> files = {
      {"common/characters/c.txt", "characters = {\n\tshared_c = { }\n}\n"},
      {"common/ideas/i.txt", "ideas = {\n\tcountry = {\n\t\tshared_c = { }\n\t}\n}\n"},
      {"common/scripted_effects/e.txt",
       "eff = {\n"
       "\tset_variable = { shared_c = 1 }\n"
       "\tif = { limit = { check_variable = { shared_c > 0 } } }\n"
       "\tshared_c = { add_political_power = 1 }\n"
       "}\n"},
  };
  for (const auto& [file, text] : files) write(root / file, text);
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  // References read the document under the cursor from the editor.
  for (const auto& [file, text] : files) notify_open(server, file_uri(root / file), text);
  const std::string characters = file_uri(root / "common/characters/c.txt");
  const std::string ideas = file_uri(root / "common/ideas/i.txt");
  const std::string effects = file_uri(root / "common/scripted_effects/e.txt");
  const EditsByFile character = {{characters, {{1, 1, 9, "n"}}}, {effects, {{3, 1, 9, "n"}}}};
  const EditsByFile variable = {{effects, {{1, 18, 26, "n"}, {2, 37, 45, "n"}}}};
  const EditsByFile idea = {{ideas, {{2, 2, 10, "n"}}}};
  struct Row {
    const char* what;
    std::string uri;
    int line, character;
    const EditsByFile& edits;
  };
  const Row rows[] = {
      {"the character's definition", characters, 1, 3, character},
      {"the character's scope", effects, 3, 3, character},
      {"the variable's set", effects, 1, 20, variable},
      {"the variable's test", effects, 2, 40, variable},
      {"the idea's definition", ideas, 2, 4, idea},
  };
  const auto asking = [&](const std::string& method, const json& params) { return ask(server, method, params); };
  for (const Row& row : rows)
    expect_rename_and_references(asking, row.what, row.uri, row.line, row.character, "shared_c", row.edits);
}

// "global.x" and "x" are two variables: each is shown, found and renamed
// apart, from its script sites and its "[?...]" sites alike. A game that
// writes only "global.low_risk" leaves the workspace's own "low_risk" its own.
TEST_F(E2eRename, AGlobalVariableIsANameOfItsOwn) {
  write_table(base, global_files());
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize({{"gamePath", (base / "game").string()}}, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string v = file_uri(root / "common/scripted_effects/v.txt");
  const std::string yml = file_uri(root / "localisation/english/v_l_english.yml");
  notify_open(server, v, kGlobalScript);
  notify_open(server, yml, kGlobalText);
  const EditsByFile global = {{v, {{1, 25, 31, "n"}}}, {yml, {{1, 19, 25, "n"}}}};
  const EditsByFile bare = {{v, {{2, 18, 24, "n"}}}, {yml, {{1, 29, 35, "n"}}}};
  struct Row {
    const char* what;
    std::string uri;
    int line, character;
    const EditsByFile& edits;
    const char* title;  // of the hover's variable section
  };
  const Row rows[] = {
      {"global, set", v, 1, 27, global, "Variable: global.shared"},
      {"bare, set", v, 2, 20, bare, "Variable: shared\\n"},
      {"global, in a text", yml, 1, 21, global, "Variable: global.shared"},
      {"bare, in a text", yml, 1, 31, bare, "Variable: shared\\n"},
  };
  const auto asking = [&](const std::string& method, const json& params) { return ask(server, method, params); };
  for (const Row& row : rows) {
    expect_rename_and_references(asking, row.what, row.uri, row.line, row.character, "shared", row.edits);
    const std::string hover = ask(server, "textDocument/hover", position_params(row.uri, row.line, row.character)).dump();
    const std::size_t section = hover.find(row.title);
    EXPECT_NE(section, std::string::npos) << row.what << ": " << hover;
    // Its two sites, so two file links, and the two places of definition.
    if (section != std::string::npos) {
      const std::string links = hover.substr(section, hover.find("###", section) - section);
      std::size_t count = 0;
      for (std::size_t at = links.find("]("); at != std::string::npos; at = links.find("](", at + 2)) ++count;
      EXPECT_EQ(count, 2u) << row.what << ": " << hover;
    }
    std::set<std::tuple<std::string, int, int>> sites;
    for (const auto& [file, file_edits] : row.edits)
      for (const Edit& edit : file_edits) sites.emplace(file, std::get<0>(edit), std::get<1>(edit));
    EXPECT_EQ(places_of(ask(server, "textDocument/definition", position_params(row.uri, row.line, row.character))),
              sites)
        << row.what;
  }
  const json low = ask(server, "textDocument/rename", rename_params(v, 3, 20, "lower_risk"));
  EXPECT_EQ(edits_of(low), (EditsByFile{{v, {{3, 18, 26, "lower_risk"}}}})) << low.dump();
}

// Every site a rename edits is a place to start from, and the same sites
// answer every request: "var:x", "[?x|0]" in a localisation text, "[?x]"
// inside an interface text and a quoted script string, and a value that
// reads the variable through a chain of scopes.
TEST_F(E2eRename, EverySiteOfAVariableAnswersTheSame) {
  const std::string& text = kSiteScript;
  const std::string& gui_text = kSiteInterface;
  const std::string& sgui_text = kSiteScriptedGui;
  write_table(base, site_files());
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string v = file_uri(root / "common/scripted_effects/v.txt");
  const std::string gui = file_uri(root / "interface/p.gui");
  const std::string sgui = file_uri(root / "common/scripted_guis/s.txt");
  const std::string yml = file_uri(root / "localisation/english/v_l_english.yml");
  notify_open(server, v, text);
  notify_open(server, gui, gui_text);
  notify_open(server, sgui, sgui_text);
  notify_open(server, yml, kSiteText);
  const int in_gui = static_cast<int>(gui_text.find("[?my_count]") - gui_text.find('\t') + 2);
  const int picked_gui = static_cast<int>(gui_text.find("picked") - gui_text.find('\t'));
  const int picked_sgui = static_cast<int>(sgui_text.find("picked"));
  const EditsByFile count = {{v, {{1, 18, 26, "n"}, {2, 33, 41, "n"}}}, {yml, {{1, 19, 27, "n"}}},
                             {gui, {{1, in_gui, in_gui + 8, "n"}}}};
  const EditsByFile picked = {{v, {{3, 25, 31, "n"}}}, {gui, {{1, picked_gui, picked_gui + 6, "n"}}},
                              {sgui, {{0, picked_sgui, picked_sgui + 6, "n"}}}};
  const EditsByFile qv = {{v, {{4, 18, 20, "n"}, {5, 33, 35, "n"}}}};
  struct Row {
    const char* what;
    std::string uri;
    int line, character;
    const EditsByFile& edits;
    const char* title;  // of the hover's variable section
  };
  const Row rows[] = {
      {"set", v, 1, 20, count, "Variable: my_count"},
      {"typed value", v, 2, 35, count, "Variable: my_count"},
      {"localisation text", yml, 1, 21, count, "Variable: my_count"},
      {"interface text", gui, 1, in_gui + 1, count, "Variable: my_count"},
      {"array, set", v, 3, 27, picked, "Variable: global.picked"},
      {"array, interface text", gui, 1, picked_gui + 1, picked, "Variable: global.picked"},
      {"array, quoted script string", sgui, 0, picked_sgui + 1, picked, "Variable: global.picked"},
      {"set beside a chain", v, 4, 19, qv, "Variable: qv"},
      {"read through a chain", v, 5, 34, qv, "Variable: qv"},
  };
  const auto asking = [&](const std::string& method, const json& params) { return ask(server, method, params); };
  for (const Row& row : rows) {
    const std::string& first_uri = row.edits.begin()->first;
    const Edit& first = *row.edits.begin()->second.begin();
    const std::string name = row.edits == qv ? "qv" : row.edits == count ? "my_count" : "picked";
    expect_rename_and_references(asking, row.what, row.uri, row.line, row.character, name, row.edits);
    const std::string hover = ask(server, "textDocument/hover", position_params(row.uri, row.line, row.character)).dump();
    EXPECT_NE(hover.find(row.title), std::string::npos) << row.what << ": " << hover;
    const auto defined =
        places_of(ask(server, "textDocument/definition", position_params(row.uri, row.line, row.character)));
    EXPECT_TRUE(std::any_of(defined.begin(), defined.end(), [&](const auto& place) {
      return std::get<0>(place) == first_uri && std::get<1>(place) == std::get<0>(first);
    })) << row.what;
  }
}

// A variable is read wherever the game takes a number: an effect or a
// trigger that takes one, an item of a block that does ("end" of a loop),
// and the right side of a comparison under any key; one that holds a scope
// wherever the game takes a scope target ("is_ally_with = x"); and a typed
// one wherever it stands ("y@var:x", a random list's "temp_var:x"). Rename
// edits each such site with the variable, and references list them, from
// its set line and from a read alike; a value negated ("-x") reads x.
TEST_F(E2eRename, AVariableIsReadWhereverTheGameTakesANumberOrAScope) {
  struct Row {
    const char* what;
    std::vector<std::string> lines;  // of an effect's block
    const char* name;
    std::vector<int> starts;  // lines of the block to start from
  };
  const Row rows[] = {
      {"effects and triggers that take a number",
       {"set_variable = { my_v = 1 }", "set_stability = my_v", "add_threat = my_v", "add_research_slot = my_v",
        "air_experience = my_v", "add_fuel = my_v"},
       "my_v",
       {0, 2}},
      {"a loop's bounds and comparisons",
       {"set_temp_variable = { unit_goal = 3 }", "for_loop_effect = { start = 0 end = unit_goal value = i }",
        "if = { limit = { num_of_operatives < unit_goal } }", "if = { limit = { resistance > unit_goal } }"},
       "unit_goal",
       {0, 1, 2, 3}},
      {"a scope target, a typed target and a typed temporary",
       {"set_temp_variable = { occupier = THIS }", "if = { limit = { is_ally_with = occupier } }",
        "set_variable = { inited@var:occupier = 1 }", "random_list = { temp_var:occupier = { add_stability = 0.1 } }"},
       "occupier",
       {0, 1, 2, 3}},
      // The sign stays: the variable is the name after it.
      {"a negated value",
       {"set_variable = { neg_v = 1 }", "add_research_slot = -neg_v", "add_to_variable = { neg_v = -neg_v }"},
       "neg_v",
       {0, 1, 2}},
  };
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    std::string text = "v_eff = {\n";
    for (const std::string& line : rows[i].lines) text += "\t" + line + "\n";
    texts.push_back(text + "}\n");
    write(root / ("common/scripted_effects/v" + std::to_string(i) + ".txt"), texts.back());
  }
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const auto asking = [&](const std::string& method, const json& params) { return ask(server, method, params); };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    const std::string uri = file_uri(root / ("common/scripted_effects/v" + std::to_string(i) + ".txt"));
    notify_open(server, uri, texts[i]);
    const std::string name = row.name;
    // Every spelling of the name in the block is a site.
    EditsByFile edits;
    for (std::size_t l = 0; l < row.lines.size(); ++l)
      for (auto at = row.lines[l].find(name); at != std::string::npos; at = row.lines[l].find(name, at + 1))
        edits[uri].emplace(static_cast<int>(l) + 1, static_cast<int>(at) + 1, static_cast<int>(at + name.size()) + 1,
                           "n");
    for (const int start : row.starts) {
      const int character = static_cast<int>(row.lines[start].find(name)) + 2;
      expect_rename_and_references(asking, std::string(row.what) + ", from line " + std::to_string(start), uri,
                                   start + 1, character, name, edits);
    }
  }
}

// Every spelling of a variable as the game reads it answers every request
// alike: "var:global.x" is the global variable; the last part after a scope
// chain is the variable, and a part that holds the scope of a later one is a
// variable too; "var:x" as the name of "has_variable" and "clear_variable"
// is x; a localisation comment holds no site.
TEST_F(E2eRename, EverySpellingOfAVariableAnswersAsTheGameReadsIt) {
  const std::vector<std::string>& lines = kGameReadsLines;
  const std::vector<std::string>& yml_lines = kGameReadsText;
  const std::string text = joined(lines);
  const std::string yml_text = joined(yml_lines);
  write_table(base, game_reads_files());
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string v = file_uri(root / "common/scripted_effects/v.txt");
  const std::string yml = file_uri(root / "localisation/english/v_l_english.yml");
  notify_open(server, v, text);
  notify_open(server, yml, yml_text);
  // The edit of the `nth` (from 0) `name` of a line.
  auto edit = [](const std::vector<std::string>& in, int line, const std::string& name, int nth = 0) {
    std::size_t at = in[line].find(name);
    while (nth-- > 0) at = in[line].find(name, at + name.size());
    return Edit{line, static_cast<int>(at), static_cast<int>(at + name.size()), "n"};
  };
  const EditsByFile global = {{v, {edit(lines, 2, "shared"), edit(lines, 4, "shared"), edit(lines, 5, "shared"),
                                   edit(lines, 6, "shared"), edit(lines, 7, "shared")}}};
  const EditsByFile shared = {{v, {edit(lines, 3, "shared")}}};
  const EditsByFile points = {{v,
                               {edit(lines, 8, "support_points"), edit(lines, 9, "support_points"),
                                edit(lines, 9, "support_points", 1), edit(lines, 10, "support_points")}},
                              {yml, {edit(yml_lines, 1, "support_points"), edit(yml_lines, 4, "support_points")}}};
  const EditsByFile my_s = {{v, {edit(lines, 11, "my_s"), edit(lines, 12, "my_s"), edit(lines, 14, "my_s")}}};
  const EditsByFile my_v = {{v, {edit(lines, 12, "my_v"), edit(lines, 13, "my_v")}}};
  const EditsByFile my_x = {{v, {edit(lines, 15, "my_x"), edit(lines, 16, "my_x"), edit(lines, 17, "my_x")}}};
  const EditsByFile typed = {{v, {edit(lines, 18, "only_typed")}}};
  struct Row {
    const char* what;
    const EditsByFile& edits;
    std::string uri;
    int line;
    const char* at;  // the name the cursor stands on, in that line
    int nth;
    const char* placeholder;
    const char* title;  // of the hover's variable section
  };
  const Row rows[] = {
      {"global, set", global, v, 2, "shared", 0, "shared", "Variable: global.shared\\n"},
      {"global, typed value", global, v, 4, "shared", 0, "shared", "Variable: global.shared\\n"},
      {"global, typed key", global, v, 5, "shared", 0, "shared", "Variable: global.shared\\n"},
      {"global, typed compared", global, v, 6, "shared", 0, "shared", "Variable: global.shared\\n"},
      {"global, typed name item", global, v, 7, "shared", 0, "shared", "Variable: global.shared\\n"},
      {"country variable beside it", shared, v, 3, "shared", 0, "shared", "Variable: shared\\n"},
      {"set", points, v, 8, "support_points", 0, "support_points", "Variable: support_points\\n"},
      {"through an event target, read", points, v, 9, "support_points", 1, "support_points",
       "Variable: support_points\\n"},
      {"through an event target, changed", points, v, 10, "support_points", 0, "support_points",
       "Variable: support_points\\n"},
      {"through an event target, in a text", points, yml, 1, "support_points", 0, "support_points",
       "Variable: support_points\\n"},
      {"a \"#\" inside a text", points, yml, 4, "support_points", 0, "support_points",
       "Variable: support_points\\n"},
      {"holding a scope, set", my_s, v, 11, "my_s", 0, "my_s", "Variable: my_s\\n"},
      {"holding a scope, read first", my_s, v, 12, "my_s", 0, "my_s", "Variable: my_s\\n"},
      {"holding a scope, before a game variable", my_s, v, 14, "my_s", 0, "my_s", "Variable: my_s\\n"},
      {"read through a variable", my_v, v, 12, "my_v", 0, "my_v", "Variable: my_v\\n"},
      {"typed, tested", my_x, v, 15, "my_x", 0, "my_x", "Variable: my_x\\n"},
      {"typed, cleared", my_x, v, 17, "my_x", 0, "my_x", "Variable: my_x\\n"},
      {"typed, no other site", typed, v, 18, "only_typed", 0, "only_typed", "Variable: only_typed\\n"},
  };
  const auto asking = [&](const std::string& method, const json& params) { return ask(server, method, params); };
  for (const Row& row : rows) {
    const auto& in = row.uri == yml ? yml_lines : lines;
    const int character = std::get<1>(edit(in, row.line, row.at, row.nth)) + 1;
    expect_rename_and_references(asking, row.what, row.uri, row.line, character, row.placeholder, row.edits);
    // Definition and hover list the same places (DefinitionAndHoverListWhereReferencesAndRenameGo).
    const std::string hover = ask(server, "textDocument/hover", position_params(row.uri, row.line, character)).dump();
    EXPECT_NE(hover.find(row.title), std::string::npos) << row.what << ": " << hover;
  }
  // A comment of a localisation file is no site.
  for (const int line : {2, 3}) {
    const int character = std::get<1>(edit(yml_lines, line, "support_points")) + 1;
    const std::string hover = ask(server, "textDocument/hover", position_params(yml, line, character)).dump();
    EXPECT_EQ(hover.find("Variable: "), std::string::npos) << line << ": " << hover;
    const json prepared = ask(server, "textDocument/prepareRename", position_params(yml, line, character));
    EXPECT_FALSE(prepared.contains("result") && prepared["result"].is_object()) << line << ": " << prepared.dump();
  }
  // Workspace symbols list each variable by its own name.
  for (const char* query : {"support_points", "my_x", "only_typed", "shared"}) {
    std::set<std::string> names;
    const json answer = ask(server, "workspace/symbol", {{"query", query}});
    for (const json& symbol : answer.value("result", json::array()))
      if (symbol.value("kind", 0) == 13) names.insert(symbol.value("name", ""));
    const std::set<std::string> expected =
        std::string_view(query) == "shared" ? std::set<std::string>{"global.shared", "shared"}
                                            : std::set<std::string>{query};
    EXPECT_EQ(names, expected) << answer.dump();
  }
}

// A variable's new name must read back as a variable at every site: a
// scoped, typed or indexed spelling, a scope or a number is refused before
// any edit; a variable the game fills is never renamed, even when no file
// outside the workspace names it.
TEST_F(E2eRename, NamesNoVariableCanTakeAndTheGamesOwnVariablesAreRefused) {
  write(root / "common/scripted_effects/v.txt",
        "v_eff = {\n"
        "\tset_variable = { my_count = 1 }\n"
        "\tadd_to_variable = { other = var:my_count }\n"
        "\tset_variable = { num_battle_plans = 1 }\n"
        "\tcheck_variable = { num_battle_plans > 0 }\n"
        "\tset_variable = { global.g_count = 1 }\n"
        "}\n");
  write(root / "localisation/english/v_l_english.yml", "l_english:\n v_key:0 \"[?my_count]\"\n");
  write(root / "common/country_tags/00_countries.txt", "GER = \"countries/Germany.txt\"\n");
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string v = file_uri(root / "common/scripted_effects/v.txt");
  auto spelling = [](const std::string& name, const std::string& old) {
    return "\"" + name + "\" cannot replace the variable \"" + old +
           "\": a variable's name takes only letters, digits and \"_\", and not digits alone";
  };
  auto scope = [](const std::string& name, const std::string& old) {
    return "\"" + name + "\" cannot replace the variable \"" + old + "\": the game reads \"" + name + "\" as a scope";
  };
  struct Row {
    int line, character;
    std::string new_name;
    std::string message;  // empty: renamed
  };
  const Row rows[] = {
      {1, 20, "a.b", spelling("a.b", "my_count")},
      {1, 20, "x@GER", spelling("x@GER", "my_count")},
      {1, 20, "a:b", spelling("a:b", "my_count")},
      {1, 20, "x^0", spelling("x^0", "my_count")},
      {1, 20, "var:x", spelling("var:x", "my_count")},
      {1, 20, "?x", spelling("?x", "my_count")},
      {1, 20, "q|r", spelling("q|r", "my_count")},
      {1, 20, "x y", spelling("x y", "my_count")},
      {1, 20, "42", spelling("42", "my_count")},
      {1, 20, "z\xC3\xA4", spelling("z\xC3\xA4", "my_count")},
      {2, 36, "ROOT", scope("ROOT", "my_count")},
      {2, 36, "root", scope("root", "my_count")},
      {2, 36, "From", scope("From", "my_count")},
      {2, 36, "PREV", scope("PREV", "my_count")},
      {2, 36, "THIS", scope("THIS", "my_count")},
      {2, 36, "global", scope("global", "my_count")},
      {2, 36, "GER", scope("GER", "my_count")},
      // The user types the bare name of a global variable; its prefix stays.
      {5, 27, "global.h_count", spelling("global.h_count", "global.g_count")},
      {1, 20, "new_count", ""},
      {1, 20, "ABC", ""},
      {1, 20, "_2nd_count", ""},
      {5, 27, "h_count", ""},
  };
  auto error_message = [](const json& answer) { return answer.value("error", json::object()).value("message", ""); };
  for (const Row& row : rows) {
    const json answer = ask(server, "textDocument/rename", rename_params(v, row.line, row.character, row.new_name));
    if (row.message.empty()) {
      EXPECT_FALSE(edits_of(answer).empty()) << row.new_name << ": " << answer.dump();
    } else {
      EXPECT_TRUE(edits_of(answer).empty()) << row.new_name << ": " << answer.dump();
      EXPECT_EQ(error_message(answer), row.message) << row.new_name << ": " << answer.dump();
    }
  }
  const std::string builtin = "\"num_battle_plans\" is defined outside the workspace; it cannot be renamed here";
  for (const auto& [line, character] : {std::pair{3, 20}, std::pair{4, 22}}) {
    const json prepared = ask(server, "textDocument/prepareRename", position_params(v, line, character));
    EXPECT_EQ(error_message(prepared), builtin) << prepared.dump();
    const json answer = ask(server, "textDocument/rename", rename_params(v, line, character, "my_plans"));
    EXPECT_EQ(error_message(answer), builtin) << answer.dump();
  }
}

// A scripted effect's or trigger's call is a key the game looks up among
// its built-ins first, and an event id is registered only with a declared
// namespace and an integer suffix: a new name the game reads otherwise is
// refused, in any letter case where the game takes one. The tag is the
// game's, the namespaces are the workspace's and the game's.
TEST_F(E2eRename, ANameTheGameReadsAsSomethingElseIsRefused) {
  write(root / "events/m.txt", "add_namespace = mine\ncountry_event = {\n\tid = mine.1\n}\n");
  write(root / "common/scripted_effects/e.txt", "my_eff = { add_stability = 0.1 }\n");
  write(root / "common/scripted_triggers/t.txt", "my_trig = { has_war = yes }\n");
  write(base / "game/common/country_tags/00_countries.txt", "GER = \"countries/Germany.txt\"\n");
  write(base / "game/events/n.txt", "add_namespace = gamens\n");
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize({{"gamePath", (base / "game").string()}}, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  struct Row {
    const char* file;
    int line, character;
    const char* old_name;
    const char* new_name;
    const char* why;  // empty: renamed
  };
  const std::string effect = "scripted effect", trigger = "scripted trigger";
  const Row rows[] = {
      {"common/scripted_effects/e.txt", 0, 2, "my_eff", "add_political_power", "as a built-in effect"},
      {"common/scripted_effects/e.txt", 0, 2, "my_eff", "set_variable", "as a built-in effect"},
      {"common/scripted_effects/e.txt", 0, 2, "my_eff", "Add_Political_Power", "as a built-in effect"},
      {"common/scripted_effects/e.txt", 0, 2, "my_eff", "has_war", "as a built-in trigger"},
      {"common/scripted_effects/e.txt", 0, 2, "my_eff", "if", "as a block keyword"},
      {"common/scripted_effects/e.txt", 0, 2, "my_eff", "else_if", "as a block keyword"},
      {"common/scripted_effects/e.txt", 0, 2, "my_eff", "hidden_effect", "as a block keyword"},
      {"common/scripted_effects/e.txt", 0, 2, "my_eff", "every_country", "as a built-in iterator"},
      {"common/scripted_effects/e.txt", 0, 2, "my_eff", "ROOT", "as a scope"},
      {"common/scripted_effects/e.txt", 0, 2, "my_eff", "owner", "as a scope"},
      {"common/scripted_effects/e.txt", 0, 2, "my_eff", "FROM.owner", "as a scope"},
      {"common/scripted_effects/e.txt", 0, 2, "my_eff", "GER", "as a country tag"},
      {"common/scripted_effects/e.txt", 0, 2, "my_eff", "my_new_eff", ""},
      {"common/scripted_effects/e.txt", 0, 2, "my_eff", "ABC", ""},
      // One key: never a chain, a target, a parameter, a format or a text command.
      {"common/scripted_effects/e.txt", 0, 2, "my_eff", "a.b", "as more than one name"},
      {"common/scripted_effects/e.txt", 0, 2, "my_eff", "a:b", "as more than one name"},
      {"common/scripted_effects/e.txt", 0, 2, "my_eff", "a@b", "as more than one name"},
      {"common/scripted_effects/e.txt", 0, 2, "my_eff", "a$b", "as more than one name"},
      {"common/scripted_effects/e.txt", 0, 2, "my_eff", "a|b", "as more than one name"},
      {"common/scripted_effects/e.txt", 0, 2, "my_eff", "a[b", "as more than one name"},
      {"common/scripted_effects/e.txt", 0, 2, "my_eff", "a]b", "as more than one name"},
      {"common/scripted_effects/e.txt", 0, 2, "my_eff", "a^b", "as more than one name"},
      {"common/scripted_effects/e.txt", 0, 2, "my_eff", "a b", "as more than one name"},
      {"common/scripted_effects/e.txt", 0, 2, "my_eff", "a\u00a0b", "as more than one name"},
      {"common/scripted_effects/e.txt", 0, 2, "my_eff", "my-eff_2", ""},
      {"common/scripted_triggers/t.txt", 0, 2, "my_trig", "a.b", "as more than one name"},
      {"common/scripted_triggers/t.txt", 0, 2, "my_trig", "a:b", "as more than one name"},
      {"common/scripted_triggers/t.txt", 0, 2, "my_trig", "a@b", "as more than one name"},
      {"common/scripted_triggers/t.txt", 0, 2, "my_trig", "a\tb", "as more than one name"},
      {"common/scripted_triggers/t.txt", 0, 2, "my_trig", "has_war", "as a built-in trigger"},
      {"common/scripted_triggers/t.txt", 0, 2, "my_trig", "always", "as a built-in trigger"},
      {"common/scripted_triggers/t.txt", 0, 2, "my_trig", "tag", "as a built-in trigger"},
      {"common/scripted_triggers/t.txt", 0, 2, "my_trig", "add_political_power", "as a built-in effect"},
      {"common/scripted_triggers/t.txt", 0, 2, "my_trig", "AND", "as a block keyword"},
      {"common/scripted_triggers/t.txt", 0, 2, "my_trig", "not", "as a block keyword"},
      {"common/scripted_triggers/t.txt", 0, 2, "my_trig", "any_country", "as a built-in iterator"},
      {"common/scripted_triggers/t.txt", 0, 2, "my_trig", "GER", "as a country tag"},
      {"common/scripted_triggers/t.txt", 0, 2, "my_trig", "my_new_trig", ""},
      {"events/m.txt", 2, 8, "mine.1", "nosuchns.1", "its namespace \"nosuchns\" is declared nowhere"},
      {"events/m.txt", 2, 8, "mine.1", "mine.79x", "its suffix \"79x\" is not an integer"},
      {"events/m.txt", 2, 8, "mine.1", "mine.2.3", "its suffix \"2.3\" is not an integer"},
      {"events/m.txt", 2, 8, "mine.1", "\u00fcber.1", "its namespace \"\u00fcber\" is declared nowhere"},
      {"events/m.txt", 2, 8, "mine.1", "5.1", "its namespace \"5\" is declared nowhere"},
      // No namespace, "." and suffix at all.
      {"events/m.txt", 2, 8, "mine.1", "fresh_name", "an event id is a namespace, \".\" and an integer"},
      {"events/m.txt", 2, 8, "mine.1", "mine.", "an event id is a namespace, \".\" and an integer"},
      {"events/m.txt", 2, 8, "mine.1", ".1", "an event id is a namespace, \".\" and an integer"},
      {"events/m.txt", 2, 8, "mine.1", "GER", "an event id is a namespace, \".\" and an integer"},
      {"events/m.txt", 2, 8, "mine.1", "if", "an event id is a namespace, \".\" and an integer"},
      {"events/m.txt", 2, 8, "mine.1", "1abc", "an event id is a namespace, \".\" and an integer"},
      {"events/m.txt", 2, 8, "mine.1", "a|b", "an event id is a namespace, \".\" and an integer"},
      {"events/m.txt", 2, 8, "mine.1", "\u00fcber", "an event id is a namespace, \".\" and an integer"},
      {"events/m.txt", 2, 8, "mine.1", "MINE.80", ""},
      {"events/m.txt", 2, 8, "mine.1", "mine.80", ""},
      {"events/m.txt", 2, 8, "mine.1", "e.7", ""},
      {"events/m.txt", 2, 8, "mine.1", "gamens.3", ""},
  };
  for (const Row& row : rows) {
    const std::string family = std::string(row.file).starts_with("events/") ? "event"
                               : std::string(row.file).find("effects") != std::string::npos ? effect
                                                                                             : trigger;
    const json answer =
        ask(server, "textDocument/rename", rename_params(file_uri(root / row.file), row.line, row.character, row.new_name));
    if (!*row.why) {
      EXPECT_FALSE(edits_of(answer).empty()) << row.new_name << ": " << answer.dump();
      continue;
    }
    const std::string why = std::string(row.why).starts_with("as ")
                                ? "the game reads \"" + std::string(row.new_name) + "\" " + row.why
                                : std::string(row.why);
    EXPECT_TRUE(edits_of(answer).empty()) << row.new_name << ": " << answer.dump();
    EXPECT_EQ(answer.value("error", json::object()).value("code", 0), -32803) << row.new_name << ": " << answer.dump();
    EXPECT_EQ(answer.value("error", json::object()).value("message", ""),
              "\"" + std::string(row.new_name) + "\" cannot replace the " + family + " \"" + row.old_name + "\": " + why)
        << answer.dump();
  }
}

// A character's key stands where the game reads effects, triggers and
// scopes first ("X = { ... }" in a decision's available and its
// complete_effect): a new name the game reads there as something else is
// refused, as for a scripted effect, and so is a scripted effect or trigger
// of any file. A name nothing uses still renames.
TEST_F(E2eRename, ACharactersNewNameIsReadWhereEffectsAndTriggersAre) {
  write(root / "common/characters/c.txt", "characters = {\n\tMOD_gen = {\n\t\tcorps_commander = { skill = 1 }\n\t}\n}\n");
  write(root / "common/decisions/d.txt",
        "cat = {\n\tdec = {\n\t\tavailable = { MOD_gen = { is_unit_leader = yes } }\n"
        "\t\tcomplete_effect = { MOD_gen = { add_skill_level = 1 } }\n\t}\n}\n");
  write(root / "common/scripted_effects/e.txt", "mod_eff = { add_stability = 0.1 }\n");
  write(root / "common/scripted_triggers/t.txt", "mod_trig = { has_war = yes }\n");
  write(base / "game/common/scripted_effects/g.txt", "game_eff = { add_stability = 0.1 }\n");
  write(base / "dep/common/scripted_triggers/d.txt", "dep_trig = { always = yes }\n");
  write(base / "game/common/country_tags/00_countries.txt", "GER = \"countries/Germany.txt\"\n");
  LspProcess server({}, root);
  ASSERT_NO_FATAL_FAILURE(start_over_game_and_dependency(server));
  const std::string characters = file_uri(root / "common/characters/c.txt");
  const std::string decisions = file_uri(root / "common/decisions/d.txt");
  struct Row {
    const char* new_name;
    std::string why;  // empty: renamed
  };
  const Row rows[] = {
      {"has_idea", "as a built-in trigger"},
      {"is_unit_leader", "as a built-in trigger"},
      {"Is_Unit_Leader", "as a built-in trigger"},
      {"add_skill_level", "as a built-in effect"},
      {"mod_eff", "as a scripted effect, defined in common/scripted_effects/e.txt of the workspace"},
      {"mod_trig", "as a scripted trigger, defined in common/scripted_triggers/t.txt of the workspace"},
      {"game_eff", "as a scripted effect, defined in common/scripted_effects/g.txt of the game"},
      {"dep_trig", "as a scripted trigger, defined in " + located("dep/common/scripted_triggers/d.txt",
                                                                  "common/scripted_triggers/d.txt")},
      {"every_country", "as a built-in iterator"},
      {"if", "as a block keyword"},
      {"limit", "as a block keyword"},
      {"ROOT", "as a scope"},
      {"owner", "as a scope"},
      {"FROM.owner", "as a scope"},
      {"123", "as a scope"},
      {"GER", "as a country tag"},
      {"a.b", "as more than one name"},
      {"a:b", "as more than one name"},
      {"a@b", "as more than one name"},
      {"a b", "as more than one name"},
      {"MOD_new_gen", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.new_name);
    for (const auto& [uri, line, character] : {std::tuple(characters, 1, 3), std::tuple(decisions, 3, 25)}) {
      const json answer = ask(server, "textDocument/rename", rename_params(uri, line, character, row.new_name));
      if (row.why.empty()) {
        const EditsByFile renamed = {{characters, {{1, 1, 8, row.new_name}}},
                                     {decisions, {{2, 16, 23, row.new_name}, {3, 22, 29, row.new_name}}}};
        EXPECT_EQ(edits_of(answer), renamed) << answer.dump();
        continue;
      }
      EXPECT_TRUE(edits_of(answer).empty()) << answer.dump();
      EXPECT_EQ(answer.value("error", json::object()).value("message", ""),
                "\"" + std::string(row.new_name) + "\" cannot replace the character \"MOD_gen\": the game reads \"" +
                    row.new_name + "\" " + row.why)
          << answer.dump();
    }
  }
}

// The refusal of a name defined outside the workspace.
std::string defined_outside(const std::string& name) {
  return "\"" + name + "\" is defined outside the workspace; it cannot be renamed here";
}

// The refusal of a name that `file` (its path below its root) uses outside the workspace.
std::string used_outside(const std::string& name, const std::string& file) {
  return "\"" + name + "\" is used outside the workspace, in " + file + "; it cannot be renamed here";
}

// An event id is the id the duplicate check compares: the namespace in any
// letter case, the suffix as a number. A new id equal in that sense to one
// defined or called in the workspace, a dependency or the game is refused;
// a rename reaches every spelling of the id, and a new spelling of the
// renamed id itself is no other name.
TEST_F(E2eRename, AnEventIdIsTheIdTheDuplicateCheckCompares) {
  write(root / "events/m.txt",
        "add_namespace = mine\ncountry_event = {\n\tid = mine.1\n}\ncountry_event = {\n\tid = mine.2\n}\n");
  write(root / "common/decisions/d.txt",
        "d = { complete_effect = { country_event = mine.7 country_event = MINE.02 } }\n");
  write(base / "game/events/generic.txt", "add_namespace = generic\ncountry_event = { id = generic.5 }\n");
  write(base / "game/common/on_actions/o.txt",
        "on_actions = { on_startup = { effect = { country_event = generic.9 } } }\n");
  write(base / "dep/events/d.txt", "add_namespace = dep\ncountry_event = { id = dep.3 }\n");
  LspProcess server({}, root);
  start_over_game_and_dependency(server);
  const std::string events = file_uri(root / "events/m.txt");
  const std::string decisions = file_uri(root / "common/decisions/d.txt");
  const auto defined = [](const std::string& name, const std::string& file) {
    return "\"" + name + "\" is already defined in " + file;
  };
  const auto used = [](const std::string& name, const std::string& file) {
    return "\"" + name + "\" is already used in " + file;
  };
  const struct {
    std::string new_name;
    std::string refusal;
  } rows[] = {
      {"Mine.1", defined("Mine.1", "events/m.txt of the workspace")},
      {"MINE.1", defined("MINE.1", "events/m.txt of the workspace")},
      {"mine.01", defined("mine.01", "events/m.txt of the workspace")},
      {"mine.0001", defined("mine.0001", "events/m.txt of the workspace")},
      {"mine.+1", defined("mine.+1", "events/m.txt of the workspace")},
      {"GENERIC.5", defined("GENERIC.5", "events/generic.txt of the game")},
      {"Dep.03", defined("Dep.03", located("dep/events/d.txt", "events/d.txt"))},
      {"MINE.07", used("MINE.07", "common/decisions/d.txt of the workspace")},
      {"generic.009", used("generic.009", "common/on_actions/o.txt of the game")},
  };
  for (const auto& row : rows) {
    const json answer = ask(server, "textDocument/rename", rename_params(events, 5, 8, row.new_name));
    EXPECT_TRUE(edits_of(answer).empty()) << row.new_name << ": " << answer.dump();
    EXPECT_EQ(answer.value("error", json::object()).value("message", ""), row.refusal) << answer.dump();
  }
  // A free id, and another spelling of the id itself: every spelling of it is edited.
  for (const std::string name : {"mine.3", "Mine.2"}) {
    const EditsByFile expected = {{events, {{5, 6, 12, name}}}, {decisions, {{0, 65, 72, name}}}};
    EXPECT_EQ(edits_of(ask(server, "textDocument/rename", rename_params(events, 5, 8, name))), expected) << name;
  }
}

// The game adds an advisor's "idea_token" as an idea of that name: an idea
// renamed onto one, of the workspace or the game, is refused as onto a
// defined idea, and an idea spelled like a game advisor's token is the
// game's too.
TEST_F(E2eRename, AnAdvisorsIdeaTokenIsAnIdea) {
  write(root / "common/ideas/i.txt", "ideas = {\n\tcountry = {\n\t\tmod_idea = { }\n\t\tgame_token = { }\n\t}\n}\n");
  write(root / "common/characters/adv.txt",
        "characters = {\n\tadv_char = {\n\t\tadvisor = { slot = political_advisor idea_token = MOD_adv_token }\n\t}\n}\n");
  write(base / "game/common/characters/g.txt",
        "characters = {\n\tg_char = {\n\t\tadvisor = { slot = political_advisor idea_token = game_token }\n\t}\n}\n");
  LspProcess server({}, root);
  start_over_game_and_dependency(server);
  const std::string ideas = file_uri(root / "common/ideas/i.txt");
  const auto message = [&](int line, const std::string& name) {
    return ask(server, "textDocument/rename", rename_params(ideas, line, 3, name))
        .value("error", json::object())
        .value("message", "");
  };
  EXPECT_EQ(message(2, "MOD_adv_token"),
            "\"MOD_adv_token\" is already defined in common/characters/adv.txt of the workspace");
  EXPECT_EQ(message(2, "game_token"), "\"game_token\" is already defined in common/ideas/i.txt of the workspace");
  EXPECT_EQ(message(3, "fresh_idea"), defined_outside("game_token"));
  const EditsByFile expected = {{ideas, {{2, 2, 10, "mod_adv_other"}}}};
  EXPECT_EQ(edits_of(ask(server, "textDocument/rename", rename_params(ideas, 2, 3, "mod_adv_other"))), expected);
}

// prepareRename and rename of `name` at (line, character): refused with
// `refusal` and no edit, or, when it is empty, offered with the name as the
// placeholder. The rename's answer. `ask(method, params)` asks the server.
template <class Ask>
json rename_from(const Ask& ask, const std::string& uri, int line, int character, const std::string& name,
                 const std::string& refusal) {
  auto error_message = [](const json& answer) { return answer.value("error", json::object()).value("message", ""); };
  const json prepared = ask("textDocument/prepareRename", position_params(uri, line, character));
  const json renamed = ask("textDocument/rename", rename_params(uri, line, character, "renamed_" + name));
  if (!refusal.empty()) {
    EXPECT_EQ(error_message(prepared), refusal) << name << ": " << prepared.dump();
    EXPECT_EQ(error_message(renamed), refusal) << name << ": " << renamed.dump();
    EXPECT_TRUE(edits_of(renamed).empty()) << name << ": " << renamed.dump();
  } else {
    EXPECT_EQ(prepared.value("result", json())["placeholder"], name) << name << ": " << prepared.dump();
  }
  return renamed;
}

// A variable that a file of the game or of a dependency mod names, where
// the workspace does not replace that file, cannot be renamed: the file
// would go on reading the old name, which nobody sets any more. The refusal
// says "defined" when an operation there names it, else "used" and the
// first such file by root order, then path. A file the workspace replaces
// (at the same path, or in a replace_path folder) does not count, nor does
// a dependency's file the workspace replaces, nor a game file a dependency
// replaces.
TEST_F(E2eRename, AVariableReadOutsideTheWorkspaceIsNotRenamed) {
  struct Row {
    const char* name;
    const char* file;  // below the base folder, where it is read
    const char* text;
    const char* refused_in;  // the file the refusal names, below its root; "": defined outside; null: renamed
  };
  const Row rows[] = {
      {"read_in_text", "game/localisation/english/g_l_english.yml",
       "l_english:\n g_key:0 \"[?SWI.read_in_text.GetNameDef]\"\n", "localisation/english/g_l_english.yml"},
      {"read_in_gui", "game/interface/g.gui", "guiTypes = {\n\ttext = \"Count: [?read_in_gui|0]\"\n}\n",
       "interface/g.gui"},
      {"read_in_script", "game/common/scripted_triggers/g.txt",
       "g_trigger = { check_variable = { other_count > read_in_script } }\n", "common/scripted_triggers/g.txt"},
      {"read_by_dependency", "dep/localisation/english/d_l_english.yml",
       "l_english:\n d_key:0 \"[?read_by_dependency]\"\n", "localisation/english/d_l_english.yml"},
      // A text of any language reads it.
      {"read_in_german", "game/localisation/german/g_l_german.yml", "l_german:\n g_key:0 \"[?read_in_german]\"\n",
       "localisation/german/g_l_german.yml"},
      {"read_in_french_by_dependency", "dep/localisation/french/d_l_french.yml",
       "l_french:\n d_key:0 \"[?read_in_french_by_dependency]\"\n", "localisation/french/d_l_french.yml"},
      {"german_same_path", "game/localisation/german/r_l_german.yml",
       "l_german:\n r_key:0 \"[?german_same_path]\"\n", nullptr},
      // The game's file comes first, though the dependency's path sorts before it.
      {"read_by_both", "dep/common/scripted_triggers/a.txt", "a_trigger = { check_variable = { other_count > read_by_both } }\n",
       "common/scripted_triggers/z.txt"},
      {"set_by_game", "game/common/scripted_effects/g.txt", "g_effect = { set_variable = { set_by_game = 2 } }\n", ""},
      {"changed_by_dependency", "dep/common/scripted_effects/d.txt",
       "d_effect = { add_to_variable = { changed_by_dependency = 2 } }\n", ""},
      {"same_path", "game/localisation/english/r_l_english.yml", "l_english:\n r_key:0 \"[?same_path]\"\n", nullptr},
      {"in_replace_path", "game/common/replaced/r.txt",
       "r_effect = { add_to_variable = { other_count = in_replace_path } }\n", nullptr},
      {"dependency_replaced", "dep/interface/d.gui", "guiTypes = {\n\ttext = \"[?dependency_replaced]\"\n}\n",
       nullptr},
      {"replaced_by_dependency", "game/interface/r.gui", "guiTypes = {\n\ttext = \"[?replaced_by_dependency]\"\n}\n",
       nullptr},
  };
  std::string effects = "w_effect = {\n";
  for (const Row& row : rows) {
    effects += "\tset_variable = { " + std::string(row.name) + " = 1 }\n";
    write(base / row.file, row.text);
  }
  effects += "}\n";
  write(base / "game/common/scripted_triggers/z.txt", "z_trigger = { check_variable = { other_count < read_by_both } }\n");
  write(root / "common/scripted_effects/SWI_scripted_effects.txt", effects);
  write(root / "descriptor.mod", "name = \"m\"\nreplace_path = \"common/replaced\"\n");
  write(root / "localisation/english/r_l_english.yml", "l_english:\n r_key:0 \"[?same_path] (own)\"\n");
  write(root / "localisation/german/r_l_german.yml", "l_german:\n r_key:0 \"(own)\"\n");
  write(root / "interface/d.gui", "guiTypes = {\n}\n");
  write(base / "dep/interface/r.gui", "guiTypes = {\n}\n");
  LspProcess server({}, root);
  ASSERT_NO_FATAL_FAILURE(start_over_game_and_dependency(server));
  const std::string uri = file_uri(root / "common/scripted_effects/SWI_scripted_effects.txt");
  auto asking = [&](const std::string& method, const json& params) { return ask(server, method, params); };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    const int line = static_cast<int>(i) + 1;
    const int start = 18, end = start + static_cast<int>(std::string_view(row.name).size());
    const std::string refusal = !row.refused_in        ? ""
                                : *row.refused_in == 0 ? defined_outside(row.name)
                                                       : used_outside(row.name, located(row.file, row.refused_in));
    const json renamed = rename_from(asking, uri, line, start + 2, row.name, refusal);
    if (row.refused_in) continue;
    const auto edits = edits_of(renamed);
    ASSERT_TRUE(edits.count(uri)) << row.name << ": " << renamed.dump();
    EXPECT_EQ(edits.at(uri), (std::set<Edit>{{line, start, end, "renamed_" + std::string(row.name)}}))
        << row.name << ": " << renamed.dump();
  }
}

// A name the mod defines in its copy of a game file is not renamed while a
// script file of the game or of a dependency that no later root replaces
// uses it, whatever its family: after the rename that file would name
// something nobody defines. The refusal names the first such file by root
// order, then path; a name the game defines is refused as defined outside.
// A file the workspace replaces (at the same path, by a replace_path
// folder, or a dependency's file at its place) does not count, nor does a
// game file a dependency replaces; nor one the workspace replaces later, on
// disk or by an open document.
TEST_F(E2eRename, ANameTheGameStillUsesIsNotRenamed) {
  struct Row {
    const char* name;
    const char* call;        // the mod's own use, one line of its effect
    const char* used_in;     // below the base folder: the file using the name outside the workspace
    const char* use;
    const char* refused_in;  // the file the refusal names, below its root; "": defined outside; null: renamed
    const char* also_in = nullptr;  // below the base folder: another file with the same use
  };
  const Row rows[] = {
      {"t_called", "limit = { t_called = yes }", "game/common/national_focus/g.txt", "focus = { available = { t_called = yes } }",
       "common/national_focus/g.txt"},
      {"e_called", "e_called = yes", "game/common/decisions/g.txt", "d = { complete_effect = { e_called = yes } }",
       "common/decisions/g.txt"},
      {"i_called", "add_ideas = i_called", "game/history/countries/GER - Germany.txt", "add_ideas = { i_called }",
       "history/countries/GER - Germany.txt"},
      {"m.1", "country_event = m.1", "game/common/on_actions/g.txt",
       "on_actions = { on_startup = { effect = { country_event = { id = m.1 } } } }", "common/on_actions/g.txt"},
      {"c_called", "recruit_character = c_called", "game/history/countries/ITA - Italy.txt",
       "recruit_character = c_called", "history/countries/ITA - Italy.txt"},
      {"a_called", "has_ability = a_called", "game/common/scripted_triggers/g.txt",
       "g_trigger = { has_ability = a_called }", "common/scripted_triggers/g.txt"},
      {"t_in_dependency", "limit = { t_in_dependency = yes }", "dep/common/decisions/d.txt", "d = { t_in_dependency = yes }",
       "common/decisions/d.txt"},
      {"t_two_files", "limit = { t_two_files = yes }", "game/common/decisions/two_b.txt", "d = { t_two_files = yes }",
       "common/decisions/two_a.txt", "game/common/decisions/two_a.txt"},
      {"t_two_roots", "limit = { t_two_roots = yes }", "game/common/national_focus/z_game.txt", "focus = { t_two_roots = yes }",
       "common/national_focus/z_game.txt", "dep/common/decisions/a_dep.txt"},
      {"t_game_defined", "limit = { t_game_defined = yes }", "game/common/scripted_triggers/defined.txt",
       "t_game_defined = { always = yes }", ""},
      {"t_same_path", "limit = { t_same_path = yes }", "game/common/national_focus/same.txt", "focus = { t_same_path = yes }",
       nullptr},
      {"t_replace_path", "limit = { t_replace_path = yes }", "game/common/replaced/r.txt", "r = { t_replace_path = yes }", nullptr},
      {"t_dependency_replaced", "limit = { t_dependency_replaced = yes }", "dep/common/decisions/replaced.txt",
       "d = { t_dependency_replaced = yes }", nullptr},
      {"t_replaced_by_dependency", "limit = { t_replaced_by_dependency = yes }", "game/common/decisions/by_dep.txt",
       "d = { t_replaced_by_dependency = yes }", nullptr},
      {"t_created_later", "limit = { t_created_later = yes }", "game/common/national_focus/later.txt",
       "focus = { t_created_later = yes }", "common/national_focus/later.txt"},
      {"t_opened_later", "limit = { t_opened_later = yes }", "game/common/national_focus/opened.txt",
       "focus = { t_opened_later = yes }", "common/national_focus/opened.txt"},
  };
  // The mod replaces the game's files that define the first six names.
  const std::pair<const char*, const char*> definitions[] = {
      {"common/scripted_triggers/t.txt", "t_called = { always = yes }\n"},
      {"common/scripted_effects/e.txt", "e_called = { add_political_power = 1 }\n"},
      {"common/ideas/i.txt", "ideas = {\n\tcountry = {\n\t\ti_called = { }\n\t}\n}\n"},
      {"events/m.txt", "add_namespace = m\ncountry_event = {\n\tid = m.1\n}\n"},
      {"common/characters/c.txt", "characters = {\n\tc_called = { }\n}\n"},
      {"common/abilities/a.txt", "ability = {\n\ta_called = {\n\t\ttype = army_leader\n\t}\n}\n"},
  };
  for (const auto& [file, text] : definitions) {
    write(base / "game" / file, text);
    write(root / file, text);
  }
  std::string own = "own_effect = {\n";
  std::string triggers;
  for (const Row& row : rows) {
    own += "\t" + std::string(row.call) + "\n";
    write(base / row.used_in, std::string(row.use) + "\n");
    if (row.also_in) write(base / row.also_in, std::string(row.use) + "\n");
    const std::string_view name = row.name;
    if (name.starts_with("t_") && name != "t_called" && name != "t_game_defined")
      triggers += std::string(row.name) + " = { always = yes }\n";
  }
  own += "}\n";
  write(root / "common/scripted_effects/own.txt", own);
  write(root / "common/scripted_triggers/own.txt", triggers);
  write(root / "descriptor.mod", "name = \"m\"\nreplace_path = \"common/replaced\"\n");
  write(root / "common/national_focus/same.txt", "focus = { }\n");
  write(root / "common/decisions/replaced.txt", "d = { }\n");
  write(base / "dep/common/decisions/by_dep.txt", "d = { }\n");
  LspProcess server({}, root);
  ASSERT_NO_FATAL_FAILURE(start_over_game_and_dependency(server));
  const std::string uri = file_uri(root / "common/scripted_effects/own.txt");
  auto asking = [&](const std::string& method, const json& params) { return ask(server, method, params); };
  auto check = [&](std::size_t i, bool refused) {
    const Row& row = rows[i];
    const int line = static_cast<int>(i) + 1;
    const int character = 1 + static_cast<int>(std::string_view(row.call).find(row.name)) + 1;
    const std::string refusal = !refused || !row.refused_in ? ""
                                : *row.refused_in == 0      ? defined_outside(row.name)
                                                            : used_outside(row.name, located(row.used_in, row.refused_in));
    const json renamed = rename_from(asking, uri, line, character, row.name, refusal);
    if (refusal.empty()) {
      EXPECT_TRUE(edits_of(renamed).count(uri)) << row.name << ": " << renamed.dump();
    }
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) check(i, rows[i].refused_in != nullptr);

  // The workspace replaces the last two game files: one made on disk, which
  // answers at once, and one only opened in the editor, which answers once
  // the open is through (its list is published after the index took it).
  const fs::path later = root / "common/national_focus/later.txt";
  write(later, "focus = { }\n");
  server.notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", file_uri(later)}, {"type", 1}}}}});
  check(std::size(rows) - 2, false);
  const std::string opened = file_uri(root / "common/national_focus/opened.txt");
  notify_open(server, opened, "focus = { }\n");
  for (bool published = false; !published;) {
    const auto message = server.next_message();
    ASSERT_TRUE(message) << "no list for the opened document";
    published = message->value("method", "") == "textDocument/publishDiagnostics" && (*message)["params"]["uri"] == opened;
  }
  check(std::size(rows) - 1, false);
}

// The column of the `nth` (0-based) `word` of `line`.
int column_of(const std::string& line, const std::string& word, int nth = 0) {
  std::size_t at = line.find(word);
  for (; nth > 0; --nth) at = line.find(word, at + 1);
  return static_cast<int>(at);
}

// A value a variable operation is given that names no variable (a country
// tag; a character nobody sets as a variable) answers as that tag or
// character does anywhere: references the whole-word search, rename the
// character's own rename.
TEST_F(E2eRename, AValueThatNamesNoVariableAnswersForItself) {
  const std::vector<std::string> lines = {
      "v_eff = {",
      "\tset_variable = { my_tag = GER }",
      "\tif = { limit = { tag = GER } }",
      "\tset_variable = { SWI_councilor_1 = TST_test_char }",
      "}",
  };
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  write(root / "common/scripted_effects/v.txt", text);
  write(root / "common/country_tags/00_countries.txt", "GER = \"countries/Germany.txt\"\n");
  write(root / "common/characters/TST.txt", "characters = {\n\tTST_test_char = { name = TST_test_char_name }\n}\n");
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string v = file_uri(root / "common/scripted_effects/v.txt");
  const std::string tags = file_uri(root / "common/country_tags/00_countries.txt");
  const std::string characters = file_uri(root / "common/characters/TST.txt");
  notify_open(server, v, text);
  auto references = [&](int line, int character) {
    json params = position_params(v, line, character);
    params["context"] = {{"includeDeclaration", true}};
    return places_of(ask(server, "textDocument/references", params));
  };
  const int ger_set = column_of(lines[1], "GER");
  const int ger_tag = column_of(lines[2], "GER");
  const int character = column_of(lines[3], "TST_test_char");
  const std::set<std::tuple<std::string, int, int>> ger = {{v, 1, ger_set}, {v, 2, ger_tag}, {tags, 0, 0}};
  EXPECT_EQ(references(1, ger_set + 1), ger);
  EXPECT_EQ(references(2, ger_tag + 1), ger);
  const auto defined = places_of(ask(server, "textDocument/definition", position_params(v, 1, ger_set + 1)));
  EXPECT_TRUE(defined.contains({tags, 0, 0})) << "definition of the tag";

  const std::set<std::tuple<std::string, int, int>> char_places = {{v, 3, character}, {characters, 1, 1}};
  EXPECT_EQ(references(3, character + 1), char_places);
  const EditsByFile renamed = {{v, {{3, character, character + 13, "n"}}}, {characters, {{1, 1, 14, "n"}}}};
  EXPECT_EQ(edits_of(ask(server, "textDocument/rename", rename_params(v, 3, character + 1, "n"))), renamed);
}

// Where the game reads a variable, a rename of the variable edits it: the
// value an array operation adds, a value behind a scope under any key, the
// value of a key that takes a number; never a flag or an idea of the same
// name.
TEST_F(E2eRename, EveryPlaceTheGameReadsAVariableGoesWithIt) {
  const std::vector<std::string>& lines = kReadPlaceLines;
  const std::string text = joined(lines);
  write_table(base, read_place_files());
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string v = file_uri(root / "common/scripted_effects/v.txt");
  notify_open(server, v, text);
  auto at = [&](int line, const std::string& word, int nth = 0) {
    const int start = column_of(lines[line], word, nth);
    return Edit{line, start, start + static_cast<int>(word.size()), "n"};
  };
  const EditsByFile my_v = {{v,
                             {at(1, "my_v"), at(3, "my_v"), at(4, "my_v"), at(5, "my_v"), at(6, "my_v"),
                              at(8, "my_v", 1)}}};
  const EditsByFile my_s = {{v, {at(2, "my_s"), at(7, "my_s")}}};
  struct Row {
    const char* what;
    int line, character;
    const char* name;
    const EditsByFile& edits;
  };
  const Row rows[] = {
      {"set", 1, std::get<1>(at(1, "my_v")) + 1, "my_v", my_v},
      {"added to a temporary array", 3, std::get<1>(at(3, "my_v")) + 1, "my_v", my_v},
      {"added to an array", 4, std::get<1>(at(4, "my_v")) + 1, "my_v", my_v},
      {"behind ROOT under a number key", 5, std::get<1>(at(5, "my_v")) + 1, "my_v", my_v},
      {"behind a tag under a number key", 6, std::get<1>(at(6, "my_v")) + 1, "my_v", my_v},
      {"days of a timed idea", 8, std::get<1>(at(8, "my_v", 1)) + 1, "my_v", my_v},
      {"set to a scope", 2, std::get<1>(at(2, "my_s")) + 1, "my_s", my_s},
      {"behind a tag under tag", 7, std::get<1>(at(7, "my_s")) + 1, "my_s", my_s},
  };
  const auto asking = [&](const std::string& method, const json& params) { return ask(server, method, params); };
  for (const Row& row : rows)
    expect_rename_and_references(asking, row.what, v, row.line, row.character, row.name, row.edits);
}

// A localisation text of another language keeps definition and references
// agreeing through every update of its file: a change and a creation on
// disk, a deletion, a save of the open document.
TEST_F(E2eRename, ATextOfAnyLanguageIsReadAgainOnEveryUpdate) {
  write(root / "common/scripted_effects/l.txt", "l_eff = {\n\tset_variable = { my_v = 1 }\n}\n");
  const fs::path german = root / "localisation/german/r_l_german.yml";
  const fs::path french = root / "localisation/french/r_l_french.yml";
  const std::string reads = ":\n r_key:0 \"[?my_v]\"\n";
  write(german, "l_german" + reads);
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string l = file_uri(root / "common/scripted_effects/l.txt");
  notify_open(server, l, "l_eff = {\n\tset_variable = { my_v = 1 }\n}\n");
  json params = position_params(l, 1, 19);
  params["context"] = {{"includeDeclaration", true}};
  // The files definition lists, once they are the files references list
  // (an update reaches the index after its notification).
  auto agreed = [&](const std::set<std::string>& expected) {
    std::set<std::string> defined, referenced;
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         std::chrono::steady_clock::now() < deadline;) {
      defined.clear();
      referenced.clear();
      for (const auto& [uri, line, character] : places_of(ask(server, "textDocument/definition", params)))
        defined.insert(uri);
      for (const auto& [uri, line, character] : places_of(ask(server, "textDocument/references", params)))
        referenced.insert(uri);
      if (defined == expected && referenced == expected) break;
    }
    EXPECT_EQ(referenced, expected);
    return defined;
  };
  auto watched = [&](const fs::path& file, int type) {
    server.notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", file_uri(file)}, {"type", type}}}}});
  };
  EXPECT_EQ(agreed({l, file_uri(german)}), (std::set<std::string>{l, file_uri(german)})) << "scanned";
  write(german, "l_german:\n r_key:0 \"none\"\n");
  watched(german, 2);
  EXPECT_EQ(agreed({l}), std::set<std::string>{l}) << "changed";
  write(french, "l_french" + reads);
  watched(french, 1);
  EXPECT_EQ(agreed({l, file_uri(french)}), (std::set<std::string>{l, file_uri(french)})) << "created";
  fs::remove(french);
  watched(french, 3);
  EXPECT_EQ(agreed({l}), std::set<std::string>{l}) << "deleted";
  write(german, "l_german" + reads);
  notify_open(server, file_uri(german), "l_german" + reads);
  server.notify("textDocument/didSave", {{"textDocument", {{"uri", file_uri(german)}}}});
  EXPECT_EQ(agreed({l, file_uri(german)}), (std::set<std::string>{l, file_uri(german)})) << "saved";
}

// A string that goes on over lines reads the variable on each of them: in
// a script and in an interface file, rename and references take every
// line's "[?gv]", from any of them.
TEST_F(E2eRename, EveryLineOfAStringGoesWithTheVariable) {
  const std::vector<std::string> script = {
      "m_eff = {",
      "\tset_variable = { gv = 1 }",
      "\tcustom_effect_tooltip = \"first [?gv]",
      "second [?gv]\"",
      "\tcustom_effect_tooltip = \"first",
      "[?gv] second\"",
      "}",
  };
  const std::vector<std::string> gui = {"guiTypes = {", "\ttext = \"one [?gv]", "two [?gv]\"", "}"};
  write(root / "common/scripted_effects/m.txt", joined(script));
  write(root / "interface/m.gui", joined(gui));
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string m = file_uri(root / "common/scripted_effects/m.txt");
  const std::string g = file_uri(root / "interface/m.gui");
  notify_open(server, m, joined(script));
  notify_open(server, g, joined(gui));
  EditsByFile edits;
  for (const auto& [uri, lines] : {std::pair{m, script}, std::pair{g, gui}})
    for (std::size_t l = 0; l < lines.size(); ++l)
      if (const auto at = lines[l].find("gv"); at != std::string::npos)
        edits[uri].emplace(static_cast<int>(l), static_cast<int>(at), static_cast<int>(at) + 2, "n");
  const auto asking = [&](const std::string& method, const json& params) { return ask(server, method, params); };
  for (const auto& [uri, line] :
       {std::pair{m, 1}, std::pair{m, 2}, std::pair{m, 3}, std::pair{m, 5}, std::pair{g, 1}, std::pair{g, 2}}) {
    const std::string& text = (uri == m ? script : gui)[line];
    expect_rename_and_references(asking, uri + ":" + std::to_string(line), uri, line,
                                 static_cast<int>(text.find("gv")) + 1, "gv", edits);
  }
}

// A line that starts inside a string is text up to the closing quote: a "#"
// there is text, and after the quote the line is script again, where a "#"
// starts a comment. Rename and references take the same places from every
// site, in a script, an interface file and a localisation entry's value.
TEST_F(E2eRename, ALineThatStartsInsideAStringIsTextUpToItsQuote) {
  const std::vector<std::string> script = {
      "m_eff = {",
      "\tset_variable = { my_s = 1 }",
      "\tcustom_effect_tooltip = \"first [my_s.GetName]",
      " second [my_s.GetNameDef] # not a comment [?my_s]",
      " third [?my_s|0]\" set_variable = { my_t = my_s } # comment [?my_s]",
      "}",
  };
  const std::vector<std::string> gui = {
      "guiTypes = {",
      "\ttext = \"first [my_s.GetName]",
      " second [my_s.GetNameDef] # not a comment [?my_s]",
      " third [?my_s|0]\" tooltip = [?my_s] # comment [?my_s]",
      "}",
  };
  const std::vector<std::string> loc = {
      "l_english:",
      " m_key:0 \"first [my_s.GetName]",
      " second [my_s.GetNameDef] # not a comment [?my_s]",
      " third [?my_s|0]\" # comment [?my_s]",
  };
  write(root / "common/scripted_effects/m.txt", joined(script));
  write(root / "interface/m.gui", joined(gui));
  write(root / "localisation/english/m_l_english.yml", joined(loc));
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string m = file_uri(root / "common/scripted_effects/m.txt");
  const std::string g = file_uri(root / "interface/m.gui");
  const std::string y = file_uri(root / "localisation/english/m_l_english.yml");
  notify_open(server, m, joined(script));
  notify_open(server, g, joined(gui));
  notify_open(server, y, joined(loc));
  // Every "my_s" but those of the comments after the closing quote.
  std::vector<std::tuple<std::string, int, int>> sites;
  for (const auto& [uri, lines] : {std::pair{m, script}, std::pair{g, gui}, std::pair{y, loc}})
    for (std::size_t l = 0; l < lines.size(); ++l)
      for (const int at : columns_of(lines[l].substr(0, lines[l].find("# comment")), "my_s"))
        sites.emplace_back(uri, static_cast<int>(l), at);
  ASSERT_EQ(sites.size(), 15u);
  EditsByFile edits;
  for (const auto& [uri, line, at] : sites) edits[uri].emplace(line, at, at + 4, "n");
  const auto asking = [&](const std::string& method, const json& params) { return ask(server, method, params); };
  for (const auto& [uri, line, at] : sites)
    expect_rename_and_references(asking, uri + ":" + std::to_string(line) + ":" + std::to_string(at), uri, line,
                                 at + 1, "my_s", edits);
}

// References of a variable search the game's files the scan reads its
// sites from: not the release notes at the game folder's root, nor another
// file no kind reads, though they write the name as script would.
TEST_F(E2eRename, ReferencesOfAVariableSearchTheGamesScripts) {
  write(root / "common/scripted_effects/m.txt", "m_eff = {\n\tset_temp_variable = { x = 1 }\n}\n");
  write(base / "game/changelog.txt", "Fixed:\n - num_subjects > x\n");
  write(base / "game/tools/notes.txt", "check_variable = { x > 1 }\n");
  write(base / "game/common/scripted_triggers/g.txt", "g_trigger = { num_subjects > x }\n");
  write(base / "game/localisation/german/g_l_german.yml", "l_german:\n g_key:0 \"[?x]\"\n");
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize({{"gamePath", (base / "game").string()}}, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string m = file_uri(root / "common/scripted_effects/m.txt");
  notify_open(server, m, "m_eff = {\n\tset_temp_variable = { x = 1 }\n}\n");
  json params = position_params(m, 1, 24);
  params["context"] = {{"includeDeclaration", true}};
  const json listed = ask(server, "textDocument/references", params);
  const std::set<std::tuple<std::string, int, int>> expected = {
      {m, 1, 23},
      {file_uri(base / "game/common/scripted_triggers/g.txt"), 0, 29},
      {file_uri(base / "game/localisation/german/g_l_german.yml"), 1, 12},
  };
  EXPECT_EQ(places_of(listed), expected) << listed.dump();
}

// A text of whole lines.
std::string joined_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// A text command called on a variable's scope and a "[?...]" read of the
// same variable on one line of a localisation or interface text go
// together, in either order: renaming one leaves no blank name beside it.
TEST_F(E2eRename, ATextCommandBesideAReadOnOneLineGoesWithIt) {
  const std::vector<std::string> script = {"v_eff = {", "\tset_variable = { my_country = GER }", "}"};
  const std::vector<std::string> yml = {
      "l_english:",
      " a:0 \"[my_country.GetNameDef] has [?my_country.num_of_factories] factories\"",
      " b:0 \"[?my_country.num_of_factories] in [my_country.GetNameDef]\"",
  };
  const std::vector<std::string> gui = {"guiTypes = {", "\ttext = \"[my_country.GetName]: [?my_country.num_of_factories]\"",
                                        "}"};
  write(root / "common/scripted_effects/v.txt", joined_lines(script));
  write(root / "localisation/english/v_l_english.yml", joined_lines(yml));
  write(root / "interface/v.gui", joined_lines(gui));
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string v = file_uri(root / "common/scripted_effects/v.txt");
  const std::string y = file_uri(root / "localisation/english/v_l_english.yml");
  const std::string g = file_uri(root / "interface/v.gui");
  notify_open(server, v, joined_lines(script));
  notify_open(server, y, joined_lines(yml));
  notify_open(server, g, joined_lines(gui));
  auto at = [](const std::vector<std::string>& lines, int line, int nth) {
    const int start = column_of(lines[line], "my_country", nth);
    return Edit{line, start, start + 10, "n"};
  };
  const EditsByFile edits = {{v, {at(script, 1, 0)}},
                             {y, {at(yml, 1, 0), at(yml, 1, 1), at(yml, 2, 0), at(yml, 2, 1)}},
                             {g, {at(gui, 1, 0), at(gui, 1, 1)}}};
  struct Row {
    const char* what;
    std::string uri;
    const std::vector<std::string>& lines;
    int line, nth;
  };
  const Row rows[] = {
      {"set", v, script, 1, 0},
      {"a command's scope before the read", y, yml, 1, 0},
      {"the read after a command", y, yml, 1, 1},
      {"the read before a command", y, yml, 2, 0},
      {"a command's scope after the read", y, yml, 2, 1},
      {"an interface command's scope", g, gui, 1, 0},
  };
  const auto asking = [&](const std::string& method, const json& params) { return ask(server, method, params); };
  for (const Row& row : rows)
    expect_rename_and_references(asking, row.what, row.uri, row.line, std::get<1>(at(row.lines, row.line, row.nth)) + 1,
                                 "my_country", edits);
}

// "GLOBAL.x" is the global variable "global.x": set, tested and shown in any
// letter case of the "global" word, it is one variable to every request;
// the country variable of the same part stays apart.
TEST_F(E2eRename, GlobalInAnyLetterCaseIsTheGlobalVariable) {
  const std::vector<std::string> script = {
      "v_eff = {",
      "\tset_variable = { global.shared = 1 }",
      "\tif = { limit = { has_variable = GLOBAL.shared } }",
      "\tset_variable = { Global.shared = 2 }",
      "\tset_variable = { shared = 3 }",
      "}",
  };
  const std::vector<std::string> yml = {"l_english:", " k:0 \"[?GLOBAL.shared] [?shared]\""};
  write(root / "common/scripted_effects/v.txt", joined_lines(script));
  write(root / "localisation/english/v_l_english.yml", joined_lines(yml));
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string v = file_uri(root / "common/scripted_effects/v.txt");
  const std::string y = file_uri(root / "localisation/english/v_l_english.yml");
  notify_open(server, v, joined_lines(script));
  notify_open(server, y, joined_lines(yml));
  auto at = [](const std::vector<std::string>& lines, int line, int nth = 0) {
    const int start = column_of(lines[line], "shared", nth);
    return Edit{line, start, start + 6, "n"};
  };
  const EditsByFile global = {{v, {at(script, 1), at(script, 2), at(script, 3)}}, {y, {at(yml, 1)}}};
  const EditsByFile country = {{v, {at(script, 4)}}, {y, {at(yml, 1, 1)}}};
  struct Row {
    const char* what;
    std::string uri;
    const std::vector<std::string>& lines;
    int line, nth;
    const EditsByFile& edits;
  };
  const Row rows[] = {
      {"set in lower case", v, script, 1, 0, global},
      {"tested in upper case", v, script, 2, 0, global},
      {"set in mixed case", v, script, 3, 0, global},
      {"shown in upper case", y, yml, 1, 0, global},
      {"the country variable", v, script, 4, 0, country},
  };
  const auto asking = [&](const std::string& method, const json& params) { return ask(server, method, params); };
  for (const Row& row : rows)
    expect_rename_and_references(asking, row.what, row.uri, row.line,
                                 std::get<1>(at(row.lines, row.line, row.nth)) + 1, "shared", row.edits);
}

// The lines of the spelling table of the references' unit test: "t" (and
// "global.t") in a script, a localisation and an interface file.
std::vector<TableFile> navigation_files() {
  const std::vector<std::string> script = {
      "has_variable = t",
      "has_variable = ROOT.t",
      "has_variable = PREV.FROM.t",
      "has_variable = GER.t",
      "has_variable = global.t",
      "a = var:t",
      "a = var:ROOT.t",
      "check_variable = { t@GER > t^0 }",
      "has_variable = my_event.1.t",
      "has_variable = ger.t",
      "a = other:t",
      "t = 1",
      "check_variable = { s > my_target.t }",
      "add_to_variable = { my_target.t = 1 }",
      "set_variable = { x = my_s.t }",
      "set_variable = { x = t.my_v }",
      "check_variable = { t.num_of_factories > 1 }",
      "has_variable = ROOT.t.t",
      "a = var:t.my_v",
      "has_variable = global.t.x",
      "add_to_variable = { other = var:global.t }",
      "set_variable = { var:global.t = 3 }",
      "check_variable = { x > var:global.t }",
      "set_variable = { var = var:global.t value = 1 }",
      "a = \"[t.GetName]\"",
      "TIME = [?ROOT.t]",
      "seller_tags = { SWI.t }",
      "random_list = { t = { a = 1 } }",
  };
  const std::vector<std::string> text = {
      "l_english:",
      " k:0 \"[?t] [?t|0] [?ROOT.t|0]\"",
      " my_event.1.t:0 \"t [?my_event.1.t] [?tt]\"",
      " k:0 \"[?my_target.t|+0] [?SWI.t.GetNameDef]\"",
      " k:0 \"[?global.t]\"",
      " k:0 \"[t.GetName] [ROOT.t.GetNameDef] [t] [t.x.GetName]\"",
      "# [?t] only a comment",
      "  # [?t]",
      " k:0 \"x\" # [?t]",
      " k:0 \"a # [?t]\" # [?t]",
      " k:0 \"a \\\"q\\\" [?t]\" # [?t]",
  };
  return {{"mod/common/a.txt", joined(script)},
          {"mod/localisation/english/a_l_english.yml", joined(text)},
          {"mod/interface/a.gui", "text = \"[?t]\" # [?t]\n"}};
}

// Variables spelled as tags where no such tag exists ("GDP", "XP1"), beside
// a tag ("GER") and a tag alias ("VIC") of that spelling, which are scopes.
std::vector<TableFile> tag_spelled_files() {
  return {{"mod/common/scripted_effects/g.txt",
           "g_eff = {\n"
           "\tset_variable = { GDP = 1 }\n"
           "\tadd_to_variable = { GDP = 2 }\n"
           "\tif = { limit = { check_variable = { GDP > 5 } has_variable = GDP } }\n"
           "\tset_variable = { var = XP1 value = 3 }\n"
           "\tadd_to_variable = { my_v = GDP }\n"
           "\tadd_to_variable = { my_v = var:XP1 }\n"
           "\tset_variable = { GER = 1 }\n"
           "\tcustom_effect_tooltip = \"[?GDP] [?GER.GetName] [?VIC.GetName] [GDP.GetName]\"\n"
           "}\n"},
          {"mod/localisation/english/g_l_english.yml", "l_english:\n g_key:0 \"[?GDP] of [?XP1|0] in [?GER.GetName]\"\n"},
          {"mod/interface/g.gui", "guiTypes = {\n\ttext = \"[?GDP]\"\n}\n"},
          {"mod/common/country_tags/00_countries.txt", "GER = \"countries/Germany.txt\"\n"},
          {"mod/common/country_tag_aliases/a.txt", "VIC = { original_tag = GER }\n"}};
}

// The column of byte `at` of `line` as the editor counts it (UTF-16 units).
int utf16_column(std::string_view line, std::size_t at) {
  int units = 0;
  for (std::size_t i = 0; i < at; ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

// The URIs the links of the hover's variable section point at, once per link.
std::multiset<std::string> variable_links(const json& hover) {
  std::multiset<std::string> out;
  if (!hover.contains("result") || !hover["result"].is_object()) return out;
  const std::string text = hover["result"]["contents"].value("value", "");
  const std::size_t section = text.find("Variable: ");
  if (section == std::string::npos) return out;
  const std::string links = text.substr(section, text.find("###", section) - section);
  for (std::size_t at = links.find("]("); at != std::string::npos; at = links.find("](", at + 2))
    out.insert(links.substr(at + 2, links.find(')', at) - at - 2));
  return out;
}

// Definition and hover list the index's occurrences of a variable, the
// places references list and rename edits: at every site of every spelling
// table, definition answers those places and hover links their files once
// per place. Of the tables: the rows of the tests above and of the
// references' unit test; a short form beside a comment, a quoted scoped name
// item, a global variable spelled in capitals, text commands' scopes in a
// localisation and an interface text; keys that take a number or a scope,
// a loop's bounds, comparisons and typed targets; files with a byte-order
// mark and texts in other scripts before a site. Each place listed is a
// site the table starts from too, and every site answers alike from its
// first, a middle and its last character ("GLOBAL" of "GLOBAL.shared" too).
TEST_F(E2eRename, DefinitionAndHoverListWhereReferencesAndRenameGo) {
  struct Table {
    const char* what;
    std::vector<TableFile> files;
    std::vector<std::string> names;  // the variables' own parts the cursor stands on
    // What definition answers beside, of another kind: (file, line, column).
    std::set<std::tuple<std::string, int, int>> others = {};
  };
  const Table tables[] = {
      {"scoped spellings", scoped_files(),
       {"var_ga", "var_gb", "var_ra", "var_rb", "var_ta", "var_tb", "var_aa", "var_ab"}},
      // The localisation key of the same name.
      {"every spelling", spelling_files(), {"my_count"}, {{"mod/localisation/english/v_l_english.yml", 3, 1}}},
      {"a global variable", global_files(), {"shared", "low_risk"}},
      {"every site", site_files(), {"my_count", "picked", "qv"}},
      {"as the game reads it", game_reads_files(), {"shared", "support_points", "my_s", "my_v", "my_x", "only_typed"}},
      {"every place the game reads", read_place_files(), {"my_v", "my_s"}},
      {"the references' table", navigation_files(), {"t"}},
      {"names the index missed",
       {{"mod/common/scripted_effects/n.txt",
         "n_eff = {\n"
         "\tset_variable = {\n"
         "\t\tqv = 3 # note\n"
         "\t}\n"
         "\tset_variable = { var = \"ROOT.qv\" value = 2 }\n"
         "\tset_variable = { global.shared = 1 }\n"
         "\tif = { limit = { has_variable = GLOBAL.shared } }\n"
         "\tset_variable = { my_country = GER }\n"
         "}\n"},
        {"mod/localisation/english/n_l_english.yml",
         "l_english:\n"
         " n_global:0 \"[?GLOBAL.shared]\"\n"
         " n_country:0 \"[my_country.GetNameDef] has [?my_country.num_of_factories] factories\"\n"},
        {"mod/interface/n.gui", "guiTypes = {\n\ttext = \"[my_country.GetName]: [?my_country.num_of_factories]\"\n}\n"}},
       {"qv", "shared", "my_country"}},
      {"where the game takes a number or a scope",
       {{"mod/common/scripted_effects/r.txt",
         "r_eff = {\n"
         "\tset_variable = { my_v = 1 }\n"
         "\tset_stability = my_v\n"
         "\tadd_threat = my_v\n"
         "\tadd_research_slot = my_v\n"
         "\tair_experience = my_v\n"
         "\tadd_fuel = my_v\n"
         "\tset_temp_variable = { unit_goal = 3 }\n"
         "\tfor_loop_effect = { start = 0 end = unit_goal value = i }\n"
         "\tif = { limit = { num_of_operatives < unit_goal } }\n"
         "\tif = { limit = { resistance > unit_goal } }\n"
         "\tset_temp_variable = { occupier = THIS }\n"
         "\tif = { limit = { is_ally_with = occupier } }\n"
         "\tset_variable = { inited@var:occupier = 1 }\n"
         "\trandom_list = { temp_var:occupier = { add_stability = 0.1 } }\n"
         "\tadd_research_slot = -my_v\n"
         "\tadd_to_variable = { my_v = -my_v }\n"
         "}\n"}},
       {"my_v", "unit_goal", "occupier"}},
      {"texts of every language",
       {{"mod/common/scripted_effects/l.txt", "l_eff = {\n\tset_variable = { my_v = 1 }\n}\n"},
        {"mod/localisation/german/r_l_german.yml", "l_german:\n r_key:0 \"[?my_v]\"\n"},
        {"mod/localisation/french/r_l_french.yml", "l_french:\n r_key:0 \"[?my_v] [?ROOT.my_v|0]\"\n"}},
       {"my_v"}},
      {"names spelled as tags", tag_spelled_files(), {"GDP", "XP1"}},
      {"a string over lines",
       {{"mod/common/scripted_effects/m.txt",
         "m_eff = {\n"
         "\tset_variable = { gv = 1 }\n"
         "\tcustom_effect_tooltip = \"first [?gv]\nsecond [?gv]\"\n"
         "\tcustom_effect_tooltip = \"first\n[?gv] second\"\n"
         "}\n"}},
       {"gv"}},
      {"byte-order marks and wide texts",
       {{"mod/common/scripted_effects/w.txt",
         "\xEF\xBB\xBFw_eff = { set_variable = { wide_v = 1 } set_variable = { wide_s = ROOT } text = \"\xC3\xBC [?wide_v]\" }\n"},
        {"mod/localisation/english/w_l_english.yml",
         "\xEF\xBB\xBFl_english:\n w_key:0 \"Gr\xC3\xB6\xC3\x9F" "e \xF0\x9D\x84\x9E \xE2\x80\x94 [?wide_v] [wide_s.GetName]\"\n"},
        {"mod/interface/w.gui", "\xEF\xBB\xBFguiTypes = { text = \"\xC3\x84 [?wide_v] [wide_s.GetName]\" }\n"}},
       {"wide_v", "wide_s"}},
  };
  using Place = std::tuple<std::string, int, int>;
  auto name_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (const Table& table : tables) {
    SCOPED_TRACE(table.what);
    fs::remove_all(base);
    write_table(base, table.files);
    fs::create_directories(base / "game");
    LspProcess server({}, root);
    ASSERT_TRUE(server.initialize({{"gamePath", (base / "game").string()}}, file_uri(root))) << server.stderr_text();
    ASSERT_TRUE(initialized_and_scanned(server));
    std::set<Place> rows, listed, others;
    for (const auto& [path, line, character] : table.others) others.emplace(file_uri(base / path), line, character);
    // The open files' lines, by URI.
    std::map<std::string, std::vector<std::string>> opened;
    for (const TableFile& file : table.files) {
      if (!file.path.starts_with("mod/")) continue;
      const std::string uri = file_uri(base / file.path);
      // As the editor shows it: a byte-order mark is no character.
      const std::string text = file.text.starts_with("\xEF\xBB\xBF") ? file.text.substr(3) : file.text;
      notify_open(server, uri, text);
      std::vector<std::string>& lines = opened[uri];
      for (std::size_t from = 0; from < text.size();) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
      }
    }
    // From (uri, line, character), definition, references, rename and hover
    // answer the same places; the sites references list, as (place, end).
    auto answers_from = [&](const std::string& uri, int line, int character, const std::string& where) {
      json params = position_params(uri, line, character);
      params["context"] = {{"includeDeclaration", true}};
      const json answer = ask(server, "textDocument/references", params);
      std::map<Place, int> sites;
      for (const json& location : answer.value("result", json::array()))
        sites.emplace(Place{location["uri"], location["range"]["start"]["line"], location["range"]["start"]["character"]},
                      location["range"]["end"]["character"]);
      const auto referenced = places_of(answer);
      EXPECT_FALSE(referenced.empty()) << where;
      auto defined = places_of(ask(server, "textDocument/definition", position_params(uri, line, character)));
      for (const Place& other : others) EXPECT_EQ(defined.erase(other), 1u) << where;
      EXPECT_EQ(defined, referenced) << where;
      std::set<Place> edited;
      for (const auto& [edit_uri, edits] :
           edits_of(ask(server, "textDocument/rename", rename_params(uri, line, character, "n"))))
        for (const Edit& e : edits) edited.emplace(edit_uri, std::get<0>(e), std::get<1>(e));
      EXPECT_EQ(edited, referenced) << where;
      std::multiset<std::string> files;
      for (const Place& place : referenced) files.insert(std::get<0>(place));
      EXPECT_EQ(variable_links(ask(server, "textDocument/hover", position_params(uri, line, character))), files)
          << where;
      return sites;
    };
    std::set<Place> asked;  // the sites asked from at each of their characters
    for (const auto& [uri, lines] : opened) {
      for (int line = 0; line < static_cast<int>(lines.size()); ++line) {
        const std::string& in = lines[line];
        for (const std::string& name : table.names) {
          for (std::size_t at = in.find(name); at != std::string::npos; at = in.find(name, at + 1)) {
            const std::size_t end = at + name.size();
            if ((at > 0 && name_char(in[at - 1])) || (end < in.size() && name_char(in[end]))) continue;
            const int character = utf16_column(in, at);
            const std::string where = uri + ":" + std::to_string(line) + ":" + std::to_string(character);
            const json prepared = ask(server, "textDocument/prepareRename", position_params(uri, line, character + 1));
            if (placeholder_of(prepared) != name) continue;
            rows.emplace(uri, line, character);
            const std::map<Place, int> sites = answers_from(uri, line, character + 1, where);
            EXPECT_TRUE(sites.contains(Place{uri, line, character})) << where;
            // Every site answers alike from its first, a middle and its last
            // character, the "global." before a global variable's part too.
            for (const auto& [site, site_end] : sites) {
              const auto& [site_uri, site_line, site_start] = site;
              if (!opened.contains(site_uri) || !asked.insert(site).second) continue;
              const std::string& text = opened.at(site_uri)[site_line];
              int first = site_start;
              std::size_t byte = 0;
              for (int units = 0; byte < text.size() && units < site_start; ++byte)
                if ((static_cast<unsigned char>(text[byte]) & 0xC0) != 0x80)
                  units += static_cast<unsigned char>(text[byte]) >= 0xF0 ? 2 : 1;
              if (byte >= 7) {
                std::string before = text.substr(byte - 7, 7);
                for (char& c : before) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (before == "global.") first -= 7;
              }
              for (const int from : {first, (first + site_end) / 2, site_end - 1}) {
                const std::string site_where = site_uri + ":" + std::to_string(site_line) + ":" +
                                               std::to_string(from) + " (a site of " + where + ")";
                std::set<Place> again;
                for (const auto& [place, place_end] : answers_from(site_uri, site_line, from, site_where))
                  again.insert(place);
                for (const auto& [place, place_end] : sites) EXPECT_TRUE(again.erase(place)) << site_where;
                EXPECT_TRUE(again.empty()) << site_where;
              }
            }
            for (const auto& [place, place_end] : sites) listed.insert(place);
          }
        }
      }
    }
    EXPECT_FALSE(rows.empty());
    for (const Place& place : listed)
      EXPECT_TRUE(rows.contains(place)) << std::get<0>(place) << ":" << std::get<1>(place) << ":" << std::get<2>(place);
  }
}

// A text's scope and a text's read make no variable: the scope before a
// text command ("[?GER.GetName]", "[?ROOT.GetNameDef]", "[?146.GetName]") is
// a keyword, a tag or a state, and a name that is only read
// ("[?ROOT.num_of_factories]", a trigger of the same name) is no known
// variable. Neither is answered as a variable from the script or the text:
// not by definition, hover, completion, workspace symbols or rename.
TEST_F(E2eRename, ATextsScopeOrReadAloneMakesNoVariable) {
  const std::vector<std::string> script = {
      "add_namespace = t",
      "country_event = {",
      "	id = t.1",
      "	trigger = { tag = GER num_of_factories > 50 }",
      "	immediate = {",
      "		ROOT = { add_political_power = 1 }",
      "		146 = { add_core_of = ROOT }",
      "	}",
      "}",
  };
  const std::vector<std::string> texts = {
      "l_english:",
      " t.1.t:0 \"[?GER.GetName] greets [?ROOT.GetNameDef] in [?146.GetName]\"",
      " t.1.d:0 \"[?SWE.GetLeader] of [?FROM.GetName]: We have [?ROOT.num_of_factories] factories\"",
  };
  write(root / "events/t.txt", joined(script));
  write(root / "localisation/english/t_l_english.yml", joined(texts));
  write(root / "common/country_tags/00_countries.txt",
        "GER = \"countries/Germany.txt\"\nSWE = \"countries/Sweden.txt\"\n");
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string events = file_uri(root / "events/t.txt");
  const std::string yml = file_uri(root / "localisation/english/t_l_english.yml");
  notify_open(server, events, joined(script));
  notify_open(server, yml, joined(texts));

  struct Row {
    bool in_text;
    int line;
    const char* word;
    int nth = 0;
  };
  const Row rows[] = {
      {false, 3, "GER"}, {false, 3, "num_of_factories"}, {false, 5, "ROOT"}, {false, 6, "146"},
      {true, 1, "GER"},  {true, 1, "ROOT"},              {true, 1, "146"},   {true, 2, "SWE"},
      {true, 2, "FROM"}, {true, 2, "num_of_factories"},
  };
  for (const Row& row : rows) {
    const std::string& uri = row.in_text ? yml : events;
    const std::string& line = row.in_text ? texts[row.line] : script[row.line];
    const int character = column_of(line, row.word, row.nth) + 1;
    const std::string what = std::string(row.word) + (row.in_text ? " in the text" : " in the script");
    const json defined = ask(server, "textDocument/definition", position_params(uri, row.line, character));
    for (const auto& [file, l, c] : places_of(defined))
      EXPECT_NE(file, yml) << what << ": definition lists the text's line " << l;
    EXPECT_TRUE(variable_links(ask(server, "textDocument/hover", position_params(uri, row.line, character))).empty())
        << what << ": hover shows a variable";
    if (row.in_text) {
      const json prepared = ask(server, "textDocument/prepareRename", position_params(uri, row.line, character));
      EXPECT_TRUE(placeholder_of(prepared).is_null()) << what << ": " << prepared.dump();
    }
  }

  const std::set<std::string> none = {"GER", "SWE", "ROOT", "FROM", "146", "num_of_factories"};
  const json completion = ask(server, "textDocument/completion", position_params(events, 5, 10));
  ASSERT_TRUE(completion["result"].is_array()) << completion.dump().substr(0, 300);
  for (const json& item : completion["result"])
    if (item.value("detail", "") == "Variable")
      EXPECT_FALSE(none.contains(item.value("label", ""))) << "completion offers " << item.dump();
  const json symbols = ask(server, "workspace/symbol", {{"query", ""}});
  ASSERT_TRUE(symbols["result"].is_array()) << symbols.dump().substr(0, 300);
  for (const json& symbol : symbols["result"])
    if (symbol.value("containerName", "") == "Variable")
      EXPECT_FALSE(none.contains(symbol.value("name", ""))) << "workspace symbols list " << symbol.dump();
}

// The definitions of one name of each renamed family, by file below the mod.
const std::pair<const char*, const char*> kFamilyDefinitions[] = {
    {"common/characters/mod.txt",
     "characters = {\n\tMOD_adv = {\n\t\tadvisor = {\n\t\t\tslot = political_advisor\n\t\t\tidea_token = MOD_adv_token\n"
     "\t\t}\n\t}\n}\n"},
    {"common/ideas/mod.txt", "ideas = {\n\tcountry = {\n\t\tmod_idea = { }\n\t}\n}\n"},
    {"events/mod.txt", "add_namespace = modev\ncountry_event = {\n\tid = modev.2\n}\n"},
    {"common/scripted_triggers/mod.txt", "mod_trig = { always = yes }\n"},
    {"common/abilities/mod.txt", "ability = {\n\tmod_abil = {\n\t\ttype = army_leader\n\t}\n}\n"},
};

// Whole-word places of `name` in `lines`: (line, start, end).
std::set<std::tuple<int, int, int>> word_places(const std::vector<std::string>& lines, const std::string& name) {
  std::set<std::tuple<int, int, int>> out;
  auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; };
  for (std::size_t line = 0; line < lines.size(); ++line)
    for (std::size_t at = lines[line].find(name); at != std::string::npos; at = lines[line].find(name, at + 1)) {
      const std::size_t end = at + name.size();
      if ((at > 0 && word(lines[line][at - 1])) || (end < lines[line].size() && word(lines[line][end]))) continue;
      out.emplace(static_cast<int>(line), static_cast<int>(at), static_cast<int>(end));
    }
  return out;
}

// A rename of a character, an idea, an event, a scripted trigger or a
// leader ability edits every place the game reads it by that family's
// keys, and its definition; references list those places and no word of
// the same name that names something else.
TEST_F(E2eRename, EveryFamilyRenamesEveryPlaceTheGameReadsItsNames) {
  const std::vector<std::string> lines = {
      "use_effect = {",
      "\trecruit_character = MOD_adv",
      "\tactivate_advisor = MOD_adv",
      "\tdeactivate_advisor = MOD_adv",
      "\tadd_ideas = mod_idea",
      "\tshow_ideas_tooltip = mod_idea",
      "\tmodify_timed_idea = { idea = mod_idea days = 10 }",
      "\tremove_ideas = { idea = mod_idea }",
      "\tcountry_event = modev.2",
      "\tstart_border_war = { attacker = { state = 1 on_win = modev.2 on_lose = modev.2 on_cancel = modev.2 }"
      " defender = { state = 2 on_win = modev.2 } }",
      "\tif = { limit = { mod_trig = yes } }",
      "\tadd_equipment_subsidy = { cic = 100 seller_trigger = mod_trig }",
      "\tadd_relation_rule_override = { trigger = mod_trig }",
      "\trandom_unit_leader = { has_ability = mod_abil }",
      "}",
  };
  const std::vector<std::string> trait_lines = {"leader_traits = {", "\tmod_trait = { enable_ability = mod_abil }",
                                                "}"};
  // Words of the same names that name something else.
  const std::vector<std::string> other_lines = {
      "other_effect = {",          "\tset_country_flag = MOD_adv",      "\thas_country_flag = mod_idea",
      "\tset_country_flag = modev.2", "\tcustom_effect_tooltip = mod_trig", "\tset_country_flag = mod_abil",
      "}"};
  for (const auto& [file, text] : kFamilyDefinitions) write(root / file, text);
  write(root / "common/scripted_effects/uses.txt", joined(lines));
  write(root / "common/scripted_effects/others.txt", joined(other_lines));
  // An idea's text goes with it; a character's text of the same key does not.
  write(root / "localisation/english/mod_l_english.yml", "l_english:\n mod_idea:0 \"Idea\"\n MOD_adv:0 \"Adv\"\n");
  write(root / "common/unit_leader/mod_traits.txt", joined(trait_lines));
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string uses = file_uri(root / "common/scripted_effects/uses.txt");
  const std::string traits = file_uri(root / "common/unit_leader/mod_traits.txt");
  struct Row {
    std::string name;
    std::string defined_in;
  };
  const Row rows[] = {{"MOD_adv", "common/characters/mod.txt"}, {"mod_idea", "common/ideas/mod.txt"},
                      {"modev.2", "events/mod.txt"},            {"mod_trig", "common/scripted_triggers/mod.txt"},
                      {"mod_abil", "common/abilities/mod.txt"}};
  notify_open(server, uses, joined(lines));
  for (const Row& row : rows) {
    const auto places = word_places(lines, row.name);
    ASSERT_FALSE(places.empty()) << row.name;
    const auto [line, start, end] = *places.begin();
    // An event's new name is an id.
    const std::string new_name = row.name == "modev.2" ? "modev.9" : "n_x";
    const EditsByFile got =
        edits_of(ask(server, "textDocument/rename", rename_params(uses, line, start + 1, new_name)));
    EXPECT_FALSE(got.count(file_uri(root / "common/scripted_effects/others.txt"))) << row.name;
    EXPECT_EQ(got.count(file_uri(root / "localisation/english/mod_l_english.yml")), row.name == "mod_idea" ? 1u : 0u)
        << row.name;
    // References list the places the rename edits, from every one of them.
    std::set<std::tuple<std::string, int, int>> edited;
    for (const auto& [uri, edits] : got)
      for (const auto& [l, s, e, text] : edits) edited.emplace(uri, l, s);
    for (const auto& [l, s, e] : places) {
      json params = position_params(uses, l, s + 1);
      params["context"] = {{"includeDeclaration", true}};
      EXPECT_EQ(places_of(ask(server, "textDocument/references", params)), edited) << row.name << " at " << l;
    }
    std::set<Edit> expected;
    for (const auto& [l, s, e] : places) expected.emplace(l, s, e, new_name);
    EXPECT_EQ(got.count(uses) ? got.at(uses) : std::set<Edit>{}, expected) << row.name;
    EXPECT_TRUE(got.count(file_uri(root / row.defined_in))) << row.name << ": the definition";
    std::set<Edit> in_traits;
    for (const auto& [l, s, e] : word_places(trait_lines, row.name)) in_traits.emplace(l, s, e, new_name);
    EXPECT_EQ(got.count(traits) ? got.at(traits) : std::set<Edit>{}, in_traits) << row.name;
  }
}

// A place of a name: (uri, line, start, end).
using Place = std::tuple<std::string, int, int, int>;

std::set<Place> listed_places(const json& answer) {
  std::set<Place> out;
  if (answer.contains("result") && answer["result"].is_array())
    for (const json& location : answer["result"]) {
      const json& range = location["range"];
      EXPECT_EQ(range["start"]["line"], range["end"]["line"]) << location.dump();
      out.emplace(location["uri"], range["start"]["line"], range["start"]["character"], range["end"]["character"]);
    }
  return out;
}

// The places of the name that a rename onto `new_name` edits: each edit
// that writes the name itself (not an idea's description key or sprite),
// without the quotes of a quoted site or the "§" before a colour code.
std::set<Place> name_places(const EditsByFile& edits, const std::string& new_name) {
  std::set<Place> out;
  for (const auto& [uri, file_edits] : edits)
    for (const auto& [line, start, end, text] : file_edits) {
      if (text == new_name) out.emplace(uri, line, start, end);
      else if (text == "\"" + new_name + "\"") out.emplace(uri, line, start + 1, end - 1);
      else if (text == "\u00a7" + new_name) out.emplace(uri, line, start + 1, end);
    }
  return out;
}

// An event id is one name in all its spellings: its rename edits the id
// wherever a file spells it, and references from its definition and from
// each call list exactly those places.
TEST_F(E2eRename, ReferencesListEverySpellingOfAnEventIdItsRenameEdits) {
  write(root / "events/e.txt",
        "add_namespace = mine\ncountry_event = {\n\tid = mine.2\n\timmediate = { country_event = mine.0002 }\n}\n");
  write(root / "events/f.txt",
        "add_namespace = other\ncountry_event = {\n\tid = other.1\n\timmediate = { country_event = MINE.02 }\n}\n");
  write(root / "common/on_actions/o.txt",
        "on_actions = {\n\ton_startup = {\n\t\trandom_events = {\n\t\t\t100 = mine.02\n\t\t\t50 = MINE.2\n\t\t}\n\t}\n}\n");
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string e = file_uri(root / "events/e.txt");
  const std::string f = file_uri(root / "events/f.txt");
  const std::string o = file_uri(root / "common/on_actions/o.txt");
  // References start in an open document.
  notify_open(server, e, "add_namespace = mine\ncountry_event = {\n\tid = mine.2\n\timmediate = { country_event = mine.0002 }\n}\n");
  notify_open(server, f,
              "add_namespace = other\ncountry_event = {\n\tid = other.1\n\timmediate = { country_event = MINE.02 }\n}\n");
  notify_open(server, o,
              "on_actions = {\n\ton_startup = {\n\t\trandom_events = {\n\t\t\t100 = mine.02\n\t\t\t50 = MINE.2\n\t\t}\n\t}\n}\n");
  const EditsByFile expected = {{e, {{2, 6, 12, "mine.7"}, {3, 31, 40, "mine.7"}}},
                                {f, {{3, 31, 38, "mine.7"}}},
                                {o, {{3, 9, 16, "mine.7"}, {4, 8, 14, "mine.7"}}}};
  const std::set<Place> places = name_places(expected, "mine.7");
  for (const auto& [uri, line, start, end] : places) {
    SCOPED_TRACE(uri + ":" + std::to_string(line));
    EXPECT_EQ(edits_of(ask(server, "textDocument/rename", rename_params(uri, line, start + 1, "mine.7"))), expected);
    json params = position_params(uri, line, start + 1);
    params["context"] = {{"includeDeclaration", true}};
    EXPECT_EQ(listed_places(ask(server, "textDocument/references", params)), places);
  }
}

// For every family, references list exactly the places the rename edits,
// from every place a rename starts from: the same files (open documents as
// sent, a file with a byte-order mark, no ".git" folder, only the kinds of
// file the family's rename reads), the same rule sets (an event id in any
// spelling, quoted names), an idea's own text key but not its
// description's, a colour code's uses in texts.
TEST_F(E2eRename, ReferencesListExactlyWhatTheRenameEditsForEveryFamily) {
  for (const auto& [file, text] : kFamilyDefinitions) write(root / file, text);
  write(root / "events/e.txt", "add_namespace = mine\ncountry_event = {\n\tid = mine.2\n}\n");
  write(root / "events/f.txt",
        "add_namespace = other\ncountry_event = {\n\tid = other.1\n"
        "\timmediate = { country_event = MINE.02 news_event = { id = \"Mine.2\" days = 1 } }\n}\n");
  write(root / "common/on_actions/o.txt",
        "on_actions = {\n\ton_startup = {\n\t\trandom_events = {\n\t\t\t100 = mine.02\n\t\t\t50 = modev.02\n\t\t}\n\t}\n}\n");
  write(root / "common/scripted_effects/e.txt", "mod_eff = { add_stability = 0.1 }\n");
  write(root / "interface/core.gfx", "textcolors = {\n\tQ = { 1 2 3 }\n}\n");
  // A variable's text in a sprite file is none the game reads.
  write(root / "interface/v.gfx", "spriteTypes = {\n\tspriteType = { name = \"GFX_v\" texturefile = \"[?mod_var]\" }\n}\n");
  write(root / "localisation/english/m_l_english.yml",
        "l_english:\n mod_idea:0 \"Idea\"\n mod_idea_desc:0 \"About $mod_idea$\"\n v:0 \"[?mod_var] \u00a7Qcoloured\u00a7!\"\n"
        " w:0 \"\u00a7Qone\u00a7! \u00a7Qtwo\u00a7!\"\n");
  write(root / "common/scripted_effects/bom.txt", "\xEF\xBB\xBF" "bom_user = { mod_eff = yes recruit_character = MOD_adv }\n");
  write(root / ".git/x.txt",
        "x = { recruit_character = MOD_adv add_ideas = mod_idea mod_eff = yes country_event = mine.2 "
        "set_variable = { mod_var = 2 } }\n");
  const std::vector<std::string> uses = {
      "use_effect = {",
      "\trecruit_character = MOD_adv",
      "\tMOD_adv = { add_skill_level = 1 }",
      "\tadd_ideas = mod_idea",
      "\tadd_ideas = \"mod_idea\"",
      "\tif = { limit = { mod_trig = yes } }",
      "\tadd_relation_rule_override = { trigger = mod_trig }",
      "\tmod_eff = yes",
      "\trandom_unit_leader = { has_ability = mod_abil }",
      "\tset_variable = { mod_var = 1 }",
      "\tadd_to_variable = { var = mod_var value = 1 }",
      "\tcountry_event = mine.0002",
      "}",
  };
  write(root / "common/scripted_effects/uses.txt", joined(uses));
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  // Unsaved: the editor's text holds one more use of each name than the disk.
  std::vector<std::string> unsaved = uses;
  unsaved.insert(unsaved.end() - 1, {"\tcountry_event = { id = MINE.2 }", "\tmod_eff = yes", "\thas_character = MOD_adv"});
  std::set<std::string> open = {file_uri(root / "common/scripted_effects/uses.txt")};
  notify_open(server, *open.begin(), joined(unsaved));
  // References start in an open document: each file is opened with its text on disk, as an editor shows it.
  std::map<std::string, fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files.emplace(file_uri(entry.path()), entry.path());
  const auto open_once = [&](const std::string& uri) {
    if (!open.insert(uri).second) return;
    std::ifstream in(files.at(uri), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    notify_open(server, uri, text);
  };
  struct Row {
    const char* family;
    const char* file;  // the definition's
    int line, character;
    const char* new_name;
  };
  const Row rows[] = {
      {"event", "events/e.txt", 2, 8, "mine.7"},
      {"scripted effect", "common/scripted_effects/e.txt", 0, 2, "n_x"},
      {"scripted trigger", "common/scripted_triggers/mod.txt", 0, 2, "n_x"},
      {"idea", "common/ideas/mod.txt", 2, 4, "n_x"},
      {"character", "common/characters/mod.txt", 1, 3, "n_x"},
      {"leader ability", "common/abilities/mod.txt", 1, 3, "n_x"},
      {"variable", "common/scripted_effects/uses.txt", 9, 20, "n_x"},
      {"text colour", "interface/core.gfx", 1, 1, "Z"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.family);
    const EditsByFile edits =
        edits_of(ask(server, "textDocument/rename", rename_params(file_uri(root / row.file), row.line, row.character,
                                                                   row.new_name)));
    const std::set<Place> places = name_places(edits, row.new_name);
    EXPECT_GE(places.size(), 2u);
    int starts = 0;
    for (const auto& [uri, line, start, end] : places) {
      SCOPED_TRACE(uri + ":" + std::to_string(line) + ":" + std::to_string(start));
      json params = position_params(uri, line, start);
      const json prepared = ask(server, "textDocument/prepareRename", params);
      const bool starting = prepared.contains("result") && prepared["result"].is_object();
      // Every place but an idea's text key starts a rename.
      if (!uri.ends_with(".yml") || std::string(row.family) != "idea") EXPECT_TRUE(starting) << prepared.dump();
      if (!starting) continue;
      ++starts;
      EXPECT_EQ(edits_of(ask(server, "textDocument/rename", rename_params(uri, line, start, row.new_name))), edits);
      params["context"] = {{"includeDeclaration", true}};
      open_once(uri);
      const json listed = ask(server, "textDocument/references", params);
      EXPECT_EQ(listed_places(listed), places) << listed.dump();
    }
    EXPECT_GE(starts, 2);
  }
}

// A name is not renamed while a game file uses it by any key its family's
// rename edits, even a key that is the file's only use of it.
TEST_F(E2eRename, AGameFileUsingANameByAnyKeyOfItsFamilyRefusesTheRename) {
  struct Row {
    const char* name;
    const char* call;  // the mod's own use, one line of its effect
    const char* game;  // below the game folder
    const char* use;
  };
  const Row rows[] = {
      {"MOD_adv", "recruit_character = MOD_adv", "common/national_focus/a.txt",
       "focus = { completion_reward = { deactivate_advisor = MOD_adv } }"},
      {"mod_idea", "add_ideas = mod_idea", "common/national_focus/i.txt",
       "focus = { completion_reward = { show_ideas_tooltip = mod_idea } }"},
      {"modev.2", "country_event = modev.2", "common/decisions/e.txt",
       "d = { complete_effect = { start_border_war = { attacker = { state = 1 on_lose = modev.2 } } } }"},
      {"mod_trig", "limit = { mod_trig = yes }", "common/national_focus/t.txt",
       "focus = { completion_reward = { add_equipment_subsidy = { seller_trigger = mod_trig } } }"},
      {"mod_abil", "has_ability = mod_abil", "common/unit_leader/l.txt",
       "leader_traits = { t = { enable_ability = mod_abil } }"},
  };
  for (const auto& [file, text] : kFamilyDefinitions) write(root / file, text);
  std::string own = "own_effect = {\n";
  for (const Row& row : rows) {
    own += "\t" + std::string(row.call) + "\n";
    write(base / "game" / row.game, std::string(row.use) + "\n");
  }
  own += "}\n";
  write(root / "common/scripted_effects/own.txt", own);
  // A dependency's use comes after the game's.
  const std::string dependency_use = "d = { complete_effect = { recruit_character = MOD_adv } }";
  write(base / "dep/common/decisions/x.txt", dependency_use + "\n");
  LspProcess server({}, root);
  ASSERT_NO_FATAL_FAILURE(start_over_game_and_dependency(server));
  const std::string uri = file_uri(root / "common/scripted_effects/own.txt");
  notify_open(server, uri, own);
  auto asking = [&](const std::string& method, const json& params) { return ask(server, method, params); };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    const int character = 1 + static_cast<int>(std::string_view(row.call).find(row.name)) + 1;
    rename_from(asking, uri, static_cast<int>(i) + 1, character, row.name,
                "\"" + std::string(row.name) + "\" is used outside the workspace, in " + row.game +
                    " of the game; it cannot be renamed here");
    // References list the uses that stop the rename, outside the workspace too.
    const auto place = [&](const fs::path& file, const std::string& line) {
      const int at = static_cast<int>(line.find(row.name));
      return Place{file_uri(file), 0, at, at + static_cast<int>(std::string_view(row.name).size())};
    };
    std::set<Place> outside = {place(base / "game" / row.game, row.use)};
    if (std::string_view(row.name) == "MOD_adv") outside.insert(place(base / "dep/common/decisions/x.txt", dependency_use));
    json params = position_params(uri, static_cast<int>(i) + 1, character);
    params["context"] = {{"includeDeclaration", true}};
    const json listed = ask(server, "textDocument/references", params);
    std::set<Place> listed_outside = listed_places(listed);
    std::erase_if(listed_outside, [&](const Place& p) { return std::get<0>(p).starts_with(file_uri(root) + "/"); });
    EXPECT_EQ(listed_outside, outside) << row.name << ": " << listed.dump();
  }
}

// A name spelled as a tag ("GDP", "XP1") is a variable like any other where
// no country tag or tag alias of that name exists: the start-up total
// counts it, workspace symbols and completion offer it. A tag that exists
// ("GER", and the alias "VIC") is a scope wherever it stands, also as an
// operation's name item; once its tag is gone, the same name is a
// variable.
TEST_F(E2eRename, ASpellingOfATagIsAVariableOnlyWhereNoSuchTagExists) {
  write_table(base, tag_spelled_files());
  fs::create_directories(base / "game");
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize({{"gamePath", (base / "game").string()}}, file_uri(root))) << server.stderr_text();
  server.notify("initialized", json::object());
  std::vector<std::string> logged;
  bool scanned = false;
  while (!scanned) {
    const auto message = server.next_message(std::chrono::seconds(60));
    ASSERT_TRUE(message) << "no scan";
    if (message->value("method", "") == "window/logMessage") logged.push_back((*message)["params"]["message"]);
    scanned = message->value("method", "") == "hoi4/colorCodes";
  }
  // GDP, XP1 and my_v.
  EXPECT_NE(std::find(logged.begin(), logged.end(), "Total: Loaded 3 variables and 0 event targets"), logged.end())
      << ::testing::PrintToString(logged);

  const std::string g = file_uri(root / "common/scripted_effects/g.txt");
  const std::string yml = file_uri(root / "localisation/english/g_l_english.yml");
  const std::vector<std::string> lines = {
      "g_eff = {",
      "\tset_variable = { GDP = 1 }",
      "\tadd_to_variable = { GDP = 2 }",
      "\tif = { limit = { check_variable = { GDP > 5 } has_variable = GDP } }",
      "\tset_variable = { var = XP1 value = 3 }",
      "\tadd_to_variable = { my_v = GDP }",
      "\tadd_to_variable = { my_v = var:XP1 }",
      "\tset_variable = { GER = 1 }",
      "\tcustom_effect_tooltip = \"[?GDP] [?GER.GetName] [?VIC.GetName] [GDP.GetName]\"",
  };
  const std::string yml_line = " g_key:0 \"[?GDP] of [?XP1|0] in [?GER.GetName]\"";
  std::set<std::string> variables, completed;
  const json symbols = ask(server, "workspace/symbol", {{"query", ""}});
  for (const json& symbol : symbols.value("result", json::array()))
    if (symbol.value("containerName", "") == "Variable") variables.insert(symbol.value("name", ""));
  EXPECT_EQ(variables, (std::set<std::string>{"GDP", "XP1", "my_v"})) << symbols.dump().substr(0, 2000);
  const json completion = ask(server, "textDocument/completion", position_params(g, 5, 1));
  for (const json& item : completion.value("result", json::array()))
    if (item.value("detail", "") == "Variable") completed.insert(item.value("label", ""));
  EXPECT_EQ(completed, (std::set<std::string>{"GDP", "XP1", "my_v"}));

  // The tag and the alias, as an operation's name item and as a text's scope.
  struct Spot {
    std::string uri;
    int line;
    int character;
  };
  const std::vector<Spot> scopes = {
      {g, 7, column_of(lines[7], "GER") + 1},
      {g, 8, column_of(lines[8], "GER") + 1},
      {g, 8, column_of(lines[8], "VIC") + 1},
      {yml, 1, column_of(yml_line, "GER") + 1},
  };
  for (const Spot& spot : scopes) {
    const std::string where = spot.uri + ":" + std::to_string(spot.line) + ":" + std::to_string(spot.character);
    EXPECT_TRUE(placeholder_of(ask(server, "textDocument/prepareRename",
                                   position_params(spot.uri, spot.line, spot.character)))
                    .is_null())
        << where;
    EXPECT_TRUE(variable_links(ask(server, "textDocument/hover", position_params(spot.uri, spot.line, spot.character)))
                    .empty())
        << where;
  }
  const Spot gdp{g, 1, column_of(lines[1], "GDP") + 1};
  EXPECT_EQ(placeholder_of(ask(server, "textDocument/prepareRename", position_params(gdp.uri, gdp.line, gdp.character))),
            "GDP");

  // Without its tag, GER names a variable where an operation names it.
  fs::remove(root / "common/country_tags/00_countries.txt");
  server.notify("workspace/didChangeWatchedFiles",
                {{"changes", {{{"uri", file_uri(root / "common/country_tags/00_countries.txt")}, {"type", 3}}}}});
  json prepared;
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       std::chrono::steady_clock::now() < deadline;) {
    prepared = ask(server, "textDocument/prepareRename", position_params(g, 7, scopes[0].character));
    if (placeholder_of(prepared) == "GER") break;
  }
  EXPECT_EQ(placeholder_of(prepared), "GER") << prepared.dump();
  // The alias is still a scope.
  EXPECT_TRUE(
      placeholder_of(ask(server, "textDocument/prepareRename", position_params(g, 8, scopes[2].character))).is_null());
}

// A file's text with a rename's edits of it applied (one-line edits, ASCII
// texts).
std::string with_edits(const std::string& text, const std::set<Edit>& edits) {
  std::vector<std::string> lines;
  for (std::size_t from = 0; from <= text.size();) {
    const std::size_t end = std::min(text.find('\n', from), text.size());
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
    const auto& [line, start, end, new_text] = *it;
    lines[line].replace(start, end - start, new_text);
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += lines[i] + (i + 1 < lines.size() ? "\n" : "");
  return out;
}

// A rename never makes two variables one, nor gives a variable a name the
// game reads as something else: renaming onto a name that an operation or
// "var:" of the workspace, a dependency or the game names (in any of its
// spellings), or that the game fills itself, onto a tag or a tag alias
// that exists, onto a word a variable operation's block gives a meaning,
// or onto a name a text reads as a command after a scope is refused.
// Renaming onto a free name of any shape leaves a variable that every
// feature finds at every place the rename wrote it.
TEST_F(E2eRename, RenamingAVariableNeverMakesItAnotherName) {
  const std::string script =
      "add_namespace = e\n"
      "country_event = {\n"
      "\tid = e.1\n"
      "\timmediate = {\n"
      "\t\tset_variable = { GDP = 1 }\n"
      "\t\tset_variable = { my_v = 2 }\n"
      "\t\tadd_to_variable = { my_v = GDP }\n"
      "\t\tset_variable = { var = ROOT.scoped_v value = 1 }\n"
      "\t\tadd_to_variable = { other_v = var:typed_v }\n"
      "\t\tif = { limit = { check_variable = { my_v > 1 } has_variable = my_v } }\n"
      "\t\tcustom_effect_tooltip = \"[?my_v]\"\n"
      "\t\tset_variable = { GetMore = 1 }\n"
      "\t}\n"
      "}\n";
  const std::string yml = "l_english:\n e_key:0 \"[?my_v] [?ROOT.my_v|0]\"\n";
  write(root / "events/a.txt", script);
  write(root / "localisation/english/e_l_english.yml", yml);
  write(root / "common/country_tags/00_countries.txt", "GER = \"countries/Germany.txt\"\n");
  write(root / "common/country_tag_aliases/a.txt", "VIC = { original_tag = GER }\n");
  write(base / "game/common/scripted_effects/g.txt", "g_eff = { set_variable = { FROM.game_v@ROOT = 1 } }\n");
  write(base / "dep/common/scripted_effects/d.txt", "d_eff = { set_temp_variable = { var = dep_v } }\n");
  const std::string a = file_uri(root / "events/a.txt");
  const int line = 5;
  const int character = 20;  // on "my_v" of "set_variable = { my_v = 2 }"
  auto error_message = [](const json& answer) { return answer.value("error", json::object()).value("message", ""); };
  auto defined = [](const std::string& name, const std::string& file) {
    return "\"" + name + "\" is already defined in " + file;
  };
  auto cannot = [](const std::string& name, const std::string& why) {
    return "\"" + name + "\" cannot replace the variable \"my_v\": the game reads \"" + name + "\" " + why;
  };
  const std::string scope = "as a scope";
  const std::string item = "in a variable operation's block as one of the operation's own items";
  const std::string command = "after a scope in a text as a command";
  struct Row {
    std::string new_name;
    std::string message;
  };
  const std::vector<Row> refused = {
      {"GDP", defined("GDP", "events/a.txt of the workspace")},
      {"scoped_v", defined("scoped_v", "events/a.txt of the workspace")},
      {"typed_v", defined("typed_v", "events/a.txt of the workspace")},
      {"game_v", defined("game_v", "common/scripted_effects/g.txt of the game")},
      {"dep_v", defined("dep_v", located("dep/common/scripted_effects/d.txt", "common/scripted_effects/d.txt"))},
      {"num_of_factories", "\"num_of_factories\" is already defined by the game"},
      {"Num_Of_Factories", "\"Num_Of_Factories\" is already defined by the game"},
      {"GER", cannot("GER", scope)},
      {"VIC", cannot("VIC", scope)},
      {"var", cannot("var", item)},
      {"value", cannot("value", item)},
      {"Value", cannot("Value", item)},
      {"VAR", cannot("VAR", item)},
      {"name", cannot("name", item)},
      {"variable", cannot("variable", item)},
      {"temp_var", cannot("temp_var", item)},
      {"array", cannot("array", item)},
      {"min", cannot("min", item)},
      {"max", cannot("max", item)},
      {"compare", cannot("compare", item)},
      {"integer", cannot("integer", item)},
      {"index", cannot("index", item)},
      {"size", cannot("size", item)},
      {"tooltip", cannot("tooltip", item)},
      {"GetX", cannot("GetX", command)},
      {"GetNameDef", cannot("GetNameDef", command)},
  };
  {
    LspProcess server({}, root);
    start_over_game_and_dependency(server);
    for (const Row& row : refused) {
      const json answer = ask(server, "textDocument/rename", rename_params(a, line, character, row.new_name));
      EXPECT_TRUE(edits_of(answer).empty()) << row.new_name << ": " << answer.dump();
      EXPECT_EQ(error_message(answer), row.message) << row.new_name << ": " << answer.dump();
    }
    // A variable keeps the name it has, whatever its shape.
    EXPECT_EQ(edits_of(ask(server, "textDocument/rename", rename_params(a, 11, 20, "GetMore"))),
              (EditsByFile{{a, {{11, 19, 26, "GetMore"}}}}));
    EXPECT_EQ(error_message(ask(server, "textDocument/rename", rename_params(a, 11, 20, "GetLess"))),
              "\"GetLess\" cannot replace the variable \"GetMore\": the game reads \"GetLess\" after a scope in a text "
              "as a command");
    // A variable keeps the name it has, whatever its shape.
    EXPECT_EQ(edits_of(ask(server, "textDocument/rename", rename_params(a, 11, 20, "GetMore"))),
              (EditsByFile{{a, {{11, 19, 26, "GetMore"}}}}));
    EXPECT_EQ(error_message(ask(server, "textDocument/rename", rename_params(a, 11, 20, "GetLess"))),
              "\"GetLess\" cannot replace the variable \"GetMore\": the game reads \"GetLess\" after a scope in a text "
              "as a command");
  }

  // Free names of every shape: each renamed, written to disk, and read
  // again by a new server, answers as the variable from every place the
  // rename wrote it.
  for (const std::string new_name : {"ZQ9", "D99", "x", "_1st", "Get", "Getx", "ROOTS", "inf", "days", "if"}) {
    SCOPED_TRACE(new_name);
    write(root / "events/a.txt", script);
    write(root / "localisation/english/e_l_english.yml", yml);
    EditsByFile edits;
    {
      LspProcess server({}, root);
      start_over_game_and_dependency(server);
      edits = edits_of(ask(server, "textDocument/rename", rename_params(a, line, character, new_name)));
    }
    ASSERT_EQ(edits.size(), 2u);
    for (const auto& [uri, file_edits] : edits) {
      const fs::path path = uri == a ? root / "events/a.txt" : root / "localisation/english/e_l_english.yml";
      write(path, with_edits(uri == a ? script : yml, file_edits));
    }
    LspProcess server({}, root);
    start_over_game_and_dependency(server);
    for (const auto& [uri, file_edits] : edits)
      notify_open(server, uri, with_edits(uri == a ? script : yml, file_edits));
    // Where the new name stands once written: after the earlier edits of its line.
    std::set<std::tuple<std::string, int, int>> written;
    for (const auto& [uri, file_edits] : edits) {
      std::map<int, int> shift;
      for (const auto& [edit_line, start, end, new_text] : file_edits) {
        written.emplace(uri, edit_line, start + shift[edit_line]);
        shift[edit_line] += static_cast<int>(new_text.size()) - (end - start);
      }
    }
    for (const auto& [uri, at_line, at_character] : written) {
      const std::string where = uri + ":" + std::to_string(at_line) + ":" + std::to_string(at_character);
      EXPECT_EQ(placeholder_of(ask(server, "textDocument/prepareRename", position_params(uri, at_line, at_character + 1))),
                new_name)
          << where;
      json params = position_params(uri, at_line, at_character + 1);
      params["context"] = {{"includeDeclaration", true}};
      EXPECT_EQ(places_of(ask(server, "textDocument/references", params)), written) << where;
      EXPECT_EQ(places_of(ask(server, "textDocument/definition", position_params(uri, at_line, at_character + 1))),
                written)
          << where;
    }
  }
}

// The uses of an idea's text keys in scripts, by file below the workspace:
// each line and the keys it names that a rename of the idea edits, left to
// right, with their new text.
struct TextKeyUse {
  const char* file;
  std::string line;
  std::vector<std::pair<std::string, std::string>> edited;
};

const TextKeyUse kTextKeyUses[] = {
    {"events/mod.txt", "add_namespace = mod", {}},
    {"events/mod.txt", "country_event = { id = mod.1 title = tk_idea desc = tk_idea_desc",
     {{"tk_idea", "new_idea"}, {"tk_idea_desc", "new_idea_desc"}}},
    {"events/mod.txt", "\tdesc = { text = tk_idea_desc trigger = { always = yes } }",
     {{"tk_idea_desc", "new_idea_desc"}}},
    {"events/mod.txt", "\toption = { name = tk_idea custom_effect_tooltip = \"$tk_idea$ is ours\" }",
     {{"tk_idea", "new_idea"}, {"tk_idea", "new_idea"}}},
    {"events/mod.txt", "\toption = { name = \"tk_idea_desc\" custom_effect_tooltip = tk_idea_desc }",
     {{"tk_idea_desc", "new_idea_desc"}, {"tk_idea_desc", "new_idea_desc"}}},
    {"events/mod.txt", "\toption = { name = a custom_effect_tooltip = \"$tk_idea_desc|Y$, $TK_IDEA$, $tk_idea_x$\" }",
     {{"tk_idea_desc", "new_idea_desc"}}},
    {"events/mod.txt", "\toption = { name = b set_country_flag = tk_idea_desc tooltip = tk_idea_x }", {}},
    {"events/mod.txt", "\toption = { name = c custom_trigger_tooltip = { tooltip = tk_idea always = yes } }",
     {{"tk_idea", "new_idea"}}},
    {"events/mod.txt", "}", {}},
    {"common/national_focus/f.txt", "focus = { id = f1 text = tk_idea completion_reward = { add_ideas = tk_idea } }",
     {{"tk_idea", "new_idea"}, {"tk_idea", "new_idea"}}},
    {"common/national_focus/f.txt", "focus = { id = f2 text = tk_idea_desc } # text = tk_idea",
     {{"tk_idea_desc", "new_idea_desc"}}},
    {"common/national_focus/f.txt",
     "focus = { id = f3 completion_reward = { add_autonomy_score = { value = 1 localization = tk_idea_desc } "
     "mio:x = { set_mio_name_key = tk_idea } } }",
     {{"tk_idea_desc", "new_idea_desc"}, {"tk_idea", "new_idea"}}},
    // A scripted localisation's own name is no text key; the key it shows is.
    {"common/scripted_localisation/s.txt",
     "defined_text = { name = tk_idea text = { localization_key = tk_idea_desc } }",
     {{"tk_idea_desc", "new_idea_desc"}}},
    {"common/scripted_localisation/s.txt",
     "defined_text = { name = tk_x text = { localization_key = idea_desc|tk_idea } text = { localization_key = "
     "\"tk_idea|tk_idea_x\" } }",
     {{"tk_idea", "new_idea"}}},
    // A window's or sprite's name is no text key; a text box's text is.
    {"interface/tk.gui",
     "guiTypes = { containerWindowType = { name = tk_idea instantTextboxType = { name = x text = tk_idea_desc } } }",
     {{"tk_idea_desc", "new_idea_desc"}}},
    {"interface/tk.gfx", "spriteTypes = { spriteType = { name = tk_idea texturefile = \"gfx/x.dds\" } }", {}},
    // A decision's cost text, a state's new name, a party's long name.
    {"common/decisions/d.txt", "tk_category = { tk_decision = { custom_cost_text = tk_idea_desc } }",
     {{"tk_idea_desc", "new_idea_desc"}}},
    {"common/national_focus/f.txt", "focus = { id = f4 completion_reward = { 64 = { set_state_name = tk_idea } } }",
     {{"tk_idea", "new_idea"}}},
    {"common/national_focus/f.txt",
     "focus = { id = f5 completion_reward = { set_party_name = { ideology = fascism long_name = tk_idea_desc } } }",
     {{"tk_idea_desc", "new_idea_desc"}}},
    // An interface button's text and tooltips, quoted or not.
    {"interface/tk.gui", "guiTypes = { buttonType = { name = b buttonText = \"tk_idea\" } }", {{"tk_idea", "new_idea"}}},
    {"interface/tk.gui", "guiTypes = { buttonType = { name = c pdx_tooltip = tk_idea_desc } }",
     {{"tk_idea_desc", "new_idea_desc"}}},
    {"interface/tk.gui", "guiTypes = { iconType = { name = d pdx_tooltip_delayed = \"tk_idea\" } }",
     {{"tk_idea", "new_idea"}}},
    // "$x$" outside a string is a scripted effect's parameter.
    {"common/scripted_effects/e.txt", "tk_effect = { custom_effect_tooltip = $tk_idea$ }", {}},
};

// The workspace of kTextKeyUses, the idea and its texts; the files and
// their texts.
std::map<std::string, std::string> text_key_workspace() {
  std::map<std::string, std::string> files = {
      {"common/ideas/tk.txt", "ideas = {\n\tcountry = {\n\t\ttk_idea = { }\n\t}\n}\n"},
      {"localisation/english/tk_l_english.yml", "l_english:\n tk_idea:0 \"Idea\"\n tk_idea_desc:0 \"About it\"\n"},
  };
  for (const TextKeyUse& use : kTextKeyUses) files[use.file] += use.line + "\n";
  return files;
}

// Renaming an idea renames every use of its name and description keys that
// a script reads as a text key: an event's title and desc, an option's
// name, a focus's text, tooltips, a scripted localisation's key, an
// autonomy change's text, a company's name key, a decision's cost text, a
// state's new name, a party's long name, an interface text, a button's text
// and tooltips, quoted or not, and "$key$" in a quoted string; nothing else
// that spells them.
// References of the idea list the places of its name key among them.
TEST_F(E2eRename, AnIdeasTextKeysGoWhereverAScriptReadsThem) {
  for (const auto& [file, text] : text_key_workspace()) write(root / file, text);
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string ideas = file_uri(root / "common/ideas/tk.txt");
  EditsByFile expected = {
      {ideas, {{2, 2, 9, "new_idea"}}},
      {file_uri(root / "localisation/english/tk_l_english.yml"), {{1, 1, 8, "new_idea"}, {2, 1, 13, "new_idea_desc"}}},
  };
  std::map<std::string, int> lines_of;
  for (const TextKeyUse& use : kTextKeyUses) {
    const int line = lines_of[use.file]++;
    std::size_t from = 0;
    for (const auto& [name, to] : use.edited) {
      std::size_t at = use.line.find(name, from);
      // A whole word: "tk_idea" of "tk_idea_desc" is another key.
      auto word_after = [&](std::size_t end) {
        return end < use.line.size() && (std::isalnum(static_cast<unsigned char>(use.line[end])) || use.line[end] == '_');
      };
      while (at != std::string::npos && word_after(at + name.size())) at = use.line.find(name, at + 1);
      ASSERT_NE(at, std::string::npos) << use.line;
      expected[file_uri(root / use.file)].emplace(line, static_cast<int>(at), static_cast<int>(at + name.size()), to);
      from = at + name.size();
    }
  }
  // References read the document the cursor is in from the editor.
  notify_open(server, ideas, text_key_workspace().at("common/ideas/tk.txt"));
  const json answer = ask(server, "textDocument/rename", rename_params(ideas, 2, 4, "new_idea"));
  EXPECT_EQ(edits_of(answer), expected) << answer.dump();
  std::set<std::tuple<std::string, int, int>> name_key;
  for (const auto& [uri, edits] : expected)
    for (const auto& [line, start, end, text] : edits)
      if (text == "new_idea") name_key.emplace(uri, line, start);
  json params = position_params(ideas, 2, 4);
  params["context"] = {{"includeDeclaration", true}};
  const json listed = ask(server, "textDocument/references", params);
  EXPECT_EQ(places_of(listed), name_key) << listed.dump();
}

// Applies one-line `edits` of an ASCII text.
std::string applied(std::string text, const std::set<Edit>& edits) {
  std::vector<std::size_t> starts = {0};
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
  for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
    const auto& [line, start, end, new_text] = *it;
    text.replace(starts[line] + start, end - start, new_text);
  }
  return text;
}

// The messages of the first diagnostics `server` publishes for `uri`.
std::vector<std::string> published_messages(LspProcess& server, const std::string& uri) {
  std::vector<std::string> out;
  while (auto message = server.next_message()) {
    if (message->value("method", "") != "textDocument/publishDiagnostics" || (*message)["params"]["uri"] != uri)
      continue;
    for (const json& d : (*message)["params"]["diagnostics"]) out.push_back(d.value("message", ""));
    return out;
  }
  ADD_FAILURE() << "no diagnostics for " << uri;
  return out;
}

// Once the edits of an idea's rename are written, a fresh server finds
// every text key the scripts read: no finding names the old or the new key
// (an event's title or description, or another key, missing).
TEST_F(E2eRename, ARenamedIdeaLeavesNoTextKeyMissing) {
  const auto files = text_key_workspace();
  for (const auto& [file, text] : files) write(root / file, text);
  EditsByFile edits;
  {
    LspProcess server({}, root);
    ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
    ASSERT_TRUE(initialized_and_scanned(server));
    edits = edits_of(ask(server, "textDocument/rename",
                         rename_params(file_uri(root / "common/ideas/tk.txt"), 2, 4, "new_idea")));
  }
  ASSERT_FALSE(edits.empty());
  for (const auto& [file, text] : files) {
    const auto found = edits.find(file_uri(root / file));
    if (found != edits.end()) write(root / file, applied(text, found->second));
  }
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  for (const char* file : {"events/mod.txt", "common/national_focus/f.txt"}) {
    const std::string uri = file_uri(root / file);
    notify_open(server, uri, applied(files.at(file), edits[uri]));
    for (const std::string& message : published_messages(server, uri))
      EXPECT_EQ(message.find("_idea"), std::string::npos) << file << ": " << message;
  }
}

// An idea whose text key a file of the game uses, where the workspace does
// not replace that file, is not renamed: the file would show the old key.
// So does a game text that reads the key ("$key$"). A scripted
// localisation's own name of the same spelling, or the key as plain words
// of a text, is no such use.
TEST_F(E2eRename, AGameFileUsingAnIdeasTextKeyRefusesTheRename) {
  struct Row {
    const char* idea;
    const char* game;  // below the game folder
    const char* use;
    bool refused;
  };
  const Row rows[] = {
      {"tk_a", "common/technology_sharing/t.txt", "g = { desc = tk_a_desc }", true},
      {"tk_b", "common/national_focus/f.txt", "focus = { id = gf text = tk_b }", true},
      {"tk_c", "events/e.txt", "country_event = { id = g.1 option = { custom_effect_tooltip = \"$tk_c$ is ours\" } }",
       true},
      {"tk_d", "common/scripted_localisation/s.txt", "defined_text = { name = tk_d }", false},
      {"tk_e", "localisation/english/g_l_english.yml", "l_english:\n g_text:0 \"$tk_e_desc$ is ours\"", true},
      {"tk_f", "localisation/english/h_l_english.yml", "l_english:\n h_text:0 \"tk_f and $tk_f_x$\"", false},
  };
  std::string ideas = "ideas = {\n\tcountry = {\n";
  for (const Row& row : rows) {
    ideas += "\t\t" + std::string(row.idea) + " = { }\n";
    write(base / "game" / row.game, std::string(row.use) + "\n");
  }
  ideas += "\t}\n}\n";
  write(root / "common/ideas/tk.txt", ideas);
  LspProcess server({}, root);
  ASSERT_NO_FATAL_FAILURE(start_over_game_and_dependency(server));
  const std::string uri = file_uri(root / "common/ideas/tk.txt");
  auto asking = [&](const std::string& method, const json& params) { return ask(server, method, params); };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    const json renamed = rename_from(asking, uri, static_cast<int>(i) + 2, 3, row.idea,
                                     row.refused ? used_outside(row.idea, std::string(row.game) + " of the game") : "");
    if (!row.refused) {
      EXPECT_FALSE(edits_of(renamed).empty()) << row.idea << ": " << renamed.dump();
    }
  }
}


// An idea without a picture shows its default sprite, "GFX_idea_<name>":
// its rename renames the workspace's definition of that sprite and every
// place that names it (an interface's icon, another idea's picture by the
// idea's name), so a fresh server finds the idea's sprite and no picture
// missing. An idea with a picture keeps every sprite as it is.
TEST_F(E2eRename, AnIdeaWithoutAPictureTakesItsDefaultSpriteAlong) {
  const std::map<std::string, std::string> files = {
      {"common/ideas/sp.txt",
       joined({"ideas = {", "\tcountry = {", "\t\tsp_bare = { }", "\t\tsp_pictured = { picture = sp_art }",
               "\t\tsp_other = { picture = sp_bare }", "\t\tsp_long = { picture = idea_sp_bare }", "\t}", "}"})},
      {"interface/sp.gfx", joined({"spriteTypes = {",
                                   "\tspriteType = { name = \"GFX_idea_sp_bare\" texturefile = \"gfx/b.dds\" }",
                                   "\tspriteType = { name = \"GFX_idea_sp_pictured\" texturefile = \"gfx/p.dds\" }",
                                   "\tspriteType = { name = \"GFX_idea_sp_art\" texturefile = \"gfx/a.dds\" }", "}"})},
      {"interface/sp.gui", joined({"guiTypes = {", "\ticonType = { name = i spriteType = \"GFX_idea_sp_bare\" }",
                                   "\ticonType = { name = j spriteType = GFX_idea_sp_pictured }", "}"})},
  };
  for (const auto& [file, text] : files) write(root / file, text);
  const std::string ideas = file_uri(root / "common/ideas/sp.txt");
  const std::string gfx = file_uri(root / "interface/sp.gfx");
  const std::string gui = file_uri(root / "interface/sp.gui");
  struct Row {
    const char* what;
    int line;  // of the idea's definition
    const char* old_name;
    EditsByFile edits;
  };
  const Row rows[] = {
      {"no picture", 2, "sp_bare",
       {{ideas, {{2, 2, 9, "sp_new"}, {4, 25, 32, "sp_new"}, {5, 24, 36, "idea_sp_new"}}},
        {gfx, {{1, 24, 40, "GFX_idea_sp_new"}}},
        {gui, {{1, 37, 53, "GFX_idea_sp_new"}}}}},
      {"a picture", 3, "sp_pictured", {{ideas, {{3, 2, 13, "sp_new"}}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EditsByFile got;
    {
      LspProcess server({}, root);
      ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
      ASSERT_TRUE(initialized_and_scanned(server));
      const json answer = ask(server, "textDocument/rename", rename_params(ideas, row.line, 4, "sp_new"));
      got = edits_of(answer);
      EXPECT_EQ(got, row.edits) << answer.dump();
    }
    // The edits written, a fresh server finds every sprite an idea shows.
    const fs::path copy = base / "applied";
    fs::remove_all(copy);
    for (const auto& [file, text] : files) {
      const auto edits = got.find(file_uri(root / file));
      write(copy / file, edits == got.end() ? text : applied(text, edits->second));
    }
    LspProcess server({}, copy);
    ASSERT_TRUE(server.initialize(nullptr, file_uri(copy))) << server.stderr_text();
    ASSERT_TRUE(initialized_and_scanned(server));
    const std::string copied = file_uri(copy / "common/ideas/sp.txt");
    notify_open(server, copied, applied(files.at("common/ideas/sp.txt"), got[ideas]));
    for (const std::string& message : published_messages(server, copied))
      EXPECT_EQ(message.find("GFX"), std::string::npos) << message;
  }
}

// An idea's rename may not leave its text or its icon behind: a text key
// of the idea whose entries of a language lie only in the game's or a
// dependency's localisation refuses it, naming the file and where it lies;
// so does, for an idea without a picture, its default sprite defined only
// there. A text or a sprite the workspace defines too, a file of the game
// the workspace replaces, and a sprite of an idea with a picture do not.
TEST_F(E2eRename, AnIdeasTextOrSpriteOnlyOutsideTheWorkspaceRefusesTheRename) {
  write(base / "game/localisation/english/g_l_english.yml",
        "l_english:\n ot_game:0 \"x\"\n ot_both:0 \"x\"\n");
  write(base / "game/localisation/german/g_l_german.yml", "l_german:\n ot_german_desc:0 \"x\"\n");
  write(base / "game/localisation/english/h_l_english.yml", "l_english:\n ot_replaced:0 \"x\"\n");
  write(base / "dep/localisation/english/d_l_english.yml", "l_english:\n ot_dep_desc:0 \"x\"\n");
  write(base / "game/interface/g.gfx",
        "spriteTypes = {\n\tspriteType = { name = \"GFX_idea_ot_sprite\" texturefile = \"gfx/s.dds\" }\n"
        "\tspriteType = { name = \"GFX_idea_ot_pictured\" texturefile = \"gfx/p.dds\" }\n"
        "\tspriteType = { name = \"GFX_idea_ot_shared\" texturefile = \"gfx/p.dds\" }\n}\n");
  write(root / "interface/w.gfx",
        "spriteTypes = {\n\tspriteType = { name = \"GFX_idea_ot_shared\" texturefile = \"gfx/w.dds\" }\n}\n");
  write(root / "localisation/english/w_l_english.yml",
        "l_english:\n ot_both:0 \"x\"\n ot_german:0 \"x\"\n ot_german_desc:0 \"x\"\n");
  write(root / "localisation/english/h_l_english.yml", "l_english:\n other:0 \"x\"\n");
  struct Row {
    const char* idea;
    const char* body;
    std::string refusal;  // empty: renamed
  };
  auto takes = [&](const std::string& idea, const std::string& key, const std::string& below_base,
                   const std::string& file) {
    return "\"" + idea + "\" takes its text \"" + key + "\" from " + located(below_base, file) +
           ", which the rename cannot edit; it cannot be renamed here";
  };
  const Row rows[] = {
      {"ot_game", "{ picture = p }", takes("ot_game", "ot_game", "game/", "localisation/english/g_l_english.yml")},
      {"ot_dep", "{ picture = p }",
       takes("ot_dep", "ot_dep_desc", "dep/localisation/english/d_l_english.yml", "localisation/english/d_l_english.yml")},
      {"ot_german", "{ picture = p }",
       takes("ot_german", "ot_german_desc", "game/", "localisation/german/g_l_german.yml")},
      {"ot_both", "{ picture = p }", ""},
      {"ot_replaced", "{ picture = p }", ""},
      {"ot_sprite", "{ }",
       "\"ot_sprite\" has no picture and shows the sprite \"GFX_idea_ot_sprite\" from interface/g.gfx of the game, "
       "which the rename cannot edit; it cannot be renamed here"},
      {"ot_pictured", "{ picture = p }", ""},
      {"ot_shared", "{ }", ""},
  };
  std::string ideas = "ideas = {\n\tcountry = {\n";
  for (const Row& row : rows) ideas += "\t\t" + std::string(row.idea) + " = " + row.body + "\n";
  write(root / "common/ideas/ot.txt", ideas + "\t}\n}\n");
  LspProcess server({}, root);
  ASSERT_NO_FATAL_FAILURE(start_over_game_and_dependency(server));
  const std::string uri = file_uri(root / "common/ideas/ot.txt");
  auto asking = [&](const std::string& method, const json& params) { return ask(server, method, params); };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const json renamed = rename_from(asking, uri, static_cast<int>(i) + 2, 3, rows[i].idea, rows[i].refusal);
    if (rows[i].refusal.empty()) {
      EXPECT_TRUE(edits_of(renamed).count(uri)) << rows[i].idea << ": " << renamed.dump();
    }
  }
}

// Renaming an idea onto a name whose text key a localisation file of any
// language already defines would leave two entries of one key: refused,
// naming the file, whether it lies in the workspace, the game or a
// dependency. An open document counts as the editor holds it. An idea
// without a picture is not renamed onto a name whose default sprite is
// defined, which it would show; one with a picture is.
TEST_F(E2eRename, RenamingAnIdeaOntoATextKeyOfAnyLanguageIsRefused) {
  write(root / "common/ideas/cl.txt",
        "ideas = {\n\tcountry = {\n\t\tcl_idea = { }\n\t\tcl_pictured = { picture = p }\n\t}\n}\n");
  write(root / "localisation/english/cl_l_english.yml", "l_english:\n cl_idea:0 \"x\"\n");
  write(root / "localisation/german/w_l_german.yml", "l_german:\n de_only:0 \"x\"\n");
  write(root / "localisation/german/open_l_german.yml", "l_german:\n disk_only:0 \"x\"\n");
  write(base / "game/localisation/japanese/g_l_japanese.yml", "\xEF\xBB\xBFl_japanese:\n ja_only_desc:0 \"x\"\n");
  write(base / "dep/localisation/russian/d_l_russian.yml", "l_russian:\n ru_dep:0 \"x\"\n");
  write(base / "game/interface/g.gfx",
        "spriteTypes = {\n\tspriteType = { name = \"GFX_idea_sprite_taken\" texturefile = \"gfx/s.dds\" }\n}\n");
  LspProcess server({}, root);
  ASSERT_NO_FATAL_FAILURE(start_over_game_and_dependency(server));
  const std::string opened = file_uri(root / "localisation/german/open_l_german.yml");
  notify_open(server, opened, "l_german:\n sent_only:0 \"x\"\n");
  for (bool published = false; !published;) {
    const auto message = server.next_message();
    ASSERT_TRUE(message) << "no list for the opened document";
    published = message->value("method", "") == "textDocument/publishDiagnostics" && (*message)["params"]["uri"] == opened;
  }
  struct Row {
    int line;  // of the idea renamed: 2 without a picture, 3 with one
    const char* name;
    std::string refusal;  // empty: renamed
  };
  const Row rows[] = {
      {2, "de_only", "\"de_only\" is already defined in localisation/german/w_l_german.yml of the workspace"},
      {2, "ja_only", "\"ja_only_desc\" is already defined in localisation/japanese/g_l_japanese.yml of the game"},
      {2, "ru_dep",
       "\"ru_dep\" is already defined in " +
           located("dep/localisation/russian/d_l_russian.yml", "localisation/russian/d_l_russian.yml")},
      {2, "sent_only", "\"sent_only\" is already defined in localisation/german/open_l_german.yml of the workspace"},
      {2, "disk_only", ""},
      {2, "cl_free", ""},
      {2, "sprite_taken", "\"GFX_idea_sprite_taken\" is already defined in interface/g.gfx of the game"},
      {3, "sprite_taken", ""},
  };
  const std::string ideas = file_uri(root / "common/ideas/cl.txt");
  for (const Row& row : rows) {
    const json answer = ask(server, "textDocument/rename", rename_params(ideas, row.line, 4, row.name));
    EXPECT_EQ(answer.value("error", json::object()).value("message", ""), row.refusal)
        << row.name << ": " << answer.dump();
    EXPECT_EQ(edits_of(answer).empty(), !row.refusal.empty()) << row.name << ": " << answer.dump();
  }
}

}  // namespace
}  // namespace qmk::test
