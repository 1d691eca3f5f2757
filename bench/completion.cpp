// Completion over the reference game fully scanned: a request at every 211th
// byte of the largest national focus file and of the largest events file,
// each answered as the JSON text the client receives. Prints p50 / p99 / max
// latency and the answer sizes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "features/completion/completion_json.h"
#include "features/completion/completion_request.h"
#include "index/derived_tables.h"
#include "index/reverse_file_maps.h"
#include "index/scan_roots.h"
#include "parser/parser.h"
#include "scanner/asset_tables.h"
#include "scanner/full_scan.h"
#include "support/reference_index.h"
#include "utils/file_text.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())))];
}

void run_file(const fs::path& path, const SymbolIndex& index,
              const std::shared_ptr<const SymbolCompletionList>& symbols, SymbolItemsJsonCache& names,
              const char* pass) {
  auto read = read_utf8_file(path);
  if (!read) return;
  const auto text = std::make_shared<const std::string>(std::move(*read));
  const auto parse = std::make_shared<const ParsedFile>(parse_script(text));
  const std::string uri = "file://" + path.generic_string();
  std::vector<double> millis;
  std::vector<double> sizes;
  for (const Position& position : bench::sample_positions(*text, 211)) {
    const auto start = std::chrono::steady_clock::now();
    const CompletionRequest request{uri, position, text, [&] { return parse; }, "adjacencies.csv", index, symbols};
    const auto answer = compute_completions(request);
    std::string json = "null";
    if (answer) {
      const auto names_json = answer->symbols ? names.get(answer->symbols) : nullptr;
      json = completion_answer_json(*answer, names_json ? std::string_view(*names_json) : std::string_view());
    }
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    sizes.push_back(static_cast<double>(json.size()));
  }
  std::sort(millis.begin(), millis.end());
  std::sort(sizes.begin(), sizes.end());
  std::printf("%s pass, %s (%zu bytes): %zu requests, p50 %.2f ms, p99 %.2f ms, max %.2f ms; answer p50 %.0f KiB, max %.0f KiB\n",
              pass, path.filename().string().c_str(), text->size(), millis.size(), percentile(millis, 0.5),
              percentile(millis, 0.99), millis.empty() ? 0.0 : millis.back(), percentile(sizes, 0.5) / 1024,
              sizes.empty() ? 0.0 : sizes.back() / 1024);
}

int run() {
  const fs::path game = fs::path(QMK_REFERENCE_DIR) / "game";
  SymbolIndex index;
  if (!bench::index_reference_game(index)) {
    std::puts("no game files");
    return 0;
  }
  const auto symbols = std::make_shared<const SymbolCompletionList>(build_symbol_completions(index));
  std::printf("indexed names: %zu\n", symbols->size());
  SymbolItemsJsonCache names;
  // The first pass pays for the first request in each scope and for writing
  // the names once; the second shows the steady state.
  for (const char* pass : {"first", "second"})
    for (const auto& folder : {game / "common/national_focus", game / "events"})
      if (const fs::path file = bench::largest_txt_below(folder); !file.empty()) run_file(file, index, symbols, names, pass);
  return 0;
}

}  // namespace
}  // namespace qmk

int main() { return qmk::run(); }
