/*
 * Measures hover latency over a localisation file and three map files of the game, and separately
 * the cost of building a line index. The hover benchmarks read their document first, then fetch
 * the shared index from game_index, and pass a callable to hover_everywhere, which times single
 * hovers and reports percentiles as counters. The first of them to run pays for building the
 * index, before its timed loop starts. A benchmark whose document cannot be read is skipped with
 * an error.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extract/states.h"
#include "features/hover/loc_hover.h"
#include "features/hover/map_data_hover.h"
#include "index/scan_roots.h"
#include "index/symbol_index.h"
#include "parser/parser.h"
#include "scanner/loc_loader.h"
#include "utils/file_text.h"
#include "utils/numbers.h"
#include "utils/text_lines.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGame = fs::path(QMK_REFERENCE_DIR) / "game";

// The game's localisation, states and provinces in one index, built once.
std::shared_ptr<qmk::SymbolIndex> game_index() {
  static const std::shared_ptr<qmk::SymbolIndex> index = [] {
    auto ix = std::make_shared<qmk::SymbolIndex>();
    const std::vector<std::string> roots{qmk::canonical_root(kGame.string())};
    qmk::LocScanResult loc = qmk::load_localisation_task(roots, false, {});
    // The layers of a key are moved in as the loader gathered them, so `loc` is spent after this
    // loop.
    for (auto& [key, layers] : loc.keys) ix->localisation_keys.lock_key(key).try_emplace(key, std::move(layers));
    std::error_code ec;
    // With the error code passed, a missing folder gives an end iterator: the loop does not run
    // and the index has no states.
    for (const auto& file : fs::directory_iterator(kGame / "history/states", ec)) {
      const auto text = qmk::read_utf8_file(file.path());
      if (!text) continue;
      const qmk::ParsedFile parsed = qmk::parse_script(*text);
      qmk::NumberedOutput<qmk::StateRecord> states;
      qmk::extract_states(qmk::items_of(parsed.items), parsed.text_view(), file.path().string(), states);
      for (auto& [id, state] : states) ix->states.insert(id, std::move(state));
    }
    if (const auto csv = qmk::read_utf8_file(kGame / "map/definition.csv")) {
      for (std::string_view line : qmk::split_lines(*csv)) {
        std::vector<std::string_view> f;
        // Splits at semicolons and keeps empty fields, so columns hold their place: "a;;b" gives
        // "a", "" and "b". The last field runs to the end of the line.
        for (std::size_t start = 0;;) {
          const std::size_t semi = line.find(';', start);
          f.push_back(line.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
          if (semi == std::string_view::npos) break;
          start = semi + 1;
        }
        // Seven fields are required because f[6] is read below. A line that is too short or does
        // not start with a number is skipped. For example, "5;10;20;30;land;false;plains;1" gives
        // province 5, type land, not coastal, terrain plains.
        const auto id = f.size() >= 7 ? qmk::parse_u32(f[0]) : std::nullopt;
        if (!id) continue;
        qmk::ProvinceRecord p;
        p.id = *id;
        p.province_type = std::string(f[4]);
        // Only the exact text "true" counts as coastal.
        p.coastal = f[5] == "true";
        p.terrain = std::string(f[6]);
        ix->provinces.insert(*id, std::move(p));
      }
    }
    return ix;
  }();
  return index;
}

// Runs `hover` at every 97th byte of `text` and reports the per-hover time percentiles.
template <class Hover>
void hover_everywhere(benchmark::State& state, const std::string& text, Hover&& hover) {
  // Built once and handed to the hovers, so its cost is not in their times;
  // BM_LineIndexOfTheLargestMapFile measures that part.
  const qmk::LineIndex lines(text);
  std::vector<qmk::Position> positions;
  // A text of 200 bytes gives the offsets 0, 97 and 194; an empty text gives none.
  for (std::uint32_t offset = 0; offset < text.size(); offset += 97) positions.push_back(lines.offset_to_position(offset));
  std::vector<double> micros;
  micros.reserve(positions.size());
  std::size_t answered = 0;
  for (auto _ : state) {
    // Starting afresh in each iteration means the counters describe the last pass only. The
    // reserved capacity is kept, so appending does not reallocate.
    micros.clear();
    answered = 0;
    for (const qmk::Position& at : positions) {
      const auto start = std::chrono::steady_clock::now();
      // The result is a temporary that is destroyed at the end of this statement, so freeing it is
      // part of the measured time.
      answered += hover(lines, at) ? 1 : 0;
      micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
  }
  std::sort(micros.begin(), micros.end());
  // Scaling by size - 1 keeps the index in range up to p = 1: with 251 values, p = 0.99 gives
  // 247.5, cut to 247. The check for empty comes first because size - 1 would wrap around.
  const auto pct = [&](double p) { return micros.empty() ? 0.0 : micros[static_cast<std::size_t>(p * (micros.size() - 1))]; };
  state.counters["hovers"] = static_cast<double>(positions.size());
  state.counters["answered"] = static_cast<double>(answered);
  state.counters["p50_us"] = pct(0.50);
  state.counters["p99_us"] = pct(0.99);
  state.counters["max_us"] = micros.empty() ? 0.0 : micros.back();
}

void BM_LocalisationHover(benchmark::State& state) {
  const fs::path path = kGame / "localisation/english/events_l_english.yml";
  const auto text = qmk::read_utf8_file(path);
  if (!text) {
    state.SkipWithError("no game files");
    return;
  }
  // Fetched only once the document is known to be readable, so a run without game files does not
  // start the costly build.
  const auto index = game_index();
  const qmk::LocFile file = qmk::parse_localisation(*text, path.string());
  const qmk::TextColorHexMap colours = qmk::collect_text_color_hex(index->text_colours);
  hover_everywhere(state, *text, [&](const qmk::LineIndex& lines, qmk::Position at) {
    return qmk::localisation_hover(qmk::LocHoverInputs{file, *text, lines, at, *index, colours});
  });
}
// One iteration is a pass over the whole file, so the count is fixed at three. The time the
// library reports is per pass; the time per hover is in the counters.
BENCHMARK(BM_LocalisationHover)->Unit(benchmark::kMillisecond)->Iterations(3);

// `which` tells the hover how to read the document, so it must fit the file given by `name`.
void BM_MapDataHover(benchmark::State& state, const char* name, qmk::MapDataCase which) {
  const auto text = qmk::read_utf8_file(kGame / "map" / name);
  if (!text) {
    state.SkipWithError("no game files");
    return;
  }
  const auto index = game_index();
  hover_everywhere(state, *text, [&](const qmk::LineIndex& lines, qmk::Position at) {
    return qmk::map_data_hover(which, *text, lines, at, *index);
  });
}
BENCHMARK_CAPTURE(BM_MapDataHover, buildings, "buildings.txt", qmk::MapDataCase::Buildings)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_MapDataHover, definitions, "definition.csv", qmk::MapDataCase::ProvinceDefinitions)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_MapDataHover, adjacencies, "adjacencies.csv", qmk::MapDataCase::Adjacencies)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The line index that every hover request builds over its document.
void BM_LineIndexOfTheLargestMapFile(benchmark::State& state) {
  const auto text = qmk::read_utf8_file(kGame / "map/buildings.txt");
  if (!text) {
    state.SkipWithError("no game files");
    return;
  }
  for (auto _ : state) {
    qmk::LineIndex lines(*text);
    // Uses the result so that the compiler cannot drop the construction being measured.
    benchmark::DoNotOptimize(lines.line_starts().data());
  }
}
BENCHMARK(BM_LineIndexOfTheLargestMapFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
