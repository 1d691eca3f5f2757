// workspace/symbol over the reference game indexed by the full scan: a few
// short queries, each run many times as the request handler runs them (index
// walk by tasks of a blocking pool, defining files taken from the kept line
// indexes, locations). Prints the p50 and p99 latency of the whole query and
// of the index walk alone, and the answer sizes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/reference_index.h"
#include "features/symbols/workspace_symbols.h"
#include "index/reverse_file_maps.h"
#include "lsp/run_time.h"
#include "lsp/symbols_handler.h"
#include "index/scan_roots.h"
#include "scanner/asset_tables.h"
#include "scanner/full_scan.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  return values[at];
}

}  // namespace

int main() {
  qmk::SymbolIndex index;
  if (!qmk::bench::index_reference_game(index)) {
    std::puts("no game files");
    return 0;
  }

  const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
  constexpr int kRounds = 40;
  qmk::BlockingPool pool;
  qmk::LineIndexStore store;
  for (const char* query : {"ger", "eco", "tec", "xqz", "GER_", ""}) {
    std::vector<double> whole, walk;
    std::size_t answers = 0, files = 0;
    for (int round = 0; round < kRounds; ++round) {
      const auto start = Clock::now();
      auto candidates = qmk::collect_workspace_symbols(
          index, query, {}, [&pool](std::span<const std::function<void()>> walks) { qmk::run_walks(pool, walks); });
      const auto collected = Clock::now();
      auto needed = qmk::files_to_index(candidates);
      files = needed.size();
      const auto lines = qmk::read_line_indexes(pool, store, std::move(needed));
      answers = qmk::locate_workspace_symbols(std::move(candidates), lines).size();
      whole.push_back(ms(Clock::now() - start));
      walk.push_back(ms(collected - start));
    }
    std::printf("query \"%s\": %zu symbols from %zu files; whole p50 %.2f ms p99 %.2f ms; walk p50 %.2f ms p99 %.2f ms\n",
                query, answers, files, percentile(whole, 0.5), percentile(whole, 0.99), percentile(walk, 0.5),
                percentile(walk, 0.99));
  }
  std::printf("line indexes kept: %zu files, %.1f MB\n", store.size(), static_cast<double>(store.bytes()) / (1 << 20));
  // Long queries: the cost grows with the query's length once, not once per
  // candidate.
  for (const std::size_t length : {std::size_t{1} << 10, std::size_t{1} << 14, std::size_t{1} << 17, std::size_t{1} << 20}) {
    const std::string query(length, 'e');
    const auto start = Clock::now();
    const std::size_t found = qmk::collect_workspace_symbols(index, query).size();
    std::printf("query of %zu bytes: %zu symbols, walk %.2f ms\n", length, found, ms(Clock::now() - start));
  }
  return 0;
}
