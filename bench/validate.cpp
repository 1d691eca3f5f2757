// validate [folder]...: single-thread throughput of validate_content over every .txt of each folder
// (the reference game by default), with an empty index, and of the rule run alone on parsed files.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "index/symbol_index.h"
#include "lsp/config.h"
#include "parser/parser.h"
#include "index/scope_resolution.h"
#include "rules/rule_engine.h"
#include "utils/line_index.h"
#include "utils/file_text.h"
#include "utils/uri.h"
#include "utils/utf8.h"
#include "validation/pipeline.h"

namespace {

// Measures how fast script files pass through validation and prints findings and throughput for
// each folder. All documents are loaded into memory first, so disk reads stay out of the timings.
// Three passes follow: full validation from the text, the rules on files parsed beforehand, and
// the bare walk with empty rule lists, which shows how much of the rule time is traversal. Each
// pass goes through the same best-of timer, and all share one context whose index and maps stay
// empty.
struct Document {
  std::string uri;
  std::string text;
};

std::vector<Document> read_documents(const std::filesystem::path& root) {
  std::vector<Document> docs;
  std::error_code ec;
  // The error_code forms end the loop instead of throwing: a missing folder gives an empty list,
  // and an error midway keeps the documents read so far.
  for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file() || it->path().extension() != ".txt") continue;
    auto bytes = qmk::read_file_bytes(it->path());
    auto uri = qmk::path_to_uri(it->path().string());
    // A file that cannot be read or has no URI is left out, so it counts in neither the files nor
    // the bytes.
    if (!bytes || !uri) continue;
    // Repaired before it is stored, so every pass sees the same valid text and the byte total is
    // that of the repaired text.
    qmk::make_valid_utf8(*bytes);
    docs.push_back({std::move(*uri), std::move(*bytes)});
  }
  return docs;
}

template <class Body>
double best_seconds(int repetitions, Body&& body) {
  // Larger than any real run, so the first repetition always replaces it.
  double best = 1e300;
  for (int r = 0; r < repetitions; ++r) {
    const auto start = std::chrono::steady_clock::now();
    body();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // Other load on the machine can only slow a run down, so the fastest is closest to the code's
    // own cost: 1.30, 1.21 and 1.25 s give 1.21.
    best = std::min(best, took.count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> roots;
  for (int a = 1; a < argc; ++a) roots.emplace_back(argv[a]);
  if (roots.empty()) roots.emplace_back(std::filesystem::path(QMK_REFERENCE_DIR) / "game");
  constexpr int kRepetitions = 3;

  // The pointers refer to real but empty objects, so the passes can share the context without any
  // scan having run.
  const qmk::ValidationContext context{std::make_shared<qmk::SymbolIndex>(),
                                       std::make_shared<qmk::DocumentMap>(),
                                       std::make_shared<qmk::ParsedScriptMap>(),
                                       std::make_shared<qmk::ParsedLocMap>(),
                                       qmk::ValidationSettings{},
                                       std::make_shared<const std::vector<std::string>>()};
  for (const auto& root : roots) {
    const std::vector<Document> docs = read_documents(root);
    std::size_t bytes = 0;
    for (const auto& d : docs) bytes += d.text.size();
    std::size_t findings = 0;
    const double full = best_seconds(kRepetitions, [&] {
      // The body runs once per repetition, so the count starts over each time; otherwise 40
      // findings would be printed as 120.
      findings = 0;
      for (const auto& d : docs) findings += qmk::validate_content(context, d.uri, d.text).size();
    });

    std::vector<qmk::ParsedFile> parsed;
    parsed.reserve(docs.size());
    // Parsed once, outside the timings. parsed[i] belongs to docs[i], and the loops below rely on
    // that, so neither list may be reordered or filtered alone.
    for (const auto& d : docs) parsed.push_back(qmk::parse_script(d.text));
    std::size_t rule_findings = 0;
    const double rules = best_seconds(kRepetitions, [&] {
      rule_findings = 0;
      for (std::size_t i = 0; i < docs.size(); ++i) {
        std::vector<qmk::Diagnostic> out;
        // Identifying the document happens inside the timed body, here as in the walk below, so
        // both figures carry it.
        qmk::run_rules(context, parsed[i], out, true, qmk::identify_document(docs[i].uri, {}));
        rule_findings += out.size();
      }
    });
    std::size_t walk_findings = 0;
    const double walk = best_seconds(kRepetitions, [&] {
      walk_findings = 0;
      static const qmk::IgnorePatternList kNoPatterns;
      for (std::size_t i = 0; i < docs.size(); ++i) {
        // The line index and the identity are named locals declared before the rule context that
        // receives them, so they outlive it. Building all three counts towards the walk time.
        const qmk::LineIndex line_index(parsed[i].text_view());
        const qmk::DocumentIdentity document = qmk::identify_document(docs[i].uri, {});
        const qmk::RuleContext rule_context = qmk::make_rule_context(
            *context.symbol_index, {.game_path = std::nullopt, .document = document, .text = parsed[i].text_view(),
                                    .ignore_localization = kNoPatterns, .comments = {}, .roots = {},
                                    .line_index = line_index});
        std::vector<qmk::Diagnostic> out;
        // The two empty lists stand where the rules would go, leaving only the traversal and its
        // scope tracking from the root scope of the path.
        qmk::walk_rules(parsed[i].items, {}, {}, rule_context, out, qmk::root_scope_for_path(docs[i].uri));
        walk_findings += out.size();
      }
    });
    // A megabyte is a million bytes here: 50,000,000 bytes in 0.4 s give 125 MB/s. A time of zero
    // gives 0 instead of a division by zero.
    const auto mbps = [&](double s) { return s > 0 ? static_cast<double>(bytes) / 1e6 / s : 0.0; };
    std::printf("%s: %zu files, %zu bytes\n", root.string().c_str(), docs.size(), bytes);
    std::printf("  validate_content: %zu findings, best of %d: %.3f s, %.1f MB/s\n", findings, kRepetitions, full,
                mbps(full));
    std::printf("  run_rules only:   %zu findings, best of %d: %.3f s, %.1f MB/s\n", rule_findings, kRepetitions, rules,
                mbps(rules));
    std::printf("  walk, no rules:   %zu findings, best of %d: %.3f s, %.1f MB/s\n", walk_findings, kRepetitions, walk,
                mbps(walk));
  }
  return 0;
}
