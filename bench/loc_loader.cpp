#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "index/scan_roots.h"
#include "scanner/loc_loader.h"

namespace {

// The localisation task of the full scan: the reference game as the game
// root and the example mod as the workspace.
void BM_LoadGameLocalisation(benchmark::State& state) {
  const std::filesystem::path game = std::filesystem::path(QMK_REFERENCE_DIR) / "game";
  std::error_code ec;
  if (!std::filesystem::is_directory(game / "localisation", ec)) {
    state.SkipWithError("no game files");
    return;
  }
  const std::vector<std::string> roots{qmk::canonical_root(game.string()),
                                       qmk::canonical_root(QMK_SOURCE_DIR "/examples/mod")};
  std::size_t keys = 0;
  for (auto _ : state) {
    const qmk::LocScanResult result = qmk::load_localisation_task(roots, true, {});
    keys = result.game_keys.size();
    benchmark::DoNotOptimize(result.keys.size());
  }
  state.counters["game_keys"] = static_cast<double>(keys);
}
BENCHMARK(BM_LoadGameLocalisation)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
