// The line readers of the map's data files over the game's largest tables,
// read once from disk; skipped without the game files.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "extract/adjacencies.h"
#include "extract/map_objects.h"
#include "extract/province_definitions.h"
#include "utils/file_text.h"

namespace {

// An empty result is what run() takes to mean that the game files are absent.
std::optional<std::string> game_file(const char* relative) {
  return qmk::read_utf8_file(std::filesystem::path(QMK_REFERENCE_DIR) / "game" / relative);
}

// Shared body of the benchmarks: the text is read once before the loop and each iteration calls
// `read` on it. `read` must return something that depends on its work, here the record count, so
// that DoNotOptimize keeps the parsing alive.
template <class Read>
void run(benchmark::State& state, const char* relative, Read&& read) {
  const auto text = game_file(relative);
  if (!text) {
    // The return matters: the loop would not run after the skip, but the byte count below still
    // dereferences `text`.
    state.SkipWithError("no game files");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(read(*text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text->size()));
}

void BM_ProvinceDefinitions(benchmark::State& state) {
  run(state, "map/definition.csv", [](const std::string& text) {
    // The output is made anew in each call, here and in the readers below, so records do not pile
    // up across iterations. Building and freeing it is therefore part of the measured time.
    qmk::ProvinceMap out;
    qmk::read_province_definitions(text, "map/definition.csv", out);
    return out.size();
  });
}
BENCHMARK(BM_ProvinceDefinitions)->Unit(benchmark::kMillisecond);

void BM_MapBuildings(benchmark::State& state) {
  run(state, "map/buildings.txt", [](const std::string& text) {
    std::vector<qmk::MapBuildingRecord> out;
    qmk::read_map_buildings(text, qmk::SharedStr("map/buildings.txt"), out);
    return out.size();
  });
}
BENCHMARK(BM_MapBuildings)->Unit(benchmark::kMillisecond);

void BM_Railways(benchmark::State& state) {
  run(state, "map/railways.txt", [](const std::string& text) {
    std::vector<qmk::RailwayRecord> out;
    qmk::read_railways(text, qmk::SharedStr("map/railways.txt"), out);
    return out.size();
  });
}
BENCHMARK(BM_Railways)->Unit(benchmark::kMillisecond);

void BM_AdjacencyTable(benchmark::State& state) {
  run(state, "map/adjacencies.csv", [](const std::string& text) {
    std::vector<qmk::AdjacencyRecord> out;
    qmk::read_adjacency_table(text, qmk::SharedStr("map/adjacencies.csv"), out);
    return out.size();
  });
}
// Reported in microseconds, unlike the other three tables, so compare units before comparing
// figures.
BENCHMARK(BM_AdjacencyTable)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
