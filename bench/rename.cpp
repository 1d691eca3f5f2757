// textDocument/rename of a widely used event id (generic.5) with the
// reference game folder opened as the workspace: every script and
// localisation file of the game is read, parsed and searched. Then a
// variable of a small mod over the game: whether a file outside the
// workspace names it is the index's answer, so no file of the game is read.
//
// The Server* benchmarks drive the executable over stdin/stdout, a small mod
// over the reference game: prepareRename + rename of a mod variable (also
// with 30,000 extra image files in a copy of the game) and of a scripted
// trigger, and how long a hover or an edit's diagnostics wait when sent
// behind eight renames, and a completion right after a change. The executable is $QMK_SERVER, by default the
// quillmark of this build (build/release/quillmark), so an older build can
// be timed by the same program.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/lsp_pipe.h"

#include "index/reverse_file_maps.h"
#include "index/scan_roots.h"
#include "lsp/backend.h"
#include "lsp/rename_handler.h"
#include "lsp/transport.h"
#include "scanner/incremental_update.h"
#include "utils/file_text.h"
#include "utils/uri.h"

namespace {

namespace fs = std::filesystem;

class NullSink final : public qmk::ByteSink {
 public:
  bool write(std::string_view) override { return true; }
};

void BM_RenameWidelyUsedEvent(benchmark::State& state) {
  const fs::path game = fs::canonical(fs::path(QMK_REFERENCE_DIR) / "game");
  const fs::path events = game / "events" / "Generic.txt";
  const auto text = qmk::read_utf8_file(events);
  if (!text) {
    state.SkipWithError("reference game not found");
    return;
  }
  NullSink sink;
  qmk::FrameWriter writer(sink);
  auto channel = std::make_shared<qmk::ClientChannel>(writer);
  qmk::Backend backend(qmk::Client(channel), std::make_shared<qmk::RunTime>(), 2);
  // The index is filled here, as after the start-up.
  backend.startup_begun.store(true);
  backend.config->set_workspace_root(game.generic_string());
  qmk::set_scan_roots({game.generic_string()});
  // A file that is not open is read under the server's scan roots only.
  backend.scan_roots.store(
      std::make_shared<const std::vector<std::string>>(std::vector<std::string>{game.generic_string()}));
  qmk::update_index_for_document(*backend.symbol_index, events.generic_string(), *text, nullptr);
  qmk::rebuild_file_index(*backend.symbol_index);
  const std::string uri = *qmk::path_to_uri(events.generic_string());
  // Line 581 holds "\tid = generic.5", the event's id at columns 6 to 15.
  const qmk::Position position{581, 6};

  std::size_t files = 0;
  for (auto _ : state) {
    qmk::HandlerResult result = qmk::rename_symbol(backend, uri, position, "generic.500", {});
    if (const auto* error = std::get_if<qmk::ResponseError>(&result)) {
      state.SkipWithError(("rename refused: " + error->message).c_str());
      return;
    }
    qmk::Json* answer_json = std::get_if<qmk::Json>(&result);
    if (!answer_json || !answer_json->is_object()) {
      state.SkipWithError("rename answered null");
      return;
    }
    files = (*answer_json)["changes"].size();
    benchmark::DoNotOptimize(answer_json);
  }
  state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_RenameWidelyUsedEvent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);


// prepareRename and rename of a variable the mod sets, with the game as the
// scan root before the mod: "qmk_bench_count" stands in no game file, "cost"
// stands in many without naming a variable; neither reads a game file.
void BM_RenameModVariableOverTheGame(benchmark::State& state) {
  const fs::path game = fs::canonical(fs::path(QMK_REFERENCE_DIR) / "game");
  if (!fs::is_directory(game / "common")) {
    state.SkipWithError("reference game not found");
    return;
  }
  const std::string name = state.range(0) == 0 ? "qmk_bench_count" : "cost";
  const fs::path mod = fs::temp_directory_path() / ("qmk_bench_rename_" + std::to_string(::getpid()));
  fs::create_directories(mod / "common/scripted_effects");
  const fs::path file = mod / "common/scripted_effects/bench.txt";
  const std::string text = "bench_effect = {\n\tset_variable = { " + name + " = 1 }\n}\n";
  std::ofstream(file, std::ios::binary) << text;
  const std::string root = fs::canonical(mod).generic_string();
  NullSink sink;
  qmk::FrameWriter writer(sink);
  auto channel = std::make_shared<qmk::ClientChannel>(writer);
  {
    qmk::Backend backend(qmk::Client(channel), std::make_shared<qmk::RunTime>(), 2);
    backend.startup_begun.store(true);
    backend.config->set_workspace_root(root);
    const std::vector<std::string> roots{game.generic_string(), root};
    qmk::set_scan_roots(roots);
    backend.scan_roots.store(std::make_shared<const std::vector<std::string>>(roots));
    const std::string key = fs::canonical(file).generic_string();
    qmk::update_index_for_document(*backend.symbol_index, key, text, nullptr);
    qmk::rebuild_file_index(*backend.symbol_index);
    const std::string uri = *qmk::path_to_uri(key);
    const qmk::Position position{1, 20};
    for (auto _ : state) {
      qmk::HandlerResult prepared = qmk::prepare_rename(backend, uri, position);
      qmk::HandlerResult result = qmk::rename_symbol(backend, uri, position, "renamed_count", {});
      const qmk::Json* answer = std::get_if<qmk::Json>(&result);
      if (std::holds_alternative<qmk::ResponseError>(prepared) || !answer || !answer->is_object()) {
        state.SkipWithError("rename refused or answered null");
        break;
      }
      benchmark::DoNotOptimize(answer);
    }
  }
  fs::remove_all(mod);
}
BENCHMARK(BM_RenameModVariableOverTheGame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

using nlohmann::json;
using Clock = std::chrono::steady_clock;
using qmk::bench::LspPipe;

std::string server_binary() {
  if (const char* given = std::getenv("QMK_SERVER"); given && *given) return given;
  // The bench program lives in <build>/bench/, the server in <build>/.
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "quillmark").string();
}

std::string file_uri(const fs::path& path) { return "file://" + path.generic_string(); }

// A small mod over a game folder: a scripted effect setting a variable and
// calling a trigger only the mod defines, and an event calling a trigger of
// the game whose file the mod replaces.
struct BenchMod {
  fs::path root;
  std::string effects_uri;
  std::string event_uri;
  std::string ideas_uri;

  explicit BenchMod(const fs::path& game) {
    root = fs::temp_directory_path() / ("qmk_bench_server_rename_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "common/scripted_effects");
    fs::create_directories(root / "common/scripted_triggers");
    fs::create_directories(root / "events");
    fs::create_directories(root / "common/ideas");
    std::ofstream(root / "common/ideas/bench.txt", std::ios::binary)
        << "ideas = {\n\tcountry = {\n\t\tqmk_bench_idea = { }\n\t}\n}\n";
    std::ofstream(root / "common/scripted_effects/bench.txt", std::ios::binary)
        << "bench_effect = {\n\tset_variable = { qmk_bench_count = 1 }\n\tif = { limit = { qmk_bench_check = yes } }\n}\n";
    const fs::path spr = "common/scripted_triggers/SPR_scripted_triggers.txt";
    std::error_code ec;
    fs::copy_file(game / spr, root / spr, ec);
    std::ofstream(root / "common/scripted_triggers/bench.txt", std::ios::binary) << "qmk_bench_check = { always = yes }\n";
    std::ofstream(root / "events/bench.txt", std::ios::binary)
        << "add_namespace = qmk_bench\ncountry_event = {\n\tid = qmk_bench.1\n\ttrigger = { SPR_scw_in_progress = yes }\n}\n";
    root = fs::canonical(root);
    effects_uri = file_uri(root / "common/scripted_effects/bench.txt");
    event_uri = file_uri(root / "events/bench.txt");
    ideas_uri = file_uri(root / "common/ideas/bench.txt");
  }
  ~BenchMod() { fs::remove_all(root); }
};

// The server over the game with the mod as its workspace, after its start-up scan.
class RenameSession {
 public:
  RenameSession(const fs::path& game, const BenchMod& mod) : server_(server_binary(), mod.root) {
    if (!server_.ok()) return;
    server_.send({{"jsonrpc", "2.0"},
                  {"id", next_id_++},
                  {"method", "initialize"},
                  {"params",
                   {{"rootUri", file_uri(mod.root)},
                    {"capabilities", json::object()},
                    {"initializationOptions", {{"gamePath", game.string()}}}}}});
    if (!server_.wait_for("", std::chrono::seconds(60))) return;
    server_.send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
    ready_ = server_.wait_for("hoi4/colorCodes", std::chrono::seconds(600)).has_value();
  }
  bool ready() const { return ready_; }

  int send(const char* method, json params) {
    const int id = next_id_++;
    server_.send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}});
    return id;
  }
  void notify(const char* method, json params) {
    server_.send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
  }
  // The next message within a minute.
  std::optional<LspPipe::Arrival> next() { return server_.next(std::chrono::seconds(60)); }
  std::optional<LspPipe::Arrival> next_within(std::chrono::milliseconds limit) { return server_.next(limit); }
  // The answer to `id`; messages before it are dropped.
  std::optional<LspPipe::Arrival> answer(int id) {
    while (auto m = next())
      if (m->message.value("id", -1) == id) return m;
    return std::nullopt;
  }

 private:
  LspPipe server_;
  int next_id_ = 1;
  bool ready_ = false;
};

// Whether the session is ready; marks the benchmark skipped when it is not.
bool ready_or_skip(benchmark::State& state, const RenameSession& session) {
  if (session.ready()) return true;
  state.SkipWithError(("the server did not start: " + server_binary()).c_str());
  return false;
}

json at(const std::string& uri, int line, int character) {
  return {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}};
}

json rename_at(const std::string& uri, int line, int character, const char* name) {
  json params = at(uri, line, character);
  params["newName"] = name;
  return params;
}

std::optional<fs::path> reference_game() {
  std::error_code ec;
  auto game = fs::canonical(fs::path(QMK_REFERENCE_DIR) / "game", ec);
  if (ec || !fs::is_directory(game / "common")) return std::nullopt;
  return game;
}

// The reference game; none, and the benchmark skipped, when it is absent.
std::optional<fs::path> reference_game_or_skip(benchmark::State& state) {
  auto game = reference_game();
  if (!game) state.SkipWithError("reference game not found");
  return game;
}

// A copy of the game (hard links where the file system allows) with 30,000
// small image files under gfx/.
struct GameWithImages {
  fs::path root;
  explicit GameWithImages(const fs::path& game) {
    root = fs::temp_directory_path() / ("qmk_bench_game_images_" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const auto& entry : fs::recursive_directory_iterator(game)) {
      const fs::path to = root / entry.path().lexically_relative(game);
      if (entry.is_directory()) {
        fs::create_directories(to);
        continue;
      }
      fs::create_directories(to.parent_path());
      std::error_code ec;
      fs::create_hard_link(entry.path(), to, ec);
      if (ec) fs::copy_file(entry.path(), to);
    }
    for (int folder = 0; folder < 30; ++folder) {
      const fs::path dir = root / "gfx/qmk_bench" / std::to_string(folder);
      fs::create_directories(dir);
      for (int i = 0; i < 1000; ++i) std::ofstream(dir / (std::to_string(i) + ".dds"), std::ios::binary) << "DDS ";
    }
    root = fs::canonical(root);
  }
  ~GameWithImages() { fs::remove_all(root); }
};

// prepareRename then rename at one place, each iteration timed from the
// first request sent to the second answer read. Both must answer alike; the
// counter "refused" tells whether with an error.
void time_rename(benchmark::State& state, const fs::path& game, const BenchMod& mod, const std::string& uri, int line,
                 int character, const char* new_name) {
  ::signal(SIGPIPE, SIG_IGN);
  RenameSession session(game, mod);
  if (!ready_or_skip(state, session)) return;
  bool refused = false;
  for (auto _ : state) {
    const auto start = Clock::now();
    const auto prepared = session.answer(session.send("textDocument/prepareRename", at(uri, line, character)));
    const auto renamed =
        session.answer(session.send("textDocument/rename", rename_at(uri, line, character, new_name)));
    if (!prepared || !renamed || prepared->message.contains("error") != renamed->message.contains("error") ||
        (!renamed->message.contains("error") && !renamed->message["result"].is_object())) {
      state.SkipWithError("an unexpected answer");
      return;
    }
    refused = renamed->message.contains("error");
    state.SetIterationTime(std::chrono::duration<double>(renamed->at - start).count());
  }
  state.counters["refused"] = refused ? 1 : 0;
}

// A variable the mod sets, over the game; with the argument 1 the game
// folder also holds 30,000 image files.
void BM_ServerRenameModVariable(benchmark::State& state) {
  const auto game = reference_game_or_skip(state);
  if (!game) return;
  std::optional<GameWithImages> images;
  if (state.range(0) != 0) images.emplace(*game);
  const fs::path& scanned = images ? images->root : *game;
  const BenchMod mod(scanned);
  time_rename(state, scanned, mod, mod.effects_uri, 1, 20, "qmk_bench_total");
}
BENCHMARK(BM_ServerRenameModVariable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// A scripted trigger: one only the mod defines and calls (argument 0), and
// one of the game's whose file the mod replaces while the game's focus trees
// still call it (argument 1, to be refused).
void BM_ServerRenameScriptedTrigger(benchmark::State& state) {
  const auto game = reference_game_or_skip(state);
  if (!game) return;
  const BenchMod mod(*game);
  if (state.range(0) == 0)
    time_rename(state, *game, mod, mod.effects_uri, 2, 22, "qmk_bench_test");
  else
    time_rename(state, *game, mod, mod.event_uri, 3, 15, "SPR_scw_running");
}
// An idea only the mod defines: its rename looks for its text keys in the
// game's scripts and texts too.
void BM_ServerRenameIdea(benchmark::State& state) {
  const auto game = reference_game_or_skip(state);
  if (!game) return;
  const BenchMod mod(*game);
  time_rename(state, *game, mod, mod.ideas_uri, 2, 4, "qmk_bench_plan");
}
BENCHMARK(BM_ServerRenameIdea)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

BENCHMARK(BM_ServerRenameScriptedTrigger)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Eight renames of the mod variable from an open document, then a hover in
// it (argument 0) or an edit of it (argument 1): the time from sending that
// to its answer or its diagnostics. Arguments 2 and 3 time the same without
// the renames.
void BM_ServerRequestBehindEightRenames(benchmark::State& state) {
  ::signal(SIGPIPE, SIG_IGN);
  const auto game = reference_game_or_skip(state);
  if (!game) return;
  const BenchMod mod(*game);
  RenameSession session(*game, mod);
  if (!ready_or_skip(state, session)) return;
  const std::string uri = mod.effects_uri;
  const std::string text = "bench_effect = {\n\tset_variable = { qmk_bench_count = 1 }\n}\n";
  session.notify("textDocument/didOpen",
                 {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
  // The lists carry no version: each edit's is the first one after it.
  auto published = [&](const json& message) {
    return message.value("method", "") == "textDocument/publishDiagnostics" && message["params"]["uri"] == uri;
  };
  for (auto m = session.next(); !m || !published(m->message); m = session.next()) {
    if (!m) {
      state.SkipWithError("the opened document had no diagnostics");
      return;
    }
  }
  int version = 1;
  for (auto _ : state) {
    std::set<int> renames;
    for (int i = 0; i < (state.range(0) < 2 ? 8 : 0); ++i)
      renames.insert(session.send("textDocument/rename", rename_at(uri, 1, 20, "qmk_bench_total")));
    const auto start = Clock::now();
    int awaited = -1;
    if (state.range(0) % 2 == 0) {
      awaited = session.send("textDocument/hover", at(uri, 1, 4));
    } else {
      // The variable stays where it stood.
      session.notify("textDocument/didChange",
                     {{"textDocument", {{"uri", uri}, {"version", ++version}}},
                      {"contentChanges", json::array({{{"text", text + "# " + std::to_string(version) + "\n"}}})}});
    }
    std::optional<Clock::time_point> done;
    while (!done || !renames.empty()) {
      const auto m = session.next();
      if (!m) {
        state.SkipWithError("an answer did not come");
        return;
      }
      const int id = m->message.value("id", -1);
      renames.erase(id);
      if (!done && ((awaited >= 0 && id == awaited) || (awaited < 0 && published(m->message)))) done = m->at;
    }
    state.SetIterationTime(std::chrono::duration<double>(*done - start).count());
    // What comes late (a second list) is no answer of the next iteration.
    while (session.next_within(std::chrono::milliseconds(300))) {
    }
  }
}
BENCHMARK(BM_ServerRequestBehindEightRenames)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The scripted effects file of the mod as it is (argument 0) or with
// 20,000 more scripted effects in it (argument 1), opened in `session`.
std::string open_effects(const benchmark::State& state, RenameSession& session, const std::string& uri) {
  std::string text = "bench_effect = {\n\tset_variable = { qmk_bench_count = 1 }\n}\n";
  if (state.range(0) != 0)
    for (int i = 0; i < 20000; ++i) text += "qmk_pad_" + std::to_string(i) + " = { add_political_power = 1 }\n";
  session.notify("textDocument/didOpen",
                 {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
  return text;
}

// A rename of the mod variable sent right after a change of its document
// that names a new variable: the time from sending the change to the
// rename's answer. Argument 0: the scripted effects file as it is; argument
// 1: the same with 20,000 more scripted effects in it.
void BM_ServerRenameRightAfterAChange(benchmark::State& state) {
  ::signal(SIGPIPE, SIG_IGN);
  const auto game = reference_game_or_skip(state);
  if (!game) return;
  const BenchMod mod(*game);
  RenameSession session(*game, mod);
  if (!ready_or_skip(state, session)) return;
  const std::string uri = mod.effects_uri;
  const std::string text = open_effects(state, session, uri);
  int version = 1;
  bool refused = false;
  for (auto _ : state) {
    const std::string name = "qmk_typed_" + std::to_string(version);
    const auto start = Clock::now();
    session.notify("textDocument/didChange",
                   {{"textDocument", {{"uri", uri}, {"version", ++version}}},
                    {"contentChanges",
                     json::array({{{"text", text + "bench_more = { set_variable = { " + name + " = 1 } }\n"}}})}});
    const auto renamed = session.answer(session.send("textDocument/rename", rename_at(uri, 1, 20, name.c_str())));
    if (!renamed) {
      state.SkipWithError("the rename had no answer");
      return;
    }
    refused = renamed->message.contains("error");
    state.SetIterationTime(std::chrono::duration<double>(renamed->at - start).count());
    while (session.next_within(std::chrono::milliseconds(300))) {
    }
  }
  // 1 where the rename read the change (refused: the name is set there).
  state.counters["refused"] = refused ? 1 : 0;
}
BENCHMARK(BM_ServerRenameRightAfterAChange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// A completion sent right after a change that puts the cursor in a block
// of states: the time from sending the change to the completion's answer.
// Argument 0: the scripted effects file as it is; argument 1: the same with
// 20,000 more scripted effects in it. The counter "states" is 1 where the
// answer offers a state's effect, as it must for the text the change sent.
void BM_ServerCompletionRightAfterAChange(benchmark::State& state) {
  ::signal(SIGPIPE, SIG_IGN);
  const auto game = reference_game_or_skip(state);
  if (!game) return;
  const BenchMod mod(*game);
  RenameSession session(*game, mod);
  if (!ready_or_skip(state, session)) return;
  const std::string uri = mod.effects_uri;
  const std::string text = open_effects(state, session, uri);
  int version = 1;
  bool states = false;
  for (auto _ : state) {
    const auto start = Clock::now();
    session.notify("textDocument/didChange",
                   {{"textDocument", {{"uri", uri}, {"version", ++version}}},
                    {"contentChanges", json::array({{{"text", "bench_more = {\n\tevery_owned_state = {  }\n}\n" + text +
                                                                  "# " + std::to_string(version) + "\n"}}})}});
    const auto answered = session.answer(session.send("textDocument/completion", at(uri, 1, 22)));
    if (!answered || !answered->message["result"].is_array()) {
      state.SkipWithError("the completion had no list");
      return;
    }
    states = false;
    for (const json& item : answered->message["result"])
      states = states || item.value("label", "") == "add_building_construction";
    state.SetIterationTime(std::chrono::duration<double>(answered->at - start).count());
    while (session.next_within(std::chrono::milliseconds(300))) {
    }
  }
  state.counters["states"] = states ? 1 : 0;
}
BENCHMARK(BM_ServerCompletionRightAfterAChange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
