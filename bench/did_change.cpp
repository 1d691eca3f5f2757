// Time from a didChange to its publishDiagnostics, less the 80 ms edit pause,
// for the largest event file of the game, through the real executable with an
// empty index. Reports the median and the 99th percentile.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend.h"
#include "lsp/document_publication.h"
#include "lsp/transport.h"
#include "parser/parser.h"
#include "utils/file_text.h"
#include "utils/uri.h"
#include "validation/pipeline.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr auto kPause = std::chrono::milliseconds(80);

fs::path server_path() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "quillmark"; }

std::optional<fs::path> largest_event_file() {
  const fs::path dir = fs::path(QMK_REFERENCE_DIR) / "game" / "events";
  std::error_code ec;
  std::optional<fs::path> best;
  std::uintmax_t best_size = 0;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().extension() != ".txt") continue;
    const auto size = entry.file_size(ec);
    if (!ec && size > best_size) {
      best = entry.path();
      best_size = size;
    }
  }
  return best;
}

// The server on two pipes, spoken to as an editor would.
class Server {
 public:
  Server(const std::string& binary, const fs::path& cwd) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    char* argv[] = {const_cast<char*>(binary.c_str()), nullptr};
    if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  ~Server() {
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  bool ok() const { return pid_ > 0; }

  void send(const json& message) {
    const std::string body = message.dump();
    const std::string bytes = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(in_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  // The next message within the limit.
  std::optional<json> next(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
      if (auto m = take()) return m;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) return std::nullopt;
      char chunk[1 << 16];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  std::optional<json> wait_for(const std::string& method, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      auto m = next(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
      if (!m) return std::nullopt;
      if (m->value("method", "") == method || (method.empty() && m->contains("id"))) return m;
    }
    return std::nullopt;
  }

 private:
  std::optional<json> take() {
    const auto end = buffer_.find("\r\n\r\n");
    if (end == std::string::npos) return std::nullopt;
    const auto at = buffer_.find("Content-Length: ");
    if (at == std::string::npos || at > end) return std::nullopt;
    const std::size_t length = std::stoul(buffer_.substr(at + 16, end - at - 16));
    if (buffer_.size() < end + 4 + length) return std::nullopt;
    json m = json::parse(buffer_.substr(end + 4, length), nullptr, false);
    buffer_.erase(0, end + 4 + length);
    return m;
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
};

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

void BM_DidChangeToPublish(benchmark::State& state) {
  const auto file = largest_event_file();
  if (!file) {
    state.SkipWithError("no game event files");
    return;
  }
  const auto text = qmk::read_utf8_file(*file);
  if (!text) {
    state.SkipWithError("event file unreadable");
    return;
  }
  const fs::path work = fs::temp_directory_path() / ("qmk_bench_did_change_" + std::to_string(::getpid()));
  fs::create_directories(work / "events");
  const std::string uri = *qmk::path_to_uri((work / "events" / file->filename()).string());

  Server server(server_path().string(), work);
  if (!server.ok()) {
    state.SkipWithError("server did not start");
    return;
  }
  server.send({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", json::object()}});
  if (!server.wait_for("", std::chrono::seconds(30))) {
    state.SkipWithError("no initialize answer");
    return;
  }
  server.send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
  server.send({{"jsonrpc", "2.0"},
               {"method", "textDocument/didOpen"},
               {"params", {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", *text}}}}}});
  if (!server.wait_for("textDocument/publishDiagnostics", std::chrono::seconds(60))) {
    state.SkipWithError("no diagnostics after open");
    return;
  }

  // Two texts that differ, so every change is a real edit.
  const std::string texts[] = {*text + "\n# edit\n", *text};
  std::vector<double> samples;
  int version = 1;
  for (auto _ : state) {
    const std::string& next = texts[version % 2];
    ++version;
    const auto start = Clock::now();
    server.send({{"jsonrpc", "2.0"},
                 {"method", "textDocument/didChange"},
                 {"params",
                  {{"textDocument", {{"uri", uri}, {"version", version}}},
                   {"contentChanges", json::array({{{"text", next}}})}}}});
    if (!server.wait_for("textDocument/publishDiagnostics", std::chrono::seconds(60))) {
      state.SkipWithError("no diagnostics after a change");
      break;
    }
    const std::chrono::duration<double> took = Clock::now() - start - kPause;
    state.SetIterationTime(std::max(0.0, took.count()));
    samples.push_back(took.count() * 1000.0);
  }
  if (!samples.empty()) {
    state.counters["p50_ms"] = percentile(samples, 0.50);
    state.counters["p99_ms"] = percentile(samples, 0.99);
    state.counters["bytes"] = static_cast<double>(text->size());
  }
  std::error_code ec;
  fs::remove_all(work, ec);
}

// The parts of the same path inside one process, to see where the time goes.
class NullSink final : public qmk::ByteSink {
 public:
  bool write(std::string_view) override { return true; }
};

struct InProcess {
  InProcess() : writer(sink), channel(std::make_shared<qmk::ClientChannel>(writer)) {
    channel->mark_initialized();
    backend = std::make_unique<qmk::Backend>(qmk::Client(channel), std::make_shared<qmk::RunTime>(), 4);
  }
  NullSink sink;
  qmk::FrameWriter writer;
  std::shared_ptr<qmk::ClientChannel> channel;
  std::unique_ptr<qmk::Backend> backend;
};

std::optional<std::string> largest_text() {
  const auto file = largest_event_file();
  return file ? qmk::read_utf8_file(*file) : std::nullopt;
}

void BM_ParseLargestEvent(benchmark::State& state) {
  const auto text = largest_text();
  if (!text) return state.SkipWithError("no game event files");
  for (auto _ : state) benchmark::DoNotOptimize(qmk::parse_script(*text));
}

void BM_ValidateLargestEvent(benchmark::State& state) {
  const auto text = largest_text();
  if (!text) return state.SkipWithError("no game event files");
  InProcess p;
  const std::string uri = "file:///mod/events/largest.txt";
  p.backend->documents->insert(uri, *text);
  const auto context = qmk::snapshot_validation_context(*p.backend);
  std::size_t count = 0;
  for (auto _ : state) count = qmk::validate_content(context, uri, *text).size();
  state.counters["diagnostics"] = static_cast<double>(count);
}

void BM_PublishLargestEventDiagnostics(benchmark::State& state) {
  const auto text = largest_text();
  if (!text) return state.SkipWithError("no game event files");
  InProcess p;
  const std::string uri = "file:///mod/events/largest.txt";
  p.backend->documents->insert(uri, *text);
  auto diagnostics = qmk::validate_content(qmk::snapshot_validation_context(*p.backend), uri, *text);
  std::uint64_t sequence = 0;
  for (auto _ : state) {
    qmk::clamp_ranges_to_text(diagnostics, *text);
    p.backend->diagnostics_gate.publish(p.backend->client, uri, ++sequence, diagnostics);
  }
}

BENCHMARK(BM_ParseLargestEvent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateLargestEvent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PublishLargestEventDiagnostics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DidChangeToPublish)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
