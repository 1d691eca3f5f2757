#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support/lsp_client.h"
#include "support/paths.h"
#include "utils/line_index.h"
#include "utils/uri.h"

namespace qmk::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// One rename over the game: where the definition's name stands (the first
// line holding `anchor`, the name at its end) and the new name, of the old
// name's length so that every other position stays where it was.
struct GameRename {
  const char* kind;
  const char* file;
  const char* anchor;
  const char* old_name;
  const char* new_name;
  bool callable;  // events, scripted triggers and effects have callers
  bool texts;     // an idea's name and description entries go with it
};

const GameRename kRenames[] = {
    // A namespace the game declares in a file read before Generic.txt.
    {"event", "events/Generic.txt", "id = generic.5\n", "generic.5", "china.999", true, false},
    {"idea", "common/ideas/_manpower.txt", "scraping_the_barrel = {", "scraping_the_barrel", "scraping_the_barre2", false, true},
    {"scripted effect", "common/scripted_effects/00_scripted_effects.txt",
     "\nget_best_alliance_match_democratic_effect", "get_best_alliance_match_democratic_effect",
     "get_best_alliance_match_democratic_effecX", true, false},
    {"scripted trigger", "common/scripted_triggers/BUL_scripted_triggers.txt", "\nBUL_is_balkan_nation",
     "BUL_is_balkan_nation", "BUL_is_balkan_natioX", true, false},
};

// The folders of the game the renamed names are defined and used in, plus
// the localisation, where only the idea's texts change.
constexpr const char* kCopiedFolders[] = {"common", "events", "history", "localisation"};

std::string read(const fs::path& file) { return read_file(file); }

// The path of a file URI the server sent.
fs::path path_of(const std::string& uri) { return fs::path(percent_decode(uri.substr(7)).value_or("")); }

void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// Protocol position (line, byte column) of `offset` in an ASCII prefix.
std::pair<int, int> position_of(const std::string& text, std::size_t offset) {
  const std::size_t line_start = text.rfind('\n', offset == 0 ? 0 : offset - 1);
  const int line = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
  return {line, static_cast<int>(line_start == std::string::npos ? offset : offset - line_start - 1)};
}

bool is_boundary(char c) { return std::string_view(" \t\r\n={}<>!\"#").find(c) != std::string_view::npos; }

// The text with every reference the rename is expected to change: each
// occurrence of `old_name` standing as a whole token (or as the whole of a
// quoted text), outside comments, in a script file.
std::string expected_after(const std::string& text, const std::string& old_name, const std::string& new_name) {
  std::string out = text;
  bool quoted = false, comment = false;
  std::size_t quote_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      comment = false;
      continue;
    }
    if (comment) continue;
    if (c == '"') {
      if (!quoted) quote_start = i;
      quoted = !quoted;
      continue;
    }
    if (!quoted && c == '#') {
      comment = true;
      continue;
    }
    if (text.compare(i, old_name.size(), old_name) != 0) continue;
    const std::size_t end = i + old_name.size();
    if ((i > 0 && !is_boundary(text[i - 1])) || (end < text.size() && !is_boundary(text[end]))) continue;
    if (quoted && (quote_start + 1 != i || end >= text.size() || text[end] != '"')) continue;
    out.replace(i, old_name.size(), new_name);
    i = end - 1;
  }
  return out;
}

// The localisation text with the keys of the entries of `old_name` and
// "<old_name>_desc" renamed, each at the start of its line after blanks,
// and their "$key$" and "$key|format$" references in the other lines.
std::string expected_texts_after(const std::string& text, const std::string& old_name, const std::string& new_name) {
  std::string out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') {
      out += line;
      if (!lines.eof()) out += '\n';
      continue;
    }
    for (const std::string suffix : {"", "_desc"}) {
      const std::string key = old_name + suffix + ":";
      if (line.compare(start, key.size(), key) == 0) {
        line.replace(start, key.size(), new_name + suffix + ":");
        break;
      }
    }
    for (const std::string suffix : {"", "_desc"})
      for (const char end : {'$', '|'}) {
        const std::string from = "$" + old_name + suffix + end;
        const std::string to = "$" + new_name + suffix + end;
        for (std::size_t at = line.find(from); at != std::string::npos; at = line.find(from, at + to.size()))
          line.replace(at, from.size(), to);
      }
    out += line;
    if (!lines.eof()) out += '\n';
  }
  return out;
}

// A copy of part of the game as a mod workspace, shared by the cases.
class E2eRenameGame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (game_dir().empty()) return;
    base = fs::temp_directory_path() / ("qmk_rename_game_" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base);
    for (const char* folder : kCopiedFolders)
      fs::copy(game_dir() / folder, base / folder, fs::copy_options::recursive);
  }
  static void TearDownTestSuite() {
    if (!base.empty()) fs::remove_all(base);
  }

  static json ask(LspProcess& server, const std::string& method, const json& params) {
    const auto answer = server.response(server.request(method, params), 60s);
    return answer ? *answer : json("no answer");
  }

  // (caller URI, call range) of every incoming call of the definition at (line, character).
  static std::set<std::string> incoming_calls(LspProcess& server, const std::string& uri, int line, int character) {
    std::set<std::string> out;
    const json prepared = ask(server, "textDocument/prepareCallHierarchy", position_params(uri, line, character));
    if (!prepared["result"].is_array() || prepared["result"].empty()) return out;
    const json incoming = ask(server, "callHierarchy/incomingCalls", {{"item", prepared["result"][0]}});
    for (const json& call : incoming["result"])
      for (const json& range : call["fromRanges"]) out.insert(call["from"]["uri"].get<std::string>() + range.dump());
    return out;
  }

  // Opens every file of `uris` not yet open, with its text on disk; the files it opened.
  static std::set<std::string> open_files(LspProcess& server, const std::set<std::string>& uris,
                                          std::set<std::string>& opened) {
    std::set<std::string> now;
    for (const std::string& uri : uris) {
      if (!opened.insert(uri).second) continue;
      now.insert(uri);
      server.notify("textDocument/didOpen", {{"textDocument",
                                              {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1},
                                               {"text", read(path_of(uri))}}}});
    }
    return now;
  }

  // Waits until every file of `uris` had its diagnostics published: its
  // parse is then cached, and the call hierarchy looks through it.
  static void wait_published(LspProcess& server, const std::set<std::string>& uris) {
    std::set<std::string> waiting = uris;
    auto take = [&](const json& message) {
      if (message.value("method", "") == "textDocument/publishDiagnostics")
        waiting.erase(message["params"]["uri"].get<std::string>());
    };
    for (const json& message : server.seen()) take(message);
    while (!waiting.empty()) {
      const auto message = server.next_message(60s);
      ASSERT_TRUE(message) << "no diagnostics for " << *waiting.begin();
      take(*message);
    }
  }

  static void stop(LspProcess& server) {
    ask(server, "shutdown", nullptr);
    server.notify("exit");
    server.wait_exit(10s);
  }

  static inline fs::path base;
};

// Renames an event, an idea, a scripted effect and a scripted trigger of the
// game, applies the edits, scans again: every former reference names the new
// name and resolves to its definition, and nothing else changed.
TEST_F(E2eRenameGame, RenamesApplyAndResolveAfterARescan) {
  QMK_REQUIRE_GAME();
  std::map<fs::path, std::string> original;
  for (const auto& entry : fs::recursive_directory_iterator(base))
    if (entry.is_regular_file()) original[entry.path()] = read(entry.path());

  struct Done {
    std::pair<int, int> definition;
    std::vector<std::tuple<std::string, int, int>> sites;  // (URI, line, character) of each edit
    std::set<std::string> callers;
  };
  std::vector<Done> done;
  // URI -> (start offset, end offset, new text) of every edit, over the original texts.
  std::map<std::string, std::vector<std::tuple<std::size_t, std::size_t, std::string>>> edits;
  {
    std::set<std::string> opened;
    LspProcess server({}, base);
    ASSERT_TRUE(server.initialize(nullptr, file_uri(base))) << server.stderr_text();
    ASSERT_TRUE(initialized_and_scanned(server));
    for (const GameRename& r : kRenames) {
      SCOPED_TRACE(r.kind);
      const std::string& text = original.at(base / r.file);
      const std::size_t anchor = text.find(r.anchor);
      ASSERT_NE(anchor, std::string::npos);
      const auto [line, character] = position_of(text, anchor + std::string_view(r.anchor).rfind(r.old_name));
      const std::string uri = file_uri(base / r.file);

      const json prepared = ask(server, "textDocument/prepareRename", position_params(uri, line, character + 1));
      ASSERT_EQ(prepared["result"]["placeholder"], r.old_name) << prepared.dump();
      Done one{{line, character}, {}, {}};

      json params = position_params(uri, line, character + 1);
      params["newName"] = r.new_name;
      const json answer = ask(server, "textDocument/rename", params);
      ASSERT_TRUE(answer["result"].is_object()) << answer.dump().substr(0, 2000);
      for (const auto& [file_uri_text, list] : answer["result"]["changes"].items()) {
        ASSERT_TRUE(file_uri_text.starts_with("file://")) << file_uri_text;
        const std::string& file_text = original.at(path_of(file_uri_text));
        for (const json& e : list) {
          const Position start{e["range"]["start"]["line"], e["range"]["start"]["character"]};
          const Position end{e["range"]["end"]["line"], e["range"]["end"]["character"]};
          edits[file_uri_text].emplace_back(position_to_offset(file_text, start), position_to_offset(file_text, end),
                                            e["newText"]);
          one.sites.emplace_back(file_uri_text, start.line, start.character);
        }
      }
      EXPECT_GT(one.sites.size(), 3u);
      // Callers are looked for in the open files: those of the edits.
      std::set<std::string> files{uri};
      for (const auto& site : one.sites) files.insert(std::get<0>(site));
      wait_published(server, open_files(server, files, opened));
      if (r.callable) {
        one.callers = incoming_calls(server, uri, line, character);
        EXPECT_FALSE(one.callers.empty());
      }
      done.push_back(std::move(one));
    }
    stop(server);
  }

  // Apply the edits, the last of a file first.
  for (auto& [uri, list] : edits) {
    std::sort(list.begin(), list.end());
    std::string text = original.at(path_of(uri));
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      text.replace(std::get<0>(*it), std::get<1>(*it) - std::get<0>(*it), std::get<2>(*it));
    write(path_of(uri), text);
  }

  // The text diff: each file as it should read after renaming the tokens, line by line.
  std::size_t differences = 0;
  for (const auto& [path, before] : original) {
    std::string want = before;
    for (const GameRename& r : kRenames) {
      if (path.extension() == ".txt") want = expected_after(want, r.old_name, r.new_name);
      if (path.extension() == ".yml" && r.texts) want = expected_texts_after(want, r.old_name, r.new_name);
    }
    const std::string got = read(path);
    if (got == want) continue;
    std::istringstream want_lines(want), got_lines(got);
    std::string w, g;
    for (int line = 0; want_lines || got_lines; ++line) {
      w.clear();
      g.clear();
      std::getline(want_lines, w);
      std::getline(got_lines, g);
      if (w != g && ++differences <= 20)
        ADD_FAILURE() << path.lexically_relative(base) << ":" << line << "\n  expected: " << w << "\n  got:      " << g;
    }
  }
  EXPECT_EQ(differences, 0u);

  // A new scan: the definitions stand under the new names, and every edited
  // site resolves to its definition.
  LspProcess server({}, base);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(base))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  std::set<std::string> opened;
  for (std::size_t i = 0; i < done.size(); ++i) {
    const GameRename& r = kRenames[i];
    SCOPED_TRACE(r.kind);
    const std::string uri = file_uri(base / r.file);
    std::set<std::string> files{uri};
    for (const auto& site : done[i].sites) files.insert(std::get<0>(site));
    wait_published(server, open_files(server, files, opened));
    const auto [line, character] = done[i].definition;
    const json prepared = ask(server, "textDocument/prepareRename", position_params(uri, line, character + 1));
    EXPECT_EQ(prepared["result"]["placeholder"], r.new_name) << prepared.dump();
    if (r.callable) EXPECT_EQ(incoming_calls(server, uri, line, character), done[i].callers);
    for (const auto& [site_uri, site_line, site_character] : done[i].sites) {
      if (site_uri.ends_with(".yml")) continue;  // a text's key, not a reference
      const json found = ask(server, "textDocument/definition", position_params(site_uri, site_line, site_character + 1));
      ASSERT_TRUE(found["result"].is_array()) << site_uri << ":" << site_line << " " << found.dump();
      bool resolves = false;
      for (const json& location : found["result"])
        resolves = resolves || (location["uri"] == uri && location["range"]["start"]["line"].get<int>() <= line);
      EXPECT_TRUE(resolves) << site_uri << ":" << site_line << " " << found.dump();
    }
    // The old name is defined nowhere any more.
    const json symbols = ask(server, "workspace/symbol", {{"query", r.old_name}});
    for (const json& symbol : symbols["result"])
      if (symbol.value("containerName", "") != "Localisation") EXPECT_NE(symbol["name"], r.old_name) << symbol.dump();
  }
  stop(server);
}


// A variable the game's files name cannot be renamed from a mod while a
// game file it does not replace names it; once it replaces them all, it
// can. SWI_biggest_fascist: the mod replaces every game script naming it
// and sets it itself, but the game's English texts read it, so the refusal
// names the first of them. The game writes
// "GLOBAL.NORDIC_conflict_scale", the variable a mod's
// "global.NORDIC_conflict_scale" sets.
TEST_F(E2eRenameGame, AVariableTheGamesFilesNameIsNotRenamedUntilTheyAreReplaced) {
  QMK_REQUIRE_GAME();
  struct Row {
    const char* what;
    std::vector<std::string> replaced;  // by the mod in both runs
    std::vector<std::string> naming;    // the game files naming it, replaced in the second run
    std::string effects;                // the mod's common/scripted_effects/m_effects.txt
    int character;                      // on its line 1
    const char* name;                   // the index name
    const char* part;                   // the name the editor shows
    const char* refused_in;             // the file the refusal names; empty: defined by the game
  };
  const Row rows[] = {
      {"read by the game's texts",
       {"common/national_focus/switzerland.txt", "common/scripted_localisation/BBA_Switzerland_scripted_loc.txt",
        "common/on_actions/08_bba_on_actions.txt", "common/decisions/SWI.txt",
        "common/scripted_triggers/SWI_scripted_triggers.txt", "common/scripted_effects/SWI_scripted_effects.txt"},
       {"localisation/english/bba_focus_l_english.yml", "localisation/english/bba_decisions_l_english.yml"},
       "SWI_pick_fascist = {\n\tset_variable = { SWI_biggest_fascist = ROOT }\n}\n",
       20,
       "SWI_biggest_fascist",
       "SWI_biggest_fascist",
       "localisation/english/bba_decisions_l_english.yml"},
      {"set by the game in upper case",
       {},
       {"common/scripted_effects/NORDIC_scripted_effects.txt", "common/scripted_triggers/NORDIC_scripted_triggers.txt",
        "localisation/english/aat_decisions_l_english.yml"},
       "m_eff = {\n\tset_variable = { global.NORDIC_conflict_scale = 5 }\n}\n",
       27,
       "global.NORDIC_conflict_scale",
       "NORDIC_conflict_scale",
       ""},
  };
  const fs::path mod = fs::temp_directory_path() / ("qmk_rename_over_game_" + std::to_string(::getpid()));
  auto put = [&](const std::string& file, const std::string& text) {
    fs::create_directories((mod / file).parent_path());
    write(mod / file, text);
  };
  auto blank = [](const std::string& file) { return file.ends_with(".yml") ? "l_english:\n" : "# replaced by the mod\n"; };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all(mod);
    for (const std::string& file : row.replaced) put(file, blank(file));
    put("common/scripted_effects/m_effects.txt", row.effects);
    const std::string uri = file_uri(mod / "common/scripted_effects/m_effects.txt");
    const std::string refused =
        "\"" + std::string(row.name) + "\" is " +
        (*row.refused_in ? "used outside the workspace, in " + std::string(row.refused_in) + " of the game"
                         : "defined outside the workspace") +
        "; it cannot be renamed here";
    for (const bool naming_replaced : {false, true}) {
      SCOPED_TRACE(naming_replaced ? "every naming file replaced" : "the game's files");
      if (naming_replaced)
        for (const std::string& file : row.naming) put(file, blank(file));
      LspProcess server({}, mod);
      ASSERT_TRUE(server.initialize({{"gamePath", game_dir().string()}}, file_uri(mod))) << server.stderr_text();
      ASSERT_TRUE(initialized_and_scanned(server));
      const json prepared = ask(server, "textDocument/prepareRename", position_params(uri, 1, row.character));
      json params = position_params(uri, 1, row.character);
      params["newName"] = "qmk_renamed";
      const json renamed = ask(server, "textDocument/rename", params);
      if (naming_replaced) {
        EXPECT_EQ(prepared.value("result", json())["placeholder"], row.part) << prepared.dump();
        EXPECT_EQ(renamed.value("result", json())["changes"].size(), 1u) << renamed.dump();
      } else {
        EXPECT_EQ(prepared.value("error", json::object()).value("message", ""), refused) << prepared.dump();
        EXPECT_EQ(renamed.value("error", json::object()).value("message", ""), refused) << renamed.dump();
      }
      stop(server);
    }
  }
  fs::remove_all(mod);
}

// A mod's variable is not renamed onto a name the game only reads, by a
// text or by a value of its scripts: the game's line would read the mod's
// variable. The refusal names the first file that reads it; a name the game
// never uses renames.
TEST_F(E2eRenameGame, AVariableIsNotRenamedOntoANameTheGameOnlyReads) {
  QMK_REQUIRE_GAME();
  const fs::path mod = fs::temp_directory_path() / ("qmk_rename_onto_read_" + std::to_string(::getpid()));
  fs::remove_all(mod);
  fs::create_directories(mod / "common/scripted_effects");
  write(mod / "common/scripted_effects/m.txt", "m_effect = {\n\tset_variable = { qmk_mod_v = 1 }\n}\n");
  const std::string uri = file_uri(mod / "common/scripted_effects/m.txt");
  LspProcess server({}, mod);
  ASSERT_TRUE(server.initialize({{"gamePath", game_dir().string()}}, file_uri(mod))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::pair<const char*, const char*> refused[] = {
      {"folkhemmet_air_part_delta_low_tooltip", "localisation/english/aat_events_l_english.yml"},
      {"SWI_johannes_baumann", "history/countries/SWI - Switzerland.txt"},
      {"yalta_partner", "localisation/english/events_l_english.yml"},
  };
  json params = position_params(uri, 1, 20);
  for (const auto& [name, file] : refused) {
    params["newName"] = name;
    const json renamed = ask(server, "textDocument/rename", params);
    EXPECT_EQ(renamed.value("error", json::object()).value("message", ""),
              "\"" + std::string(name) + "\" is already read in " + file + " of the game")
        << renamed.dump();
    EXPECT_FALSE(renamed.contains("result")) << renamed.dump();
  }
  params["newName"] = "qmk_mod_total";
  const json renamed = ask(server, "textDocument/rename", params);
  ASSERT_TRUE(renamed.value("result", json()).is_object()) << renamed.dump();
  EXPECT_EQ(renamed["result"]["changes"].size(), 1u) << renamed.dump();
  stop(server);
  fs::remove_all(mod);
}

// The game writes "civilian", "army" and "navy" as keys of portraits only,
// inside a character or one of its instances, an officer or a change of
// portraits: they hold data, never a call, so a mod's scripted effect
// renames onto them.
TEST_F(E2eRenameGame, AScriptedEffectRenamesOntoTheKeysOfPortraits) {
  QMK_REQUIRE_GAME();
  const fs::path mod = fs::temp_directory_path() / ("qmk_rename_portraits_" + std::to_string(::getpid()));
  fs::remove_all(mod);
  fs::create_directories(mod / "common/scripted_effects");
  write(mod / "common/scripted_effects/m.txt", "qmk_mod_eff = { }\nqmk_user = { qmk_mod_eff = yes }\n");
  const std::string uri = file_uri(mod / "common/scripted_effects/m.txt");
  LspProcess server({}, mod);
  ASSERT_TRUE(server.initialize({{"gamePath", game_dir().string()}}, file_uri(mod))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  json params = position_params(uri, 0, 3);
  for (const char* name : {"civilian", "army", "navy"}) {
    params["newName"] = name;
    const json renamed = ask(server, "textDocument/rename", params);
    ASSERT_TRUE(renamed.value("result", json()).is_object()) << name << ": " << renamed.dump();
    EXPECT_EQ(renamed["result"]["changes"][uri].size(), 2u) << name << ": " << renamed.dump();
  }
  stop(server);
  fs::remove_all(mod);
}

// A mod replaces the game's file of Spain's scripted triggers, so it holds
// the only definition of SPR_scw_in_progress, and calls it from its own
// event: the game's files it does not replace call it too, so it is not
// renamed, and the refusal names the first of them. A trigger only the mod
// defines and calls is.
TEST_F(E2eRenameGame, ATriggerTheGamesFocusTreesCallIsNotRenamed) {
  QMK_REQUIRE_GAME();
  const std::string triggers = "common/scripted_triggers/SPR_scripted_triggers.txt";
  const fs::path mod = fs::temp_directory_path() / ("qmk_rename_spr_" + std::to_string(::getpid()));
  fs::remove_all(mod);
  fs::create_directories((mod / triggers).parent_path());
  fs::create_directories(mod / "events");
  write(mod / triggers, read(game_dir() / triggers) + "\nqmk_mod_only_check = { always = yes }\n");
  const std::string event =
      "add_namespace = qmk_spr\ncountry_event = {\n\tid = qmk_spr.1\n\ttrigger = {\n\t\tSPR_scw_in_progress = yes\n"
      "\t\tqmk_mod_only_check = yes\n\t}\n}\n";
  write(mod / "events/qmk_spr.txt", event);
  const std::string uri = file_uri(mod / "events/qmk_spr.txt");

  LspProcess server({}, mod);
  ASSERT_TRUE(server.initialize({{"gamePath", game_dir().string()}}, file_uri(mod))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string refused =
      "\"SPR_scw_in_progress\" is used outside the workspace, in common/ai_strategy/POR.txt of the game; it cannot be renamed here";
  json params = position_params(uri, 4, 4);
  const json prepared = ask(server, "textDocument/prepareRename", params);
  EXPECT_EQ(prepared.value("error", json::object()).value("message", ""), refused) << prepared.dump();
  params["newName"] = "SPR_scw_running";
  const json renamed = ask(server, "textDocument/rename", params);
  EXPECT_EQ(renamed.value("error", json::object()).value("message", ""), refused) << renamed.dump();
  EXPECT_FALSE(renamed.contains("result")) << renamed.dump();

  json own = position_params(uri, 5, 4);
  EXPECT_EQ(ask(server, "textDocument/prepareRename", own).value("result", json())["placeholder"],
            "qmk_mod_only_check");
  own["newName"] = "qmk_mod_check";
  const json changed = ask(server, "textDocument/rename", own);
  ASSERT_TRUE(changed.value("result", json()).is_object()) << changed.dump();
  EXPECT_EQ(changed["result"]["changes"].size(), 2u) << changed.dump();
  stop(server);
  fs::remove_all(mod);
}

// A mod keeps the game's idea JAP_german_rocketry in its copies of every
// game file that names it, but not its texts: the game's English
// localisation alone defines them. Renamed, the idea and the copies' uses
// of its keys would name texts that exist nowhere, so the rename is refused,
// naming the game's file.
TEST_F(E2eRenameGame, AKeptGameIdeaWhoseTextsOnlyTheGameDefinesIsNotRenamed) {
  QMK_REQUIRE_GAME();
  const fs::path mod = fs::temp_directory_path() / ("qmk_rename_kept_idea_" + std::to_string(::getpid()));
  fs::remove_all(mod);
  for (const char* file : {"common/ideas/japan.txt", "common/national_focus/japan.txt",
                           "common/technology_sharing/02_wtt_tech_sharing_groups.txt",
                           "common/ai_strategy_plans/JAP_alternate_strategy_plan.txt"}) {
    fs::create_directories((mod / file).parent_path());
    write(mod / file, read(game_dir() / file));
  }
  const std::string ideas = read(mod / "common/ideas/japan.txt");
  const auto [line, character] = position_of(ideas, ideas.find("JAP_german_rocketry = {"));
  const std::string uri = file_uri(mod / "common/ideas/japan.txt");
  LspProcess server({}, mod);
  ASSERT_TRUE(server.initialize({{"gamePath", game_dir().string()}}, file_uri(mod))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string refused =
      "\"JAP_german_rocketry\" takes its text \"JAP_german_rocketry\" from "
      "localisation/english/wtt_focus_l_english.yml of the game, which the rename cannot edit; it cannot be renamed "
      "here";
  json params = position_params(uri, line, character + 1);
  const json prepared = ask(server, "textDocument/prepareRename", params);
  EXPECT_EQ(prepared.value("error", json::object()).value("message", ""), refused) << prepared.dump();
  params["newName"] = "JAP_german_rocketz";
  const json renamed = ask(server, "textDocument/rename", params);
  EXPECT_EQ(renamed.value("error", json::object()).value("message", ""), refused) << renamed.dump().substr(0, 2000);
  EXPECT_FALSE(renamed.contains("result")) << renamed.dump().substr(0, 2000);
  stop(server);
  fs::remove_all(mod);
}

// Renames that read the whole game take workers of their own: a hover and
// an edit of the document they were sent from, sent behind eight of them,
// are answered before the renames of more than one round of those workers.
TEST_F(E2eRenameGame, ARequestBehindRenamesIsNotHeldByThem) {
  QMK_REQUIRE_GAME();
  LspProcess server({}, game_dir());
  ASSERT_TRUE(server.initialize(nullptr, file_uri(game_dir()))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  // A small document of its own, never saved: its diagnostics come quickly.
  // It calls an event the whole game calls, so each rename reads the game.
  const std::string probe = file_uri(game_dir() / "events/qmk_probe_never_saved.txt");
  const std::string text = "add_namespace = qmk_probe\nx = { country_event = generic.5 }\n";
  server.notify("textDocument/didOpen",
                {{"textDocument", {{"uri", probe}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
  bool published = false;
  while (!published) {
    const auto message = server.next_message(60s);
    ASSERT_TRUE(message) << "no diagnostics for the opened document";
    published = message->value("method", "") == "textDocument/publishDiagnostics" && (*message)["params"]["uri"] == probe;
  }

  json params = position_params(probe, 1, 24);
  params["newName"] = "generic.500";
  std::set<int> renames;
  for (int i = 0; i < 8; ++i) renames.insert(server.request("textDocument/rename", params));
  const int hover = server.request("textDocument/hover", position_params(probe, 0, 3));
  // An edit that leaves the renamed name where it stood.
  server.notify("textDocument/didChange", {{"textDocument", {{"uri", probe}, {"version", 2}}},
                                           {"contentChanges", json::array({{{"text", text + "y = 1\n"}}})}});
  int renamed_before_hover = -1, renamed_before_diagnostics = -1, renamed = 0;
  bool cancelled = false;
  while (renamed < 8 || renamed_before_hover < 0 || renamed_before_diagnostics < 0) {
    const auto message = server.next_message(120s);
    ASSERT_TRUE(message) << "not every answer came";
    if (message->contains("id") && (*message)["id"].is_number_integer()) {
      const int id = (*message)["id"];
      if (renames.count(id)) ++renamed;
      if (id == hover) renamed_before_hover = renamed;
    } else if (message->value("method", "") == "textDocument/publishDiagnostics" &&
               (*message)["params"]["uri"] == probe && renamed_before_diagnostics < 0) {
      renamed_before_diagnostics = renamed;
    }
    // The renames are not waited for once both have come.
    if (!cancelled && renamed_before_hover >= 0 && renamed_before_diagnostics >= 0) {
      cancelled = true;
      for (int rename : renames) server.notify("$/cancelRequest", {{"id", rename}});
    }
  }
  EXPECT_LE(renamed_before_hover, 2);
  EXPECT_LE(renamed_before_diagnostics, 2);
  stop(server);
}

}  // namespace
}  // namespace qmk::test
