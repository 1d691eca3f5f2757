// Time from starting the server to the answer of `initialize` (the embedded
// game database and the known-key set are built before serving starts).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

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

}  // namespace

BENCHMARK_MAIN();
