// Semantic tokens of the largest reference-game files with the game indexed
// by the full scan (kind table and known keys as the server builds them):
// script files from their parse (as cached for an open document), the
// largest localisation file and the map tables from their text. Prints the
// median and slowest time of a full request and the answer's size.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/reference_index.h"
#include "features/semantic_tokens/script_tokens.h"
#include "features/semantic_tokens/text_tokens.h"
#include "index/derived_tables.h"
#include "index/reverse_file_maps.h"
#include "index/scan_roots.h"
#include "parser/parser.h"
#include "protocol/json.h"
#include "scanner/full_scan.h"
#include "utils/file_text.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The answer as the server writes it.
std::size_t answer_bytes(const qmk::SemanticTokens& tokens) { return qmk::semantic_tokens_json(tokens).size(); }

// Times the tokens alone and the whole answer (tokens, JSON value, text).
template <class Run>
void report(const std::string& name, std::size_t bytes, Run&& run) {
  // The callable runs this many times, and each run gives one sample to both lists.
  constexpr int kRuns = 30;
  std::vector<double> tokens_ms;
  std::vector<double> answer_ms;
  qmk::SemanticTokens answer;
  std::size_t size = 0;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = Clock::now();
    // The previous answer is replaced inside the timed span, so that cost belongs to the token
    // time too.
    answer = run();
    const auto tokens_done = Clock::now();
    size = answer_bytes(answer);
    const auto written = Clock::now();
    tokens_ms.push_back(std::chrono::duration<double, std::milli>(tokens_done - start).count());
    // Measured from the same start as the token time, so it includes it: 4 ms for tokens and 3 ms
    // for writing are recorded as 4 and 7.
    answer_ms.push_back(std::chrono::duration<double, std::milli>(written - start).count());
  }
  // Sorting puts the median at index 15, the upper of the two middle samples out of 30, and the
  // slowest at the back. The lists are sorted apart, so the two medians may come from different
  // runs.
  std::sort(tokens_ms.begin(), tokens_ms.end());
  std::sort(answer_ms.begin(), answer_ms.end());
  // The protocol encodes a token as five integers, so 15 numbers in the data are 3 tokens.
  std::printf("%-52s %8zu B: tokens median %6.2f ms (max %6.2f), with JSON median %6.2f ms (max %6.2f), %6zu tokens, "
              "answer %7zu B\n",
              name.c_str(), bytes, tokens_ms[kRuns / 2], tokens_ms.back(), answer_ms[kRuns / 2], answer_ms.back(),
              answer.data.size() / 5, size);
}

// The extension includes its dot and is compared with case. The folder must exist, since the
// iterator is built without an error code and throws otherwise.
std::vector<fs::path> largest(const fs::path& folder, std::string_view extension, std::size_t count) {
  // Sizes are kept beside the paths, so the sort needs no further file system calls.
  std::vector<std::pair<std::uintmax_t, fs::path>> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == extension)
      files.emplace_back(entry.file_size(), entry.path());
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<fs::path> out;
  // A folder with fewer matches than asked for gives all it has.
  for (std::size_t i = 0; i < count && i < files.size(); ++i) out.push_back(files[i].second);
  return out;
}

}  // namespace

int main() {
  const fs::path game = fs::path(QMK_REFERENCE_DIR) / "game";
  qmk::SymbolIndex index;
  // A missing game counts as nothing to measure, not as a failure, so the exit code stays 0.
  if (!qmk::bench::index_reference_game(index)) {
    std::puts("no game files");
    return 0;
  }
  // Both tables are derived from the index, so they can only be built once it is filled. They are
  // built once, outside the timings, and every script request below shares them.
  const qmk::TokenTables tables{
      std::make_shared<const qmk::KnownKeys>(qmk::build_known_key_set(index, qmk::build_known_keys())),
      std::make_shared<const qmk::KindTable>(qmk::build_kind_table(index))};
  std::printf("indexed: %zu known keys, %zu names in the kind table\n", tables.known_keys->size(),
              tables.kind_table->size());

  // Two files from each of four folders, so at most eight scripts.
  std::vector<fs::path> scripts;
  for (const char* folder : {"common", "events", "history", "map"})
    for (const auto& path : largest(game / folder, ".txt", 2)) scripts.push_back(path);
  // Each folder's pair is already ordered; this orders the scripts across folders, so the report
  // runs from the largest to the smallest.
  std::sort(scripts.begin(), scripts.end(), [](const fs::path& a, const fs::path& b) {
    return fs::file_size(a) > fs::file_size(b);
  });
  for (const auto& path : scripts) {
    const auto text = qmk::read_utf8_file(path);
    if (!text) continue;
    // Parsed outside the callable, so the script figures leave parsing out. The parse gets its own
    // shared copy of the text.
    const qmk::ParsedFile parsed = qmk::parse_script(std::make_shared<const std::string>(*text));
    // The callable captures by reference, which holds because report finishes all its runs before
    // it returns.
    report("script " + fs::relative(path, game).string(), text->size(),
           [&] { return qmk::script_semantic_tokens(parsed, tables); });
    const std::uint32_t last = 60;
    // The size shown is still that of the whole file, so this line and the one before it compare a
    // partial request with a full one on the same input.
    report("  range of lines 0-60", text->size(),
           [&] { return qmk::script_semantic_tokens_in_range(parsed, tables, 0, last); });
  }
  for (const auto& path : largest(game / "localisation", ".yml", 1)) {
    const auto text = qmk::read_utf8_file(path);
    if (!text) continue;
    // Takes the raw text, so whatever reading of it the tokens need is part of the time, unlike
    // for the scripts.
    report("localisation " + fs::relative(path, game).string(), text->size(),
           [&] { return qmk::loc_semantic_tokens(*text); });
  }
  for (const char* name : {"map/definition.csv", "map/adjacencies.csv"}) {
    const auto text = qmk::read_utf8_file(game / name);
    if (!text) continue;
    // When the function gives no tokens for a table, an empty answer stands in and the line
    // reports 0 tokens.
    report(std::string("table ") + name, text->size(),
           [&] { return qmk::csv_semantic_tokens(*text).value_or(qmk::SemanticTokens{}); });
  }
  return 0;
}
