// Incoming calls of the game's most fired event over every game event file
// held as an open document, and outgoing calls of the event that fires the
// most, with the game's events indexed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "features/call_hierarchy/call_hierarchy.h"
#include "index/scan_roots.h"
#include "index/symbol_index.h"
#include "parser/parser.h"
#include "scanner/incremental_update.h"
#include "utils/file_text.h"

namespace {

namespace fs = std::filesystem;

struct OpenFile {
  // The same generic string the index was given for this file, so a definition's file can be
  // matched to its parse by plain comparison.
  std::string path;
  std::shared_ptr<const qmk::ParsedFile> parse;
};

struct GameEvents {
  qmk::SymbolIndex index;
  std::vector<OpenFile> files;
  std::string most_fired;
  std::string fires_most;
};

// Loads on the first call and hands out the same object afterwards, so both benchmarks share one
// index and the load stays outside their timed loops. The object is never deleted, so references
// into it hold until the process ends.
GameEvents& game_events() {
  static GameEvents* loaded = [] {
    auto* g = new GameEvents;
    const fs::path root = fs::canonical(fs::path(QMK_REFERENCE_DIR) / "game");
    qmk::set_scan_roots({root.generic_string()});
    std::error_code ec;
    // Through the error code, a missing events folder gives an empty loop and not an exception.
    for (const auto& entry : fs::directory_iterator(root / "events", ec)) {
      if (entry.path().extension() != ".txt") continue;
      auto text = qmk::read_utf8_file(entry.path());
      if (!text) continue;
      const std::string path = entry.path().generic_string();
      qmk::update_index_from_text(g->index, path, *text);
      g->files.push_back({path, std::make_shared<const qmk::ParsedFile>(qmk::parse_script(*text))});
    }
    std::map<std::string, std::size_t> fired;
    std::size_t most_calls = 0;
    for (std::size_t s = 0; s < g->index.events.shard_count(); ++s)
      for (const auto& [name, value] : g->index.events.copy_shard(s)) {
        const auto& layer = value.current();
        // Counts per id how often it stands in the lists of the current layers: two events that
        // each list x.1 bring it to 2.
        for (const auto& id : layer.triggered_events) ++fired[id];
        // Strictly greater, so on a tie the first event met stays, and an event that fires nothing
        // is never taken.
        if (layer.triggered_events.size() > most_calls) {
          most_calls = layer.triggered_events.size();
          g->fires_most = name.str();
        }
      }
    std::size_t best = 0;
    // The map runs in id order, so of two ids with equal counts the smaller one wins.
    for (const auto& [id, count] : fired)
      if (count > best) best = count, g->most_fired = id;
    return g;
  }();
  return *loaded;
}

void BM_IncomingOverAllEventFiles(benchmark::State& state) {
  GameEvents& g = game_events();
  // An id can be fired without being defined in the indexed files; an empty definition then takes
  // its place, and the name is set either way.
  auto target = qmk::resolve_callable(g.index, g.most_fired).value_or(qmk::CallableDefinition{});
  target.name = g.most_fired;
  std::size_t callers = 0;
  for (auto _ : state) {
    // Starts again at zero so the label shows one pass and not the sum of all iterations.
    callers = 0;
    for (const OpenFile& file : g.files) callers += qmk::callers_in_document(g.index, target, file.path, *file.parse).size();
    benchmark::DoNotOptimize(callers);
  }
  state.SetLabel(g.most_fired + ": " + std::to_string(callers) + " callers in " + std::to_string(g.files.size()) +
                 " files");
}
BENCHMARK(BM_IncomingOverAllEventFiles)->Unit(benchmark::kMillisecond);

void BM_OutgoingOfTheBusiestEvent(benchmark::State& state) {
  GameEvents& g = game_events();
  const auto caller = qmk::resolve_callable(g.index, g.fires_most);
  if (!caller) {
    state.SkipWithError("no events indexed");
    return;
  }
  const OpenFile* file = nullptr;
  for (const OpenFile& f : g.files)
    if (f.path == caller->file) file = &f;
  std::size_t callees = 0;
  for (auto _ : state) {
    callees = qmk::callees_of(g.index, *caller, *file->parse).size();
    benchmark::DoNotOptimize(callees);
  }
  state.SetLabel(g.fires_most + ": " + std::to_string(callees) + " callees");
}
BENCHMARK(BM_OutgoingOfTheBusiestEvent)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
