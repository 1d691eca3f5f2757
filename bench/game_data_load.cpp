// Reading the embedded game database from its text, as the first use of the
// database does once per process.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>

#include "data/hoi4_data.h"

namespace {

void BM_ParseEmbeddedGameData(benchmark::State& state) {
  const std::string_view text = qmk::embedded_game_data_text();
  for (auto _ : state) {
    qmk::GameDataParse parsed = qmk::parse_game_data(text);
    if (!parsed.ok()) {
      state.SkipWithError(parsed.error.c_str());
      break;
    }
    benchmark::DoNotOptimize(parsed.data->effects.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseEmbeddedGameData)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
