// Time from a didOpen to the document's publishDiagnostics through the real
// executable (empty index), for 100,000 variable operations on one line and
// the same operations on lines of their own: the two should cost about the same.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/lsp_pipe.h"
#include "utils/uri.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
using qmk::bench::LspPipe;

// Sets the document size: a statement is 24 characters. On one line each adds a space, giving 25 *
// 100,000 + 13 = 2,500,013 bytes; on lines of their own each adds a tab and a newline, giving
// 2,600,013.
constexpr std::size_t kStatements = 100'000;
constexpr auto kLimit = std::chrono::seconds(600);

// Resolves this program's own path through Linux's /proc, then goes up from the program's folder
// to its parent, where the server must lie. Moving either binary breaks this.
fs::path server_path() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "quillmark"; }

// The operations inside one block: all on its line, or one per line.
std::string operations(bool one_line) {
  constexpr std::string_view kStatement = "set_variable = { a = 1 }";
  std::string text = one_line ? "lg_eff = { " : "lg_eff = {\n";
  for (std::size_t k = 0; k < kStatements; ++k) {
    if (!one_line) text += '\t';
    text += kStatement;
    text += one_line ? " " : "\n";
  }
  text += "}\n";
  return text;
}

void open_to_publish(benchmark::State& state, bool one_line) {
  ::signal(SIGPIPE, SIG_IGN);
  const std::string text = operations(one_line);
  // The process id keeps two runs at the same time from sharing, and removing, one folder.
  const fs::path work = fs::temp_directory_path() / ("qmk_bench_long_line_" + std::to_string(::getpid()));
  fs::create_directories(work / "common");
  LspPipe server(server_path().string(), work);
  if (!server.ok()) return state.SkipWithError("server did not start");
  server.send({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", json::object()}});
  if (!server.wait_for("", std::chrono::seconds(60))) return state.SkipWithError("no initialize answer");
  server.send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
  // Waited for before the first open, so that start-up work does not count towards the first
  // iteration's time.
  if (!server.wait_for("hoi4/colorCodes", std::chrono::seconds(60))) return state.SkipWithError("no start-up scan");

  int opened = 0;
  for (auto _ : state) {
    // A new document each time, closed after its list.
    const std::string uri = *qmk::path_to_uri((work / "common" / ("doc_" + std::to_string(++opened) + ".txt")).string());
    // Framed before the clock starts, so building and escaping some 2.5 MB of JSON is not timed.
    const std::string frame = LspPipe::frame(
        {{"jsonrpc", "2.0"},
         {"method", "textDocument/didOpen"},
         {"params", {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}}}});
    // Matched against the raw message body, so no list has to be parsed as JSON. dump() adds the
    // quotes and escapes; the match relies on the server writing no space after the colon.
    const std::string mark = "\"uri\":" + json(uri).dump();
    const auto start = Clock::now();
    server.send_frame(frame);
    std::optional<Clock::time_point> published;
    while (!published) {
      // Each message read gets the full limit anew, so unrelated messages do not use up the wait
      // for the list.
      auto body = server.next_body(std::chrono::duration_cast<std::chrono::milliseconds>(kLimit));
      if (!body) break;
      if (body->first.find("\"textDocument/publishDiagnostics\"") != std::string::npos &&
          body->first.find(mark) != std::string::npos)
        published = body->second;
    }
    if (!published) return state.SkipWithError("no diagnostics after the open");
    // The end is the time stored with the message by the pipe, not the time at which the search
    // above finished.
    state.SetIterationTime(std::chrono::duration<double>(*published - start).count());
    server.send({{"jsonrpc", "2.0"}, {"method", "textDocument/didClose"}, {"params", {{"textDocument", {{"uri", uri}}}}}});
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  std::error_code ec;
  fs::remove_all(work, ec);
}

void BM_OpenOneLine(benchmark::State& state) { open_to_publish(state, true); }
void BM_OpenManyLines(benchmark::State& state) { open_to_publish(state, false); }

// Manual time makes the benchmark report the value given to SetIterationTime, which leaves out
// building the frame and sending the close.
BENCHMARK(BM_OpenOneLine)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenManyLines)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
