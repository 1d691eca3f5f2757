// A mod that copies game files to the same paths (to override them) gets on
// each copy exactly the Errors and Warnings the game's own file gets: the
// copy replaces the game's file, so it is no duplicate of it. The copies are
// made in a temporary mod as they are, with CR LF line ends and a byte-order
// mark, and below a root whose name has spaces and non-ASCII letters.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "index/document_maps.h"
#include "index/reverse_file_maps.h"
#include "index/scan_roots.h"
#include "index/symbol_index.h"
#include "scanner/full_scan.h"
#include "scanner/incremental_update.h"
#include "scanner/scan_files.h"
#include "support/paths.h"
#include "support/temp_tree.h"
#include "utils/paths.h"
#include "utils/uri.h"
#include "utils/utf8.h"
#include "validation/pipeline.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

// Game files that mods most often copy and edit, one of each kind of check.
constexpr std::string_view kCopied[] = {
    "events/Germany.txt",
    "common/national_focus/germany.txt",
    "common/ideas/germany.txt",
    "common/country_tags/00_countries.txt",
    "common/country_tags/zz_dynamic_countries.txt",
    "history/countries/GER - Germany.txt",
    "history/states/64-Brandenburg.txt",
    "interface/countrypoliticsview.gfx",
    "localisation/english/focus_l_english.yml",
    "map/adjacencies.csv",
    "map/supply_nodes.txt",
};

class QuietMessages final : public ScanMessageSink {
 public:
  void log(MessageType, std::string_view) override {}
  void show(MessageType, std::string_view) override {}
};

std::string with_crlf_and_bom(std::string_view text) {
  std::string out = text.starts_with("\xEF\xBB\xBF") ? "" : "\xEF\xBB\xBF";
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// "file:line code" of every Error and Warning.
std::vector<std::string> findings(const std::vector<Diagnostic>& diagnostics, std::string_view file) {
  std::vector<std::string> out;
  for (const Diagnostic& d : diagnostics)
    if (d.severity == DiagnosticSeverity::Error || d.severity == DiagnosticSeverity::Warning)
      out.push_back(std::string(file) + ":" + std::to_string(d.range.start.line + 1) + " " + d.code.value_or(d.message));
  std::sort(out.begin(), out.end());
  return out;
}

// Scans `roots` (the first the game) into a new index.
std::shared_ptr<SymbolIndex> scan(const std::vector<std::string>& roots) {
  auto index = std::make_shared<SymbolIndex>();
  set_scan_roots(roots);
  const ScanFileMap files = collect_scan_files(roots, SCAN_EXTENSIONS, nullptr, {});
  ThreadScanExecutor executor(2);
  QuietMessages quiet;
  run_full_scan(*index, FullScanInput{roots, true, &files, {}, {test::source_dir()}}, executor, quiet);
  rebuild_file_index(*index);
  return index;
}

// Each file of `relative` below `root` validated as an open document.
std::vector<std::string> validate(const std::shared_ptr<SymbolIndex>& index, const std::vector<std::string>& roots,
                                  const std::string& root, const std::vector<std::string>& relative) {
  ValidationSettings settings;
  settings.game_path = roots.front();
  const ValidationContext context{index,
                                  std::make_shared<DocumentMap>(),
                                  std::make_shared<ParsedScriptMap>(),
                                  std::make_shared<ParsedLocMap>(),
                                  settings,
                                  std::make_shared<const std::vector<std::string>>(roots)};
  std::vector<std::string> out;
  for (const std::string& rel : relative) {
    const fs::path file = fs::path(root) / rel;
    std::string text = test::read_file(file);
    make_valid_utf8(text);
    for (std::string& f : findings(validate_content(context, *path_to_uri(file.string()), text), rel))
      out.push_back(std::move(f));
  }
  return out;
}

struct CopyCase {
  const char* label;
  const char* mod_folder;
  bool crlf_and_bom;
};

class GameCopies : public ::testing::TestWithParam<CopyCase> {
 protected:
  void TearDown() override { set_scan_roots({}); }
};

TEST_P(GameCopies, GetTheGameFilesFindingsBeforeAndAfterASave) {
  QMK_REQUIRE_GAME();
  const std::string game = canonical_root(test::game_dir().string());
  std::vector<std::string> copied;
  for (std::string_view rel : kCopied)
    if (fs::is_regular_file(fs::path(game) / rel)) copied.emplace_back(rel);
  ASSERT_GE(copied.size(), 8u);

  const std::vector<std::string> game_roots{game};
  const std::vector<std::string> expected = validate(scan(game_roots), game_roots, game, copied);

  test::TempTree tree;
  const std::string mod = tree.key() + "/" + GetParam().mod_folder;
  tree.write(std::string(GetParam().mod_folder) + "/descriptor.mod", "name=\"Copies\"\n");
  for (const std::string& rel : copied) {
    const std::string text = test::read_file(fs::path(game) / rel);
    tree.write(std::string(GetParam().mod_folder) + "/" + rel, GetParam().crlf_and_bom ? with_crlf_and_bom(text) : text);
  }
  const std::vector<std::string> roots{game, canonical_root(mod)};
  const auto index = scan(roots);
  EXPECT_EQ(validate(index, roots, mod, copied), expected);

  // Saved unchanged: each copy re-indexed alone.
  for (const std::string& rel : copied) {
    const fs::path file = fs::path(mod) / rel;
    update_index_for_document(*index, file_key_of_path(file.string()), test::read_file(file), nullptr);
  }
  EXPECT_EQ(validate(index, roots, mod, copied), expected);
}

INSTANTIATE_TEST_SUITE_P(Mods, GameCopies,
                         ::testing::Values(CopyCase{"same_path", "mod", false},
                                           CopyCase{"crlf_and_bom", "mod", true},
                                           CopyCase{"odd_root_name", "My mod \xC3\xA9 \xC3\xBC", true}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace qmk
