#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "index/reverse_file_maps.h"
#include "index/scan_roots.h"
#include "index/symbol_index.h"
#include "scanner/full_scan.h"
#include "scanner/scan_files.h"
#include "utils/text_position.h"

namespace qmk::bench {

class QuietSink final : public ScanMessageSink {
 public:
  void log(MessageType, std::string_view) override {}
  void show(MessageType, std::string_view) override {}
};

// Fills `index` from the reference game alone, as the start-up scan does
// (scan, then the reverse file maps). False when the game folder is absent.
inline bool index_reference_game(SymbolIndex& index, unsigned threads = 3) {
  const std::filesystem::path game = std::filesystem::path(QMK_REFERENCE_DIR) / "game";
  if (!std::filesystem::is_directory(game)) return false;
  const std::vector<std::string> roots{canonical_root(game.string())};
  set_scan_roots(roots);
  QuietSink sink;
  const ScanFileMap files = collect_scan_files(roots, SCAN_EXTENSIONS, nullptr, {});
  {
    ThreadScanExecutor executor(threads);
    const std::vector<std::filesystem::path> assets{std::filesystem::path(QMK_SOURCE_DIR)};
    run_full_scan(index, FullScanInput{roots, true, &files, {}, assets}, executor, sink);
  }
  rebuild_file_index(index);
  return true;
}

// The protocol position (line, UTF-16 column) of every `step`th byte.
inline std::vector<Position> sample_positions(std::string_view text, std::size_t step) {
  std::vector<Position> out;
  std::uint32_t line = 0, column = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i % step == 0) out.push_back(Position{line, column});
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++line;
      column = 0;
    } else if ((c & 0xC0) != 0x80) {
      column += c >= 0xF0 ? 2 : 1;
    }
  }
  return out;
}

// The largest .txt file below `folder`; empty when there is none.
inline std::filesystem::path largest_txt_below(const std::filesystem::path& folder) {
  std::filesystem::path out;
  std::uintmax_t size = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".txt" && entry.file_size() > size) {
      size = entry.file_size();
      out = entry.path();
    }
  return out;
}

}  // namespace qmk::bench
