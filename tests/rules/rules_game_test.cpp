/*
 * Runs the full rule set over the .txt files below the game folder and prints how often each code
 * fires. The counts are there to be read, not asserted; the test fails on an unreadable file, a
 * path without a URI or too few files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "index/symbol_index.h"
#include "lsp/config.h"
#include "parser/parser.h"
#include "rules/rule_engine.h"
#include "support/paths.h"
#include "utils/file_text.h"
#include "utils/uri.h"
#include "utils/utf8.h"
#include "validation/pipeline.h"

namespace qmk {
namespace {

// The rules over every script file of the game, with an empty index and scope
// validation on: nothing may crash, and the counts per code show what fires on
// the game's own (correct) files.
TEST(RulesGame, EveryScriptFileOfTheGame) {
  QMK_REQUIRE_GAME();
  const ValidationContext context{std::make_shared<SymbolIndex>(),        std::make_shared<DocumentMap>(),
                                  std::make_shared<ParsedScriptMap>(),     std::make_shared<ParsedLocMap>(),
                                  ValidationSettings{.scope_validation_enabled = true},
                                  std::make_shared<const std::vector<std::string>>()};
  std::map<std::string, std::size_t> per_code;
  std::map<std::string, std::size_t> per_message;
  std::size_t files = 0;
  std::error_code ec;
  // The error_code forms keep the walk from throwing. An error ends the loop early, which the file
  // count below can reveal.
  for (std::filesystem::recursive_directory_iterator it(test::game_dir(), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (!it->is_regular_file() || it->path().extension() != ".txt") continue;
    auto bytes = read_file_bytes(it->path());
    auto uri = path_to_uri(it->path().string());
    // Both optionals are dereferenced next, so a missing one has to end the test here.
    ASSERT_TRUE(bytes && uri) << it->path();
    // Repairs the bytes in place, before the parser sees them.
    make_valid_utf8(*bytes);
    const ParsedFile parsed = parse_script(*bytes);
    std::vector<Diagnostic> out;
    run_rules(context, parsed, out, false, identify_document(*uri, {}));
    ++files;
    for (const Diagnostic& d : out) {
      ++per_code[d.code.value_or("?")];
      // Scope findings are also grouped by text, to show which keys cause them.
      if (d.code == "QMK004") ++per_message[d.message];
    }
  }
  EXPECT_GT(files, 1000u);
  for (const auto& [code, count] : per_code) std::printf("%-16s %zu\n", code.c_str(), count);
  std::vector<std::pair<std::size_t, std::string>> top;
  for (const auto& [message, count] : per_message) top.emplace_back(count, message);
  // Sorting through reverse iterators puts the largest count first.
  std::sort(top.rbegin(), top.rend());
  for (std::size_t i = 0; i < std::min<std::size_t>(top.size(), 15); ++i)
    std::printf("  %5zu  %s\n", top[i].first, top[i].second.c_str());
}

}  // namespace
}  // namespace qmk
