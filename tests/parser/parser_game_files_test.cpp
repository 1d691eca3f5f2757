/*
 * Parses each .txt file under the game folder and checks that its findings convert to ranges whose
 * lines are in order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "parser/parser.h"
#include "support/paths.h"
#include "utils/line_index.h"

namespace qmk {
namespace {

TEST(ParserGameFiles, EveryScriptParses) {
  QMK_REQUIRE_GAME();
  std::size_t files = 0, items = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(test::game_dir())) {
    if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
    const std::string text = test::read_file(entry.path());
    const ParsedFile f = parse_script(text);
    ++files;
    items += f.items.size();
    // Every finding converts to a protocol range within the text.
    const LineIndex idx(f.text_view());
    for (const auto& e : f.errors) {
      const Range r = idx.to_lsp_range(e.range);
      EXPECT_LE(r.start.line, r.end.line) << entry.path();
    }
  }
  // Without these totals, an empty or wrong folder would pass unnoticed.
  EXPECT_GT(files, 1000u);
  EXPECT_GT(items, files);
}

}  // namespace
}  // namespace qmk
