// Work on a document's text outside validation: moving published ranges back
// onto the text, and applying ranged content changes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "lsp/content_changes.h"
#include "lsp/document_publication.h"
#include "utils/line_index.h"

namespace {

// One line of `n` closing braces, one finding per brace, as an unbalanced
// file gives them.
void BM_ClampRangesOneLongLine(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const std::string text(n, '}');
  std::vector<qmk::Diagnostic> diagnostics(n);
  for (std::uint32_t k = 0; k < n; ++k) diagnostics[k].range = {{0, k}, {0, k + 1}};
  for (auto _ : state) qmk::clamp_ranges_to_text(diagnostics, text);
  state.SetComplexityN(n);
}

// A text of `lines` lines of about 40 bytes, by line feeds or by lone carriage returns.
std::string lines_text(std::size_t lines, const char* end) {
  std::string text;
  for (std::size_t k = 0; k < lines; ++k) (text += "\tcountry_event = { id = test.") += std::to_string(k) + " }" + end;
  return text;
}

void BM_LineIndexLineFeeds(benchmark::State& state) {
  const std::string text = lines_text(25000, "\n");
  for (auto _ : state) benchmark::DoNotOptimize(qmk::LineIndex(text));
}

void BM_LineIndexLoneCarriageReturns(benchmark::State& state) {
  const std::string text = lines_text(25000, "\r");
  for (auto _ : state) benchmark::DoNotOptimize(qmk::LineIndex(text));
}

// One notification of `n` one-character insertions spread over a 1 MB text.
void BM_ApplyRangedChanges(benchmark::State& state) {
  const std::string base = lines_text(25000, "\n");
  const auto n = static_cast<std::uint32_t>(state.range(0));
  std::vector<qmk::ContentChange> changes(n);
  for (std::uint32_t k = 0; k < n; ++k) {
    const qmk::Position at{k * 25000 / n, 3};
    changes[k] = {qmk::Range{at, at}, "x"};
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::string text = base;
    auto batch = changes;
    state.ResumeTiming();
    qmk::apply_content_changes(text, batch);
    benchmark::DoNotOptimize(text);
  }
  state.SetComplexityN(n);
}

}  // namespace

BENCHMARK(BM_ClampRangesOneLongLine)->Arg(25'000)->Arg(200'000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineIndexLineFeeds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineIndexLoneCarriageReturns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyRangedChanges)->Arg(10)->Arg(100)->Arg(1000)->Complexity()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
