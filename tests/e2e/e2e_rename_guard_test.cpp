#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/lsp_client.h"

namespace qmk::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kContentModified = -32801;

// A mod workspace and a game folder beside it, removed after the test.
class E2eRenameGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    base = fs::temp_directory_path() / ("qmk_rename_guard_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(base);
    root = base / "mod";
    game = base / "game";
    write_file(root / "common/scripted_effects/a.txt", "a_effect = { set_variable = { my_v = 1 } }\n");
    write_file(root / "localisation/english/a_l_english.yml", "l_english:\n a_text:0 \"[?my_v]\"\n");
    write_file(game / "events/g.txt", "add_namespace = gam\ncountry_event = { id = gam.1 }\n");
  }
  void TearDown() override { fs::remove_all(base); }

  void start(LspProcess& server) {
    ASSERT_TRUE(server.initialize({{"gamePath", game.string()}}, file_uri(root))) << server.stderr_text();
    ASSERT_TRUE(initialized_and_scanned(server));
  }

  static json notification(const std::string& method, const json& params) {
    return {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
  }
  static json open_message(const std::string& uri, int version, const std::string& text) {
    return notification("textDocument/didOpen",
                        {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", version}, {"text", text}}}});
  }
  static json change_message(const std::string& uri, int version, const std::string& text) {
    return notification("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", version}}},
                                                    {"contentChanges", json::array({{{"text", text}}})}});
  }
  static json request_message(int id, const std::string& method, const json& params) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
  }
  // The messages framed one after another and written at once.
  static void send_together(LspProcess& server, const std::vector<json>& messages) {
    std::string bytes;
    for (const json& message : messages) {
      const std::string body = message.dump();
      bytes += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    server.send_raw(bytes);
  }
  static json rename_params(const std::string& uri, int line, int character, const std::string& name) {
    json params = position_params(uri, line, character);
    params["newName"] = name;
    return params;
  }

  fs::path base, root, game;
};

// A name an open document holds in the text the editor sent, and not on
// disk, stops a rename onto it, whatever kind of file it is and whether its
// change is still in its pause or not. A name only the disk's text holds
// does not.
TEST_F(E2eRenameGuard, TheTextsAsSentDecideNotTheDisk) {
  write_file(root / "localisation/german/b_l_german.yml", "l_german:\n b_text:0 \"nothing\"\n");
  write_file(root / "localisation/english/gone_l_english.yml", "l_english:\n gone_text:0 \"[?gone_v]\"\n");
  write_file(root / "interface/c.gui", "guiTypes = { instantTextBoxType = { name = c text = \"none\" } }\n");
  LspProcess server({}, root);
  start(server);
  const std::string effect = file_uri(root / "common/scripted_effects/a.txt");
  const std::string english = file_uri(root / "localisation/english/typed_l_english.yml");
  const std::string german = file_uri(root / "localisation/german/b_l_german.yml");
  const std::string gui = file_uri(root / "interface/c.gui");
  const std::string gone = file_uri(root / "localisation/english/gone_l_english.yml");
  send_together(server, {open_message(english, 1, "l_english:\n typed:0 \"[?typed_en]\"\n"),
                         open_message(german, 1, "l_german:\n b_text:0 \"[?typed_de]\"\n"),
                         open_message(gui, 1, "guiTypes = { instantTextBoxType = { name = c text = \"[?typed_gui]\" } }\n"),
                         open_message(gone, 1, "l_english:\n gone_text:0 \"no variable\"\n")});
  struct Row {
    const char* name;
    const char* file;  // the refusal names it; none when the rename goes through
  };
  const Row rows[] = {
      {"typed_en", "localisation/english/typed_l_english.yml of the workspace"},
      {"typed_de", "localisation/german/b_l_german.yml of the workspace"},
      {"typed_gui", "interface/c.gui of the workspace"},
      {"gone_v", nullptr},
  };
  int version = 1;
  for (const bool paused : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (paused ? " after a pause" : " at once"));
      // The same text again as a change: the rename may come within its pause.
      if (!paused) {
        send_together(server, {change_message(english, ++version, "l_english:\n typed:0 \"[?typed_en]\"\n"),
                               request_message(900, "textDocument/rename", rename_params(effect, 0, 32, row.name))});
      } else {
        std::this_thread::sleep_for(200ms);
        server.send(request_message(900, "textDocument/rename", rename_params(effect, 0, 32, row.name)));
      }
      const auto answer = server.response(900);
      ASSERT_TRUE(answer);
      if (row.file) {
        EXPECT_EQ((*answer)["error"]["message"], "\"" + std::string(row.name) + "\" is already read in " + row.file)
            << answer->dump();
      } else {
        EXPECT_TRUE((*answer)["result"].is_object()) << answer->dump();
      }
    }
  }
}

// A rename sent between two changes of another document reads that
// document as the first change left it: it refuses the name the change set
// (or answers ContentModified once the second change reached the index),
// never edits onto it. The later message may also be a close.
TEST_F(E2eRenameGuard, ARenameBetweenTwoChangesReadsTheFirst) {
  write_file(root / "events/e.txt", "add_namespace = mine\ncountry_event = { id = mine.1 }\n");
  write_file(root / "common/scripted_effects/s.txt", "my_eff = { }\n");
  write_file(root / "common/country_tags/00_countries.txt", "ZZA = \"countries/A.txt\"\n");
  LspProcess server({}, root);
  start(server);
  const std::string effect = file_uri(root / "common/scripted_effects/a.txt");
  const std::string events = file_uri(root / "events/e.txt");
  const std::string effects = file_uri(root / "common/scripted_effects/s.txt");
  // The documents whose changes set the new names.
  const std::string other = file_uri(root / "common/scripted_effects/other.txt");
  const std::string other_events = file_uri(root / "events/other.txt");
  const std::string tags = file_uri(root / "common/country_tags/00_countries.txt");
  const std::string tags_text = "ZZA = \"countries/A.txt\"\n";
  int version = 1;
  send_together(server, {open_message(other, version, "o_effect = { }\n"),
                         open_message(other_events, version, "add_namespace = mine\n"),
                         open_message(tags, version, tags_text)});
  struct Row {
    const char* what;
    std::string uri;  // of the renamed name
    int line, character;
    std::string changed;  // the document whose change sets the new name
    std::string typed;
    std::string name;
  };
  int refused = 0;
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    const std::string n = std::to_string(round);
    // A tag has three characters.
    const std::string tag = std::string("Q") + static_cast<char>('A' + round / 10) + std::to_string(round % 10);
    const Row rows[] = {
        {"variable", effect, 0, 32, other, "o_effect = { set_variable = { set_" + n + " = 1 } }\n", "set_" + n},
        {"event", events, 1, 25, other_events, "add_namespace = mine\ncountry_event = { id = mine.5" + n + " }\n",
         "mine.5" + n},
        {"scripted effect", effects, 0, 2, other, "made_" + n + " = { }\n", "made_" + n},
        {"tag", effect, 0, 32, tags, tags_text + tag + " = \"countries/Q.txt\"\n", tag},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      const bool close = round % 5 == 4;
      const json later = close ? notification("textDocument/didClose", {{"textDocument", {{"uri", row.changed}}}})
                               : change_message(row.changed, version + 2, row.typed + "# a comment\n");
      send_together(server, {change_message(row.changed, version + 1, row.typed),
                             request_message(1000, "textDocument/rename",
                                             rename_params(row.uri, row.line, row.character, row.name)),
                             later});
      version += 2;
      const auto answer = server.response(1000);
      ASSERT_TRUE(answer);
      if (close) server.send(open_message(row.changed, ++version, row.changed == tags ? tags_text : "\n"));
      if (answer->contains("error") && (*answer)["error"]["code"] == kContentModified) continue;
      EXPECT_TRUE(answer->contains("error")) << "edits onto a name the first change set: " << answer->dump();
      if (answer->contains("error")) ++refused;
    }
  }
  EXPECT_GT(refused, 0) << "every answer was ContentModified";

  // prepareRename of a variable the first change set finds it, or answers
  // ContentModified once the second change came: never null.
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    const std::string typed = "o_effect = { set_variable = { fresh_" + std::to_string(round) + " = 1 } }\n";
    send_together(server, {change_message(other, version + 1, typed),
                           request_message(1001, "textDocument/prepareRename", position_params(other, 0, 32)),
                           change_message(other, version + 2, typed + "# a comment\n")});
    version += 2;
    const auto answer = server.response(1001);
    ASSERT_TRUE(answer);
    if (answer->contains("error") && (*answer)["error"]["code"] == kContentModified) continue;
    EXPECT_EQ((*answer)["result"]["placeholder"], "fresh_" + std::to_string(round)) << answer->dump();
  }
}

// A rename sent while the start-up scan runs waits for it, and then refuses
// what a rename after the scan refuses.
TEST_F(E2eRenameGuard, ARenameDuringTheStartUpScanWaitsForIt) {
  write_file(root / "common/scripted_effects/other.txt", "o_effect = { set_variable = { mod_other_v = 1 } }\n");
  // Enough files that the scan takes a while.
  for (int i = 0; i < 400; ++i)
    write_file(game / ("common/scripted_effects/f" + std::to_string(i) + ".txt"),
               "f" + std::to_string(i) + "_effect = { set_variable = { game_v_" + std::to_string(i) + " = 1 } }\n");
  write_file(game / "common/scripted_effects/ge.txt", "game_eff = { }\n");
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize({{"gamePath", game.string()}}, file_uri(root))) << server.stderr_text();
  const std::string effect = file_uri(root / "common/scripted_effects/a.txt");
  const std::string effects = file_uri(root / "common/scripted_effects/mine.txt");
  const std::string events = file_uri(root / "events/mine.txt");
  struct Row {
    std::string uri;
    int line, character;
    std::string name;
    std::string message;
  };
  const std::vector<Row> rows = {
      {effect, 0, 32, "mod_other_v", "\"mod_other_v\" is already defined in common/scripted_effects/other.txt of the workspace"},
      {effect, 0, 32, "game_v_399", "\"game_v_399\" is already defined in common/scripted_effects/f399.txt of the game"},
      {effects, 0, 2, "game_eff", "\"game_eff\" is already defined in common/scripted_effects/ge.txt of the game"},
      {events, 1, 25, "gam.1", "\"gam.1\" is already defined in events/g.txt of the game"},
  };
  std::vector<json> messages = {notification("initialized", json::object()),
                                open_message(effect, 1, "a_effect = { set_variable = { my_v = 1 } }\n"),
                                open_message(effects, 1, "mine_eff = { }\n"),
                                open_message(events, 1, "add_namespace = mi\ncountry_event = { id = mi.1 }\n")};
  for (std::size_t i = 0; i < rows.size(); ++i)
    messages.push_back(request_message(2000 + static_cast<int>(i), "textDocument/rename",
                                       rename_params(rows[i].uri, rows[i].line, rows[i].character, rows[i].name)));
  send_together(server, messages);
  // The answers may come in any order.
  std::map<int, json> answers;
  while (answers.size() < rows.size()) {
    const auto message = server.next_message(60s);
    ASSERT_TRUE(message) << answers.size() << " answers";
    if (!message->contains("method") && message->contains("id")) answers[(*message)["id"].get<int>()] = *message;
  }
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(answers[2000 + static_cast<int>(i)]["error"]["message"], rows[i].message)
        << answers[2000 + static_cast<int>(i)].dump();
}

// A new name that a file calls, reads or defines as a name of the renamed
// kind is refused, in the workspace (an unsaved text too) and in the game;
// a file that spells it as another kind of name does not count.
TEST_F(E2eRenameGuard, ANameInUseAsTheSameKindIsRefused) {
  write_file(root / "common/scripted_effects/s.txt", "my_eff = { }\n");
  write_file(root / "events/e.txt", "add_namespace = mine\nadd_namespace = ghost\ncountry_event = { id = mine.1 }\n");
  write_file(root / "common/decisions/d.txt",
             "d = { complete_effect = { ghost_eff = yes country_event = ghost.5 } }\n");
  write_file(game / "common/on_actions/o.txt",
             "on_actions = { on_startup = { effect = { game_ghost_eff = yes country_event = gam.9 } } }\n");
  write_file(root / "common/scripted_effects/v.txt", "v_effect = { set_variable = { var_only = 1 } }\n");
  LspProcess server({}, root);
  start(server);
  const std::string effects = file_uri(root / "common/scripted_effects/s.txt");
  const std::string events = file_uri(root / "events/e.txt");
  const std::string typed = file_uri(root / "common/decisions/typed.txt");
  server.send(open_message(typed, 1, "t = { complete_effect = { typed_eff = yes } }\n"));
  struct Row {
    std::string uri;
    int line, character;
    std::string name;
    std::string message;  // empty: renamed
  };
  const std::vector<Row> rows = {
      {effects, 0, 2, "ghost_eff", "\"ghost_eff\" is already used in common/decisions/d.txt of the workspace"},
      {effects, 0, 2, "typed_eff", "\"typed_eff\" is already used in common/decisions/typed.txt of the workspace"},
      {effects, 0, 2, "game_ghost_eff", "\"game_ghost_eff\" is already used in common/on_actions/o.txt of the game"},
      {events, 2, 25, "ghost.5", "\"ghost.5\" is already used in common/decisions/d.txt of the workspace"},
      {events, 2, 25, "gam.9", "\"gam.9\" is already used in common/on_actions/o.txt of the game"},
      // A variable spelled so is no call of an effect.
      {effects, 0, 2, "var_only", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const json answer = ask(server, "textDocument/rename", rename_params(row.uri, row.line, row.character, row.name));
    if (row.message.empty()) EXPECT_TRUE(answer["result"].is_object()) << answer.dump();
    else EXPECT_EQ(answer["error"]["message"], row.message) << answer.dump();
  }
}

// Before the start-up scan has begun (no `initialized` yet) the index is
// empty: prepareRename and rename refuse instead of answering on it. Once
// it has begun they answer as they do after the scan.
TEST_F(E2eRenameGuard, NoRenameBeforeTheStartUpHasBegun) {
  write_file(root / "common/scripted_effects/mine.txt", "mine_eff = { }\n");
  write_file(game / "common/scripted_effects/ge.txt", "game_eff = { set_variable = { game_v = 1 } }\n");
  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize({{"gamePath", game.string()}}, file_uri(root))) << server.stderr_text();
  const std::string effects = file_uri(root / "common/scripted_effects/mine.txt");
  const std::string effect = file_uri(root / "common/scripted_effects/a.txt");
  // Open, as an editor has them: the index holds their own names only.
  send_together(server, {open_message(effects, 1, "mine_eff = { }\n"),
                         open_message(effect, 1, "a_effect = { set_variable = { my_v = 1 } }\n")});
  struct Row {
    std::string uri;
    int line, character;
    std::string name;  // empty: prepareRename
    std::string after;  // the refusal once the scan has begun; empty: an answer
  };
  const Row rows[] = {
      {effects, 0, 2, "", ""},
      {effects, 0, 2, "game_eff", "\"game_eff\" is already defined in common/scripted_effects/ge.txt of the game"},
      {effect, 0, 32, "", ""},
      {effect, 0, 32, "game_v", "\"game_v\" is already defined in common/scripted_effects/ge.txt of the game"},
  };
  const auto ask_row = [&](const Row& row) {
    return row.name.empty() ? ask(server, "textDocument/prepareRename", position_params(row.uri, row.line, row.character))
                            : ask(server, "textDocument/rename", rename_params(row.uri, row.line, row.character, row.name));
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name.empty() ? "prepareRename at " + std::to_string(row.character) : row.name);
    json answer = ask_row(row);
    EXPECT_EQ(answer["error"]["message"], "the workspace is not indexed yet") << answer.dump();
  }
  // Sent right behind `initialized`, in one write: they come after it.
  std::vector<json> messages = {notification("initialized", json::object())};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    const int id = 3000 + static_cast<int>(i);
    messages.push_back(row.name.empty()
                           ? request_message(id, "textDocument/prepareRename",
                                             position_params(row.uri, row.line, row.character))
                           : request_message(id, "textDocument/rename",
                                             rename_params(row.uri, row.line, row.character, row.name)));
  }
  send_together(server, messages);
  // The answers may come in any order.
  std::map<int, json> answers;
  while (answers.size() < std::size(rows)) {
    const auto message = server.next_message(60s);
    ASSERT_TRUE(message) << answers.size() << " answers";
    if (!message->contains("method") && message->contains("id")) answers[(*message)["id"].get<int>()] = *message;
  }
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.name.empty() ? "prepareRename at " + std::to_string(row.character) : row.name);
    json& answer = answers[3000 + static_cast<int>(i)];
    if (row.after.empty()) EXPECT_TRUE(answer["result"].is_object()) << answer.dump();
    else EXPECT_EQ(answer["error"]["message"], row.after) << answer.dump();
  }
}

// A workspace file of a kind the rename reads that is not UTF-8 and whose
// bytes hold the old or the new name refuses the rename, naming it: its
// uses would stay behind or merge with the renamed name's. One that holds
// neither, one of a kind the rename does not read and a link the walk never
// follows do not.
TEST_F(E2eRenameGuard, AFileNotUtf8HoldingEitherNameRefusesTheRename) {
  write_file(base / "outside/bad.txt", "o = { set_variable = { my_v = 3 } }\n\xff\n");
  LspProcess server({}, root);
  start(server);
  const std::string effect = file_uri(root / "common/scripted_effects/a.txt");
  const std::string tail = "\"my_v\" cannot be renamed without reading it";
  struct Row {
    const char* what;
    const char* file;
    std::string bytes;  // empty: a link to a file outside that holds the old name
    std::string name;
    std::string message;  // empty: renamed
  };
  const Row rows[] = {
      {"holds the old name", "common/scripted_effects/c.txt", "c_effect = { set_variable = { my_v = 2 } }\n\xff\n",
       "renamed_v", "common/scripted_effects/c.txt of the workspace is not UTF-8 and holds \"my_v\"; " + tail},
      {"holds the new name", "localisation/english/c_l_english.yml", "l_english:\n c:0 \"[?taken_v] \xff\"\n",
       "taken_v", "localisation/english/c_l_english.yml of the workspace is not UTF-8 and holds \"taken_v\"; " + tail},
      {"holds neither", "common/scripted_effects/c.txt", "c = 1 \xff\n", "renamed_v", ""},
      {"a kind a variable's rename does not read", "interface/c.gfx", "spriteTypes = { my_v = 1 \xff }\n",
       "renamed_v", ""},
      {"a link", "common/scripted_effects/link.txt", "", "renamed_v", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const fs::path file = root / row.file;
    if (row.bytes.empty()) fs::create_symlink(base / "outside/bad.txt", file);
    else write_file(file, row.bytes);
    json answer = ask(server, "textDocument/rename", rename_params(effect, 0, 32, row.name));
    if (row.message.empty()) EXPECT_TRUE(answer["result"]["changes"].contains(effect)) << answer.dump();
    else EXPECT_EQ(answer["error"]["message"], row.message) << answer.dump();
    fs::remove(file);
  }
}

// A file not UTF-8 refuses a rename only where its bytes hold the old or the
// new name as the walk reads names: a whole name, an event id in any of its
// spellings, a colour code behind a section sign. The refusal names the
// spelling the file holds.
TEST_F(E2eRenameGuard, AFileNotUtf8RefusesOnlyWhereItHoldsTheName) {
  write_file(root / "common/scripted_effects/s.txt", "my_eff = { }\n");
  write_file(root / "events/e.txt", "add_namespace = mine\ncountry_event = { id = mine.2 }\n");
  write_file(root / "interface/colours.gfx", "textcolors = { Q = { 1 2 3 } }\n");
  LspProcess server({}, root);
  start(server);
  const std::string effects = file_uri(root / "common/scripted_effects/s.txt");
  const std::string events = file_uri(root / "events/e.txt");
  const std::string colours = file_uri(root / "interface/colours.gfx");
  const auto refused = [](const std::string& file, const std::string& held, const std::string& old) {
    return file + " of the workspace is not UTF-8 and holds \"" + held + "\"; \"" + old +
           "\" cannot be renamed without reading it";
  };
  struct Row {
    const char* what;
    std::string uri;
    int line, character;
    std::string name;
    const char* file;
    std::string bytes;
    std::string message;  // empty: renamed
  };
  const Row rows[] = {
      {"a longer name", effects, 0, 2, "new_eff", "common/scripted_effects/x.txt",
       "x = { my_eff_extra = yes } \xff\n", ""},
      {"the whole name", effects, 0, 2, "new_eff", "common/scripted_effects/x.txt", "x = { my_eff = yes } \xff\n",
       refused("common/scripted_effects/x.txt", "my_eff", "my_eff")},
      {"a word holding the namespace", events, 1, 25, "mine.3", "events/x.txt", "determine.that = yes \xff\n", ""},
      {"the id in another spelling", events, 1, 25, "mine.3", "events/x.txt",
       "country_event = { id = MINE.02 } \xff\n", refused("events/x.txt", "MINE.02", "mine.2")},
      {"the new id in another spelling", events, 1, 25, "mine.3", "events/x.txt", "country_event = Mine.03 \xff\n",
       refused("events/x.txt", "Mine.03", "mine.2")},
      {"a lone letter in a text", colours, 0, 15, "P", "localisation/english/x_l_english.yml",
       "l_english:\n k:0 \"Q \xff\"\n", ""},
      {"the code behind a section sign", colours, 0, 15, "P", "localisation/english/x_l_english.yml",
       "l_english:\n k:0 \"\xa7Qtext\xa7!\"\n", refused("localisation/english/x_l_english.yml", "Q", "Q")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const fs::path file = root / row.file;
    write_file(file, row.bytes);
    json answer = ask(server, "textDocument/rename", rename_params(row.uri, row.line, row.character, row.name));
    if (row.message.empty()) EXPECT_TRUE(answer["result"]["changes"].contains(row.uri)) << answer.dump();
    else EXPECT_EQ(answer["error"]["message"], row.message) << answer.dump();
    fs::remove(file);
  }
}

// A workspace file the server cannot open refuses the rename, naming it,
// whatever the new name: renaming would leave its uses of the old name
// behind, or merge them with its uses of the new one. Readable again, it is
// renamed with the rest. The server runs as an ordinary user, whom the
// file's mode stops.
TEST_F(E2eRenameGuard, AFileTheServerCannotReadRefusesTheRename) {
  const fs::path unread = root / "common/scripted_effects/b.txt";
  write_file(unread, "b_effect = { add_to_variable = { my_v = 1 } set_variable = { taken_v = 1 } }\n");
  std::string why_not;
  const auto launcher = ordinary_user_launcher(base, why_not);
  if (!launcher) GTEST_SKIP() << why_not;
  fs::permissions(unread, fs::perms::none);
  LspProcess server({}, root, *launcher);
  start(server);
  const std::string effect = file_uri(root / "common/scripted_effects/a.txt");
  for (const std::string name : {"renamed_v", "taken_v"}) {
    SCOPED_TRACE(name);
    json answer = ask(server, "textDocument/rename", rename_params(effect, 0, 32, name));
    EXPECT_EQ(answer["error"]["message"],
              "cannot read common/scripted_effects/b.txt of the workspace; \"my_v\" cannot be renamed without it")
        << answer.dump();
  }
  fs::permissions(unread, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  json answer = ask(server, "textDocument/rename", rename_params(effect, 0, 32, "renamed_v"));
  EXPECT_TRUE(answer["result"]["changes"].contains(file_uri(unread))) << answer.dump();
}

// A workspace folder the server cannot list, or list but not enter, refuses
// the rename, naming it, as an unreadable file does: the calls below it
// would stay behind. A folder the walk leaves out (ignored, ".git") and a
// link to a folder, which the walk never follows, refuse nothing. The
// server runs as an ordinary user, whom the folders' modes stop.
TEST_F(E2eRenameGuard, AFolderTheServerCannotListOrEnterRefusesTheRename) {
  write_file(base / "outside/closed/b.txt", "b_effect = { add_to_variable = { my_v = 1 } }\n");
  std::string why_not;
  const auto launcher = ordinary_user_launcher(base, why_not);
  if (!launcher) GTEST_SKIP() << why_not;
  LspProcess server({}, root, *launcher);
  ASSERT_TRUE(server.initialize({{"gamePath", game.string()}, {"ignoreFiles", {"/skipped$"}}}, file_uri(root)))
      << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string effect = file_uri(root / "common/scripted_effects/a.txt");
  constexpr fs::perms kNoEntry = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                 fs::perms::others_read;
  const auto cannot_read = [](const std::string& folder) {
    return "cannot read " + folder + " of the workspace; \"my_v\" cannot be renamed without it";
  };
  struct Row {
    const char* what;
    const char* folder;   // made with a call to the variable in it
    const char* closed;   // the folder given `mode`; empty: a link to a folder outside that it cannot list
    fs::perms mode;
    std::string message;  // empty: renamed
  };
  const Row rows[] = {
      {"a folder it cannot list", "common/hidden", "common/hidden", fs::perms::none, cannot_read("common/hidden")},
      {"a folder it can list but not enter", "common/shut", "common/shut", kNoEntry, cannot_read("common/shut")},
      {"a folder below one it cannot enter", "common/shut/inner", "common/shut", kNoEntry,
       cannot_read("common/shut")},
      {"an ignored folder", "common/skipped", "common/skipped", fs::perms::none, ""},
      {"a .git folder", ".git", ".git", fs::perms::none, ""},
      {"a link to a folder it cannot list", "common/link", "", fs::perms::none, ""},
  };
  fs::permissions(base / "outside/closed", fs::perms::none);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (*row.closed) {
      write_file(root / row.folder / "b.txt", "b_effect = { add_to_variable = { my_v = 1 } }\n");
      fs::permissions(root / row.closed, row.mode);
    } else {
      fs::create_directory_symlink(base / "outside/closed", root / row.folder);
    }
    json answer = ask(server, "textDocument/rename", rename_params(effect, 0, 32, "renamed_v"));
    if (row.message.empty()) EXPECT_TRUE(answer["result"]["changes"].contains(effect)) << answer.dump();
    else EXPECT_EQ(answer["error"]["message"], row.message) << answer.dump();
    if (*row.closed) fs::permissions(root / row.closed, fs::perms::owner_all);
    fs::remove_all(root / (*row.closed ? row.closed : row.folder));
  }
  fs::permissions(base / "outside/closed", fs::perms::owner_all);
}

}  // namespace
}  // namespace qmk::test
