// Opens every text file of the reference game, one at a time, in a server that
// has indexed the game, and times each didOpen to its publishDiagnostics (the
// last byte read). Prints p50, p99 and max, and the five slowest files.
//
//   open_all [--under DIR]   only the files below DIR (relative to the game)
//   open_all --mod DIR       DIR as the workspace over the game, and its files opened
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/lsp_pipe.h"
#include "utils/file_text.h"
#include "utils/uri.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

fs::path server_path() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "quillmark"; }

json notification(const char* method, json params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

// Collects regular files by exact, case-sensitive extension, so ".TXT" is left out. A folder that
// can't be opened gives an empty list, and an error during the walk ends it with the files found
// so far. Sorting gives every run the same order, as directory order is unspecified.
std::vector<fs::path> game_files(const fs::path& under) {
  const std::set<std::string> kinds = {".txt", ".yml", ".gui", ".gfx", ".asset", ".csv", ".lua", ".mod"};
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(under, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file() && kinds.contains(it->path().extension().string())) files.push_back(it->path());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  std::error_code ec;
  const fs::path game = fs::canonical(fs::path(QMK_REFERENCE_DIR) / "game", ec);
  // Without the game there is nothing to measure, so this counts as a skip with exit code 0, not
  // as a failure.
  if (ec) {
    std::printf("skipped: the reference game is not there\n");
    return 0;
  }
  fs::path under = game;
  fs::path workspace = game;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // DIR is joined to the game path; an absolute DIR replaces it, as the path operator does. A
    // flag that comes last without its value falls through to the usage message and exit code 2.
    if (arg == "--under" && i + 1 < argc) under = game / argv[++i];
    else if (arg == "--mod" && i + 1 < argc) under = workspace = fs::canonical(argv[++i], ec);
    else {
      std::fprintf(stderr, "usage: %s [--under DIR | --mod DIR]\n", argv[0]);
      return 2;
    }
  }
  // Covers the folder given to --mod. A wrong --under folder is not caught here: it yields no
  // files and ends at "no file was published".
  if (ec) {
    std::fprintf(stderr, "no such folder\n");
    return 2;
  }
  const auto files = game_files(under);

  qmk::bench::LspPipe server(server_path().string(), workspace);
  if (!server.ok()) {
    std::fprintf(stderr, "server did not start\n");
    return 1;
  }
  const std::string root = *qmk::path_to_uri(workspace.string());
  if (!qmk::bench::start_over_game(server, root, game)) return 1;

  std::vector<std::pair<double, fs::path>> took;  // milliseconds, file
  std::size_t silent = 0;
  const auto all_start = Clock::now();
  for (const auto& file : files) {
    auto text = qmk::read_utf8_file(file);
    // An unreadable file counts neither as opened nor as silent.
    if (!text) continue;
    const std::string uri = *qmk::path_to_uri(file.string());
    const std::string frame = qmk::bench::LspPipe::frame(notification(
        "textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", *text}}}}));
    // Started after the file is read and the frame is built, so only the server's work and the
    // pipe are timed.
    const auto start = Clock::now();
    server.send_frame(frame);
    bool published = false;
    while (!published) {
      const auto m = server.wait_for("textDocument/publishDiagnostics", std::chrono::seconds(30));
      if (!m) break;
      // Lists for other documents are passed over. Each of them starts a new wait of 30 seconds,
      // so the limit applies to one message and not to the whole file.
      if (m->message["params"].value("uri", "") != uri) continue;
      published = true;
      took.emplace_back(std::chrono::duration<double, std::milli>(m->at - start).count(), file);
    }
    // The file is left out of the percentiles, and the run goes on with the next one.
    if (!published) ++silent;
    // Closed before the next open, so the server holds one of these documents at a time.
    server.send(notification("textDocument/didClose", {{"textDocument", {{"uri", uri}}}}));
  }
  const std::chrono::duration<double> all = Clock::now() - all_start;
  if (took.empty()) {
    std::fprintf(stderr, "no file was published\n");
    return 1;
  }
  std::vector<double> ms;
  for (const auto& [t, f] : took) ms.push_back(t);
  std::printf("%zu files opened in %.1f s (%zu without diagnostics)\n", took.size(), all.count(), silent);
  std::printf("open -> diagnostics: p50 %.2f ms  p99 %.2f ms  max %.2f ms\n", qmk::bench::percentile(ms, 0.50),
              qmk::bench::percentile(ms, 0.99), *std::max_element(ms.begin(), ms.end()));
  // Slowest first, so the loop below can take the leading entries; with fewer than five files it
  // prints them all.
  std::sort(took.begin(), took.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::printf("slowest:\n");
  for (std::size_t i = 0; i < std::min<std::size_t>(5, took.size()); ++i)
    std::printf("  %8.2f ms  %8zu B  %s\n", took[i].first, static_cast<std::size_t>(fs::file_size(took[i].second, ec)),
                fs::relative(took[i].second, workspace).c_str());
  return 0;
}
