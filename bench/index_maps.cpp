// Throughput of the index's sharded maps: inserts and lookups from 8 threads,
// and the cost of one lookup as the map grows to a million names.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "index/kind_map.h"
#include "index/records.h"

namespace qmk {
namespace {

// The multiplication scatters the numbers so that neighbours in the list do not have neighbouring
// names: 0, 1 and 2 give 0, 54435579 and 8871151. The modulus is a prime, so no name repeats
// within the million used here.
std::vector<std::string> make_names(std::size_t n) {
  std::vector<std::string> names;
  names.reserve(n);
  for (std::size_t i = 0; i < n; ++i) names.push_back("GER_decision_" + std::to_string(i * 2654435761u % 100000007u));
  return names;
}

const std::vector<std::string>& million_names() {
  static const std::vector<std::string> names = make_names(1'000'000);
  return names;
}

DefinitionRecord record(const std::string& name) {
  static const SharedStr file("/mod/common/decisions/GER.txt");
  return DefinitionRecord{name, file, {}};
}

// A map holding the first `n` of the million names.
const KindMap<DefinitionRecord>& filled_map(std::size_t n) {
  // Maps are kept for the life of the process, one per size, because filling them is slow. They
  // are held by pointer, so a returned reference stays valid when the vector grows.
  static std::vector<std::pair<std::size_t, std::unique_ptr<KindMap<DefinitionRecord>>>> maps;
  for (auto& [size, map] : maps)
    if (size == n) return *map;
  auto map = std::make_unique<KindMap<DefinitionRecord>>();
  const auto& names = million_names();
  for (std::size_t i = 0; i < n; ++i) map->insert(SharedStr(names[i]), LayeredValue(record(names[i])));
  maps.emplace_back(n, std::move(map));
  return *maps.back().second;
}

void BM_Insert(benchmark::State& state) {
  static std::unique_ptr<KindMap<DefinitionRecord>> map;
  const auto& names = million_names();
  // The first thread makes a fresh map for each run. The others do not touch it early, because the
  // library holds all threads at the start of the loop until each has arrived.
  if (state.thread_index() == 0) map = std::make_unique<KindMap<DefinitionRecord>>();
  const std::size_t threads = static_cast<std::size_t>(state.threads());
  std::size_t i = static_cast<std::size_t>(state.thread_index());
  for (auto _ : state) {
    const std::string& name = names[i % names.size()];
    map->insert(SharedStr(name), LayeredValue(record(name)));
    // Of 8 threads, number 3 inserts names 3, 11, 19 and so on. A million divides by 8, so the
    // threads keep to separate names even after wrapping round, when names come up a second time.
    i += threads;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Insert)->Threads(1)->Threads(8)->UseRealTime();

void BM_Lookup(benchmark::State& state) {
  const auto& map = filled_map(1'000'000);
  const auto& names = million_names();
  std::size_t i = static_cast<std::size_t>(state.thread_index()) * 7919;
  for (auto _ : state) {
    auto found = map.current(names[i % names.size()]);
    benchmark::DoNotOptimize(found);
    // The step shares no factor with a million, so a thread goes through every name before one
    // repeats, in jumps that are far apart in the list.
    i += 104729;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Lookup)->Threads(1)->Threads(8)->UseRealTime();

void BM_Contains(benchmark::State& state) {
  const auto& map = filled_map(1'000'000);
  const auto& names = million_names();
  std::size_t i = static_cast<std::size_t>(state.thread_index()) * 7919;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.contains(names[i % names.size()]));
    i += 104729;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Contains)->Threads(1)->Threads(8)->UseRealTime();

// One and the same name looked up in maps of growing size: the cost stays flat.
void BM_LookupOneName(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const auto& map = filled_map(n);
  // The index is below `n`, so the name is in the map: for 1,000 names it is number 500.
  const std::string name = million_names()[n / 2];
  for (auto _ : state) benchmark::DoNotOptimize(map.current(name));
}
BENCHMARK(BM_LookupOneName)->Arg(1'000)->Arg(100'000)->Arg(1'000'000);

}  // namespace
}  // namespace qmk
BENCHMARK_MAIN();
