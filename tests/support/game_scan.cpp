/*
 * Fills an index from one game folder and lets a caller walk the scripts that were read.
 * scan_game() runs first; script_files_of() then takes the paths from the words the index keeps,
 * and for_each_parsed_script() reads those files from disk again and parses them one at a time.
 */
#include "support/game_scan.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "index/scan_roots.h"
#include "parser/parser.h"
#include "scanner/full_scan.h"
#include "scanner/scan_files.h"
#include "scanner/scan_orchestrator.h"
#include "utils/file_text.h"

namespace qmk {
namespace {

class QuietSink final : public ScanMessageSink {
 public:
  void log(MessageType, std::string_view) override {}
  void show(MessageType, std::string_view) override {}
};

}  // namespace

void scan_game(SymbolIndex& index, const std::filesystem::path& game) {
  const std::vector<std::string> roots = {canonical_root(game.string())};
  set_scan_roots(roots);
  const ScanFileMap files = collect_scan_files(roots, SCAN_EXTENSIONS, nullptr, {});
  ThreadScanExecutor executor(4);
  QuietSink sink;
  run_full_scan(index, FullScanInput{roots, true, &files, {}, {}}, executor, sink);
}

std::vector<std::string> script_files_of(const SymbolIndex& index) {
  std::vector<std::string> out;
  for (const SharedStr& file : index.script_words.keys()) out.push_back(file.str());
  // Sorted so that the result does not depend on the order in which keys() lists the files.
  std::sort(out.begin(), out.end());
  return out;
}

void for_each_parsed_script(const std::vector<std::string>& scripts, const std::filesystem::path& game,
                            const std::function<void(const std::string& relative, const ParsedFile& parse)>& visit) {
  for (const std::string& path : scripts) {
    const auto text = read_disk_text(std::filesystem::path(path));
    if (!text) continue;
    // The parse ends with this turn of the loop, so `visit` must copy what it wants to keep.
    const ParsedFile parse = parse_script(*text);
    visit(std::filesystem::relative(std::filesystem::path(path), game).generic_string(), parse);
  }
}

}  // namespace qmk
