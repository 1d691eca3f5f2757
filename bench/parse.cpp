// parse <folder>...: single-thread throughput of parse_script over every .txt of each folder, by
// wall time and by the thread's CPU time (steadier on a busy machine).
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "parser/parser.h"
#include "support/bench_process.h"

namespace {

// Loads whole files up front so that the timed loop does no disk reads. A missing folder gives an
// empty list, and a walk error keeps the texts read so far.
std::vector<std::string> read_texts(const std::filesystem::path& root) {
  std::vector<std::string> texts;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file() || it->path().extension() != ".txt") continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream buf;
    buf << in.rdbuf();
    // Moving the stream lets str() hand over its buffer instead of copying the text.
    texts.push_back(std::move(buf).str());
  }
  return texts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: parse <folder>...\n");
    return 2;
  }
  constexpr int kRepetitions = 5;
  for (int a = 1; a < argc; ++a) {
    const std::vector<std::string> texts = read_texts(argv[a]);
    std::size_t bytes = 0;
    for (const auto& t : texts) bytes += t.size();
    // Larger than any real time, so the first repetition replaces it.
    double best = 1e300;
    double best_cpu = 1e300;
    std::size_t findings = 0;
    for (int r = 0; r < kRepetitions; ++r) {
      // Reset for each repetition, so the printed count belongs to one pass over the texts and not
      // to five.
      findings = 0;
      const double cpu_start = qmk::bench::thread_cpu_seconds();
      const auto start = std::chrono::steady_clock::now();
      for (const auto& t : texts) findings += qmk::parse_script(t).errors.size();
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      // The two minima are kept apart, so the best wall time and the best CPU time may come from
      // different repetitions.
      best = std::min(best, took.count());
      best_cpu = std::min(best_cpu, qmk::bench::thread_cpu_seconds() - cpu_start);
    }
    // Megabytes are 10^6 bytes: 50,000,000 bytes in 0.25 s give 200 MB/s. A measured time of zero
    // prints 0 instead of dividing by it.
    const double mbps = best > 0 ? static_cast<double>(bytes) / 1e6 / best : 0;
    const double cpu_mbps = best_cpu > 0 ? static_cast<double>(bytes) / 1e6 / best_cpu : 0;
    std::printf("%s: %zu files, %zu bytes, %zu findings, best of %d: %.3f s, %.1f MB/s (CPU time %.3f s, %.1f MB/s)\n",
                argv[a], texts.size(), bytes, findings, kRepetitions, best, mbps, best_cpu, cpu_mbps);
  }
  return 0;
}
