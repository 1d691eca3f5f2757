// event_references [--server]: an event file whose one option calls 3,000
// events that no file defines, checked against the reference game's events.
//   default:  validate_content in process over the game indexed by the full
//             scan; prints the first check and the best of the next three;
//   --server: the real server with the game as workspace and game path;
//             prints the time from each of two didOpen to its
//             publishDiagnostics (the file closed in between).
// Each run prints how many calls were reported.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/lsp_pipe.h"
#include "support/reference_index.h"
#include "index/document_maps.h"
#include "utils/uri.h"
#include "validation/pipeline.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kCalls = 3000;
// Nothing is written to this place; the path only makes the document count as an event file of the
// game.
constexpr std::string_view kFileBelowGame = "events/qmk_bench_missing_events.txt";

// One event whose single option holds all the calls. Their ids run from qmk_bench_missing.1 to
// qmk_bench_missing.3000, in a namespace other than the qmk_bench the document declares, so none
// of them meets the event defined here.
std::string document_text() {
  std::string text =
      "add_namespace = qmk_bench\n"
      "country_event = {\n"
      "\tid = qmk_bench.1\n"
      "\ttitle = qmk_bench.1.t\n"
      "\tdesc = qmk_bench.1.d\n"
      "\toption = {\n"
      "\t\tname = qmk_bench.1.a\n";
  for (int i = 1; i <= kCalls; ++i)
    text += "\t\tcountry_event = { id = qmk_bench_missing." + std::to_string(i) + " days = 1 }\n";
  text += "\t}\n}\n";
  return text;
}

// The code of a diagnostic is optional, so it is compared with an optional; one without a code
// does not match.
std::size_t missing_calls(const std::vector<qmk::Diagnostic>& diagnostics) {
  return static_cast<std::size_t>(std::count_if(diagnostics.begin(), diagnostics.end(), [](const qmk::Diagnostic& d) {
    return d.code == std::optional<std::string>("QMK3022");
  }));
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

int in_process(const fs::path& game) {
  auto index = std::make_shared<qmk::SymbolIndex>();
  if (!qmk::bench::index_reference_game(*index)) {
    std::puts("skipped: the reference game is not there");
    return 0;
  }
  // The settings, the list of roots and the URI are all derived from this one canonical path, so
  // they share the same prefix.
  const std::string root = qmk::canonical_root(game.string());
  qmk::ValidationSettings settings;
  settings.game_path = root;
  // The document and parse maps start empty and nothing is inserted here; the text is passed to
  // validate_content directly.
  const qmk::ValidationContext context{index,
                                       std::make_shared<qmk::DocumentMap>(),
                                       std::make_shared<qmk::ParsedScriptMap>(),
                                       std::make_shared<qmk::ParsedLocMap>(),
                                       settings,
                                       std::make_shared<const std::vector<std::string>>(std::vector{root})};
  const std::string uri = *qmk::path_to_uri((fs::path(root) / kFileBelowGame).string());
  const std::string text = document_text();
  std::printf("%zu events indexed, %d undefined calls\n", index->events.size(), kCalls);

  // Timed apart from the later checks, so work done only once shows here and does not blur the
  // steady figure.
  Clock::time_point start = Clock::now();
  std::size_t reported = missing_calls(qmk::validate_content(context, uri, text));
  std::printf("first check: %.3f s, %zu reported\n", seconds_since(start), reported);
  // Larger than any real duration, so the first of the three checks always replaces it.
  double best = 1e300;
  for (int r = 0; r < 3; ++r) {
    start = Clock::now();
    reported = missing_calls(qmk::validate_content(context, uri, text));
    best = std::min(best, seconds_since(start));
  }
  std::printf("next checks, best of 3: %.3f s, %zu reported\n", best, reported);
  return 0;
}

json notification(const char* method, json params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

// Returns 1 when the server does not start, does not get ready over the game or sends no
// diagnostics in time, and 0 after both rounds.
int through_server(const fs::path& game) {
  ::signal(SIGPIPE, SIG_IGN);
  const fs::path binary = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "quillmark";
  qmk::bench::LspPipe server(binary.string(), game);
  if (!server.ok()) {
    std::fprintf(stderr, "server did not start\n");
    return 1;
  }
  if (!qmk::bench::start_over_game(server, *qmk::path_to_uri(game.string()), game)) return 1;
  const std::string uri = *qmk::path_to_uri((game / kFileBelowGame).string());
  const std::string text = document_text();
  for (int round = 1; round <= 2; ++round) {
    // The frame is complete before the clock starts, so encoding the 3,000 calls is not timed. The
    // round also serves as the document version.
    const std::string frame = qmk::bench::LspPipe::frame(notification(
        "textDocument/didOpen",
        {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", round}, {"text", text}}}}));
    const auto start = Clock::now();
    server.send_frame(frame);
    for (;;) {
      const auto m = server.wait_for("textDocument/publishDiagnostics", std::chrono::seconds(120));
      if (!m) {
        std::fprintf(stderr, "no diagnostics\n");
        return 1;
      }
      // Diagnostics for other files may come in between; they are skipped, and the clock keeps
      // running from the same start.
      if (m->message["params"].value("uri", "") != uri) continue;
      std::size_t reported = 0;
      // Adds 1 for a match and 0 otherwise; a diagnostic without a code reads as an empty string
      // and adds nothing.
      for (const json& d : m->message["params"]["diagnostics"]) reported += d.value("code", "") == "QMK3022";
      // Measured to the arrival of the message, so the counting above is left out.
      std::printf("open %d -> diagnostics: %.3f s, %zu reported\n", round,
                  std::chrono::duration<double>(m->at - start).count(), reported);
      break;
    }
    // Closes the document so that the next round is a proper open again and not a second open of
    // the same file.
    server.send(notification("textDocument/didClose", {{"textDocument", {{"uri", uri}}}}));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::error_code ec;
  // With the error code a missing game folder is reported as a skip with exit code 0, where the
  // throwing form would end the program.
  const fs::path game = fs::canonical(fs::path(QMK_REFERENCE_DIR) / "game", ec);
  if (ec) {
    std::puts("skipped: the reference game is not there");
    return 0;
  }
  // Only the first argument is looked at; anything other than --server runs the check in process.
  if (argc > 1 && std::string_view(argv[1]) == "--server") return through_server(game);
  return in_process(game);
}
