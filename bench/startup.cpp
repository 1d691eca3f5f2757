// Time from starting the server to the answer of `initialize` (the embedded
// game database and the known-key set are built before serving starts), and
// over the reference game as game and workspace: from the start to the end of
// the full scan and to the end of the workspace diagnostic scan, with the
// server's peak resident memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <filesystem>
#include <string>
#include <string_view>

extern char** environ;

namespace {

std::filesystem::path server_path() {
  // The bench program lives in <build>/bench/, the server in <build>/.
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "quillmark";
}

// Seconds from the spawn to the answer; negative on failure.
double start_and_initialize(const std::string& binary) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return -1;
  const auto start = std::chrono::steady_clock::now();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  char* argv[] = {const_cast<char*>(binary.c_str()), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return -1;
  }
  const std::string body = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})";
  const std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  bool ok = ::write(in[1], frame.data(), frame.size()) == static_cast<ssize_t>(frame.size());
  std::string got;
  while (ok && got.find("serverInfo") == std::string::npos) {
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) {
      ok = false;
      break;
    }
    char chunk[4096];
    const ssize_t n = ::read(out[0], chunk, sizeof chunk);
    if (n <= 0) ok = false;
    else got.append(chunk, static_cast<std::size_t>(n));
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  ::close(in[1]);  // end of input ends the server
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return ok ? elapsed.count() : -1;
}

void BM_StartupToInitializeAnswer(benchmark::State& state) {
  ::signal(SIGPIPE, SIG_IGN);
  const std::string binary = server_path().string();
  for (auto _ : state) {
    const double seconds = start_and_initialize(binary);
    if (seconds < 0) {
      state.SkipWithError(("cannot run " + binary).c_str());
      return;
    }
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_StartupToInitializeAnswer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

std::string frame(const std::string& body) { return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body; }

struct ScanRun {
  double scan_seconds = -1;
  double workspace_scan_seconds = -1;
  double peak_rss_mib = 0;
};

// Starts the server in `workspace` with the reference game as game path and
// the workspace scan on, and times the two completion lines.
ScanRun start_and_scan(const std::string& binary, const std::filesystem::path& game,
                       const std::filesystem::path& workspace) {
  ScanRun run;
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return run;
  const auto start = std::chrono::steady_clock::now();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addchdir_np(&actions, workspace.c_str());
  char* argv[] = {const_cast<char*>(binary.c_str()), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return run;
  }
  const std::string root = "file://" + workspace.string();
  const std::string init = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{},"rootUri":")" +
                           root + R"(","initializationOptions":{"gamePath":")" + game.string() +
                           R"(","workspaceScanEnabled":true}}})";
  const std::string initialized = R"({"jsonrpc":"2.0","method":"initialized","params":{}})";
  const std::string sent = frame(init) + frame(initialized);
  bool ok = ::write(in[1], sent.data(), sent.size()) == static_cast<ssize_t>(sent.size());
  constexpr std::string_view kScanned = "All scanners completed in ";
  constexpr std::string_view kWorkspaceDone = "Workspace scan complete.";
  std::string window;  // the tail of the output still searched
  while (ok && run.workspace_scan_seconds < 0) {
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, 600000) <= 0) break;
    char chunk[65536];
    const ssize_t n = ::read(out[0], chunk, sizeof chunk);
    if (n <= 0) break;
    window.append(chunk, static_cast<std::size_t>(n));
    const std::chrono::duration<double> now = std::chrono::steady_clock::now() - start;
    if (run.scan_seconds < 0 && window.find(kScanned) != std::string::npos) run.scan_seconds = now.count();
    if (run.scan_seconds >= 0 && window.find(kWorkspaceDone) != std::string::npos) run.workspace_scan_seconds = now.count();
    if (window.size() > 64) window.erase(0, window.size() - 64);
  }
  ::close(in[1]);
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.peak_rss_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return run;
}

// The reference game's folder; none when it is not there.
std::optional<std::filesystem::path> reference_game() {
  std::error_code ec;
  auto game = std::filesystem::canonical(std::filesystem::path(QMK_REFERENCE_DIR) / "game", ec);
  if (ec) return std::nullopt;
  return game;
}

// Runs the start-up in `workspace` once per iteration, timed to the end of
// the workspace scan; the last run's figures become counters.
void time_scans(benchmark::State& state, const std::filesystem::path& game, const std::filesystem::path& workspace) {
  ::signal(SIGPIPE, SIG_IGN);
  const std::string binary = server_path().string();
  ScanRun last;
  for (auto _ : state) {
    last = start_and_scan(binary, game, workspace);
    if (last.workspace_scan_seconds < 0) {
      state.SkipWithError("the scans did not complete");
      return;
    }
    state.SetIterationTime(last.workspace_scan_seconds);
  }
  state.counters["full_scan_s"] = last.scan_seconds;
  state.counters["workspace_scan_s"] = last.workspace_scan_seconds;
  state.counters["peak_rss_MiB"] = last.peak_rss_mib;
}

void BM_StartupScanOfTheReferenceGame(benchmark::State& state) {
  const auto game = reference_game();
  if (!game) {
    state.SkipWithError("the reference game is not there");
    return;
  }
  time_scans(state, *game, *game);
}
BENCHMARK(BM_StartupScanOfTheReferenceGame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// A small mod over the reference game; with the argument 1 its folder holds a
// link to "/", which the walks must not follow: the start-up takes as long
// as without it.
void BM_StartupScanOfAModLinkingTheDiskRoot(benchmark::State& state) {
  const auto game = reference_game();
  if (!game) {
    state.SkipWithError("the reference game is not there");
    return;
  }
  const auto mod = std::filesystem::temp_directory_path() / ("qmk_bench_link_" + std::to_string(::getpid()));
  std::filesystem::remove_all(mod);
  std::filesystem::create_directories(mod / "common/scripted_effects");
  std::ofstream(mod / "common/scripted_effects/a.txt") << "bench_effect = { add_political_power = 1 }\n";
  if (state.range(0) != 0) std::filesystem::create_directory_symlink("/", mod / "root");
  time_scans(state, *game, mod);
  std::filesystem::remove_all(mod);
}
BENCHMARK(BM_StartupScanOfAModLinkingTheDiskRoot)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
