// Prints the index that the full scan builds over the reference game and the
// example mod, in a sorted text form: every name of every map with its layers
// in layer order (file, root, range and the record's main fields), the
// occurrence lists, the reverse file maps, the graphs, the sets and the
// published lists. Two builds that index alike print the same bytes.
//   index_dump [threads [root...]]   (8 threads by default; the roots in
//   layer order replace the game and the example mod, the first as the game)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "index/scan_roots.h"
#include "index/symbol_index.h"
#include "scanner/full_scan.h"
#include "tests/support/index_dump.h"

namespace fs = std::filesystem;
using namespace qmk;

int main(int argc, char** argv) {
  const fs::path game = fs::path(QMK_REFERENCE_DIR) / "game";
  if (!fs::is_directory(game)) {
    std::puts("no game files");
    return 0;
  }
  const unsigned threads = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 8;
  std::vector<std::string> roots = {canonical_root(game.string()), canonical_root(QMK_SOURCE_DIR "/examples/mod")};
  if (argc > 2) {
    roots.clear();
    for (int i = 2; i < argc; ++i) roots.push_back(canonical_root(argv[i]));
  }
  set_scan_roots(roots);
  SymbolIndex index;
  test::DumpMessages sink;
  const ScanFileMap files = collect_scan_files(roots, SCAN_EXTENSIONS, nullptr, {});
  {
    ThreadScanExecutor executor(threads);
    const std::vector<fs::path> assets{fs::path(QMK_SOURCE_DIR)};
    run_full_scan(index, FullScanInput{roots, true, &files, {}, assets}, executor, sink);
  }
  rebuild_file_index(index);
  for (const std::string& line : test::index_dump_lines(index, roots, sink)) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  }
  return 0;
}
