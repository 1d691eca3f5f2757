/*
 * Times three passes over the localisation texts of the reference game: parsing, formatting, and
 * checking the entries of parsed files. The files are read into memory once, on the first call
 * that needs them, and the same list then serves each benchmark, so the timed loops do no disk
 * reads. The check benchmark parses before its loop, so its time covers the checks alone. All
 * three report throughput over the same total of file bytes.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "parser/csv_formatter.h"
#include "parser/loc_checks.h"
#include "parser/loc_formatter.h"
#include "parser/loc_parser.h"

namespace {

// Every English localisation file of the reference game, or nothing.
const std::vector<std::string>& game_loc_texts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> out;
    const std::filesystem::path dir = std::filesystem::path(QMK_REFERENCE_DIR) / "game" / "localisation" / "english";
    std::error_code ec;
    // With an error code, a missing folder gives an end iterator instead of an exception. The list
    // then stays empty, which the benchmarks take as the sign to skip.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
      if (entry.path().extension() != ".yml") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      out.push_back(s.str());
    }
    return out;
  }();
  return texts;
}

std::size_t total_bytes(const std::vector<std::string>& texts) {
  std::size_t n = 0;
  for (const auto& t : texts) n += t.size();
  return n;
}

void BM_ParseGameLocalisation(benchmark::State& state) {
  const auto& texts = game_loc_texts();
  // No return is needed: after SkipWithError the state loop runs zero times.
  if (texts.empty()) state.SkipWithError("no game files");
  for (auto _ : state) {
    for (const auto& t : texts) benchmark::DoNotOptimize(qmk::parse_localisation(t, "f.yml"));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes(texts)));
}
BENCHMARK(BM_ParseGameLocalisation)->Unit(benchmark::kMillisecond);

void BM_FormatGameLocalisation(benchmark::State& state) {
  const auto& texts = game_loc_texts();
  if (texts.empty()) state.SkipWithError("no game files");
  for (auto _ : state) {
    for (const auto& t : texts) benchmark::DoNotOptimize(qmk::format_localisation(t, true));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes(texts)));
}
BENCHMARK(BM_FormatGameLocalisation)->Unit(benchmark::kMillisecond);

void BM_CheckGameLocalisationTexts(benchmark::State& state) {
  const auto& texts = game_loc_texts();
  if (texts.empty()) state.SkipWithError("no game files");
  std::vector<qmk::LocFile> files;
  for (const auto& t : texts) files.push_back(qmk::parse_localisation(t, "f.yml"));
  const qmk::LocNameSet colours = {"R", "G", "B", "Y", "H", "W", "O", "L", "T", "C", "g"};
  const qmk::LocNameSet tags = {"GER", "ENG", "SOV", "USA", "FRA", "ITA", "JAP"};
  auto none = [](std::string_view) { return false; };
  // Summed over every iteration and handed to DoNotOptimize after the loop, so the compiler can't
  // drop the checks as unused work.
  std::size_t findings = 0;
  for (auto _ : state) {
    for (const auto& f : files) {
      for (const auto& [key, entry] : f.entries) findings += qmk::validate_loc_text(entry, none, none, colours, tags).size();
    }
  }
  benchmark::DoNotOptimize(findings);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes(texts)));
}
BENCHMARK(BM_CheckGameLocalisationTexts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
