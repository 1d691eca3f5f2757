// The full scan with the reference game as the game root and the example mod
// as the workspace: wall time, peak resident size, the five slowest tasks and
// the index's counts. Without arguments it runs itself once on every core and
// once on two threads, each in a fresh process so each peak is its own.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "index/reverse_file_maps.h"
#include "index/scan_roots.h"
#include "index/script_words.h"
#include "scanner/asset_tables.h"
#include "scanner/full_scan.h"

namespace {

namespace fs = std::filesystem;

// Times one full index build stage by stage and reports where the time and memory went. Given a
// thread count, main measures in its own process; otherwise it starts itself again for each count
// and waits for that child before starting the next, so the runs do not compete. A run collects
// the files, scans them on an executor and builds the reverse maps, with a clock reading between
// stages; the task timings are then merged by name and sorted anew for each ranking. This sink
// lets only errors through, to standard error, which keeps the report on standard output clear of
// scan messages.
class QuietSink final : public qmk::ScanMessageSink {
 public:
  void log(qmk::MessageType type, std::string_view text) override {
    // A string_view need not end in a null byte, so the length goes along as the precision, which
    // printf expects as an int.
    if (type == qmk::MessageType::Error) std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  }
  void show(qmk::MessageType, std::string_view) override {}
};

// Pass the field with its colon. From "VmHWM:   2048 kB" strtol skips the blanks, stops at the
// unit and gives 2048; -1 means that no line starts with the field.
long status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(field)) return std::strtol(line.c_str() + std::string_view(field).size(), nullptr, 10);
  }
  return -1;
}

int run(unsigned threads) {
  const fs::path game = fs::path(QMK_REFERENCE_DIR) / "game";
  if (!fs::is_directory(game)) {
    std::puts("no game files");
    return 0;
  }
  const std::vector<std::string> roots{qmk::canonical_root(game.string()),
                                       qmk::canonical_root(QMK_SOURCE_DIR "/examples/mod")};
  qmk::set_scan_roots(roots);
  qmk::SymbolIndex index;
  QuietSink sink;
  const auto start = std::chrono::steady_clock::now();
  const qmk::ScanFileMap files = qmk::collect_scan_files(roots, qmk::SCAN_EXTENSIONS, nullptr, {});
  const auto walked = std::chrono::steady_clock::now();
  std::vector<qmk::ScanTaskTiming> timings;
  {
    // The executor lives in its own block, so its destruction still counts towards the scan time
    // read right after.
    qmk::ThreadScanExecutor executor(threads);
    const std::vector<fs::path> assets{fs::path(QMK_SOURCE_DIR)};
    timings = qmk::run_full_scan(index, qmk::FullScanInput{roots, true, &files, {}, assets}, executor, sink);
  }
  const auto scanned = std::chrono::steady_clock::now();
  qmk::rebuild_file_index(index);
  const auto done = std::chrono::steady_clock::now();
  const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
  // Both memory figures are read here, after the reverse maps are built and while the index and
  // the file map are still alive.
  std::printf("threads %u: files %zu, walk %.1f ms, scan %.1f ms, reverse maps %.1f ms, total %.1f ms, peak RSS %.1f MiB"
              " (%.1f MiB after the scan)\n",
              threads, files.size(), ms(walked - start), ms(scanned - walked), ms(done - scanned), ms(done - start),
              static_cast<double>(status_kib("VmHWM:")) / 1024.0, static_cast<double>(status_kib("VmRSS:")) / 1024.0);
  // A task run in slices counts once: the time of all its bodies, its
  // longest body, its stores, and when its last store ended.
  struct TaskTime {
    std::string task;
    std::chrono::nanoseconds body{0}, longest{0}, store{0}, done{0};
    std::size_t bodies = 0;
  };
  std::vector<TaskTime> by_task;
  for (const auto& t : timings) {
    // Entries of one task add up in a single row. Bodies of 30 and 50 ms, with longest 20 and 45
    // ms and ends at 100 and 90 ms, become body 80, longest 45, done 100.
    auto same = std::find_if(by_task.begin(), by_task.end(), [&](const auto& b) { return b.task == t.task; });
    if (same == by_task.end()) same = by_task.insert(by_task.end(), TaskTime{t.task});
    same->body += t.body;
    same->longest = std::max(same->longest, t.longest);
    same->store += t.store;
    same->done = std::max(same->done, t.done);
    same->bodies += t.bodies;
  }
  // Sorts the shared rows in place, largest key first, so each ranking starts from whatever order
  // the last one left and must sort again.
  const auto print = [&](const char* label, auto&& key) {
    std::sort(by_task.begin(), by_task.end(), [&](const auto& a, const auto& b) { return key(a) > key(b); });
    for (std::size_t i = 0; i < 5 && i < by_task.size(); ++i) {
      const TaskTime& t = by_task[i];
      std::printf("  %s %zu: %-28s bodies %.1f ms (%zu, longest %.1f), stores %.1f ms, done at %.1f ms\n", label,
                  i + 1, t.task.c_str(), ms(t.body), t.bodies, ms(t.longest), ms(t.store), ms(t.done));
    }
  };
  std::chrono::nanoseconds stores{0};
  for (const TaskTime& t : by_task) stores += t.store;
  std::printf("  stores of every task %.1f ms\n", ms(stores));
  print("slow task", [](const TaskTime& t) { return t.body; });
  print("slow store", [](const TaskTime& t) { return t.store; });
  print("last done", [](const TaskTime& t) { return t.done; });
  std::printf("  counts: ideas %zu, events %zu, technologies %zu, characters %zu, localisation keys %zu, sprites %zu, "
              "provinces %zu, states %zu\n",
              index.ideas.size(), index.events.size(), index.technologies.size(), index.characters.size(),
              index.localisation_keys.size(), index.sprites.size(), index.provinces.size(), index.states.size());
  std::printf("  script words: %zu files, %.1f KiB of word hashes\n", index.script_words.size(),
              static_cast<double>(qmk::script_word_bytes(index.script_words)) / 1024.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return run(static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)));
  // hardware_concurrency may return 0 when the count is unknown; the run then uses one thread.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  for (const unsigned threads : {cores, 2u}) {
    // Flushed before the fork so that the child does not begin with a copy of unwritten output.
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const std::string arg = std::to_string(threads);
      ::execl("/proc/self/exe", argv[0], arg.c_str(), static_cast<char*>(nullptr));
      // Reached only when the exec fails. Without this exit the child would carry on with the loop
      // and fork children of its own.
      std::_Exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  return 0;
}
