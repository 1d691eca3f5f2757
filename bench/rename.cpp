// textDocument/rename of a widely used event id (generic.5) with the
// reference game folder opened as the workspace: every script and
// localisation file of the game is read, parsed and searched. Then a
// variable of a small mod over the game: whether a file outside the
// workspace names it is the index's answer, so no file of the game is read.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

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

}  // namespace

BENCHMARK_MAIN();
