// Over the reference game: the names the index holds only from the texts of
// localisation and interface files. A text only reads a variable, so none of
// them is a known variable (a built-in of the game neither), and none is a
// spelling that can hold no variable: a scope keyword, a country tag, a
// state id or another number, or a part with a character no name holds;
// nor is any known variable such a spelling.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "data/builtin_variables.h"
#include "index/scan_roots.h"
#include "index/symbol_index.h"
#include "scanner/full_scan.h"
#include "scanner/scan_files.h"
#include "support/paths.h"
#include "utils/ascii_case.h"
#include "utils/file_extension.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

class QuietMessages final : public ScanMessageSink {
 public:
  void log(MessageType, std::string_view) override {}
  void show(MessageType, std::string_view) override {}
};

bool is_text_file(std::string_view file) {
  const std::string_view name = file.substr(file.rfind('/') + 1);
  return extension_is(name, "yml") || extension_is(name, "gui");
}

bool all_digits(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_keyword(std::string_view name) {
  for (std::string_view word : {"this", "root", "prev", "from", "global"})
    if (equals_ignore_ascii_case(name, word)) return true;
  return false;
}

// Of a global variable, its own part after "global.".
bool holds_no_name_char(std::string_view name) {
  if (name.starts_with("global.")) name.remove_prefix(7);
  return std::any_of(name.begin(), name.end(), [](char c) {
    const bool name_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    return !name_char;
  });
}

struct TextOnlyName {
  std::string name;
  bool known = false;
};

TEST(TextVariablesGame, ANameOnlyTextsReadIsNoKnownVariableAndEveryNameCanBeOne) {
  const fs::path game = fs::path(QMK_REFERENCE_DIR) / "game";
  if (!fs::is_directory(game)) GTEST_SKIP() << "no reference game";
  const std::vector<std::string> roots = {canonical_root(game.string())};
  set_scan_roots(roots);
  SymbolIndex index;
  QuietMessages quiet;
  const ScanFileMap files = collect_scan_files(roots, SCAN_EXTENSIONS, nullptr, {});
  {
    ThreadScanExecutor executor(4);
    run_full_scan(index, FullScanInput{roots, true, &files, {}, {test::source_dir()}}, executor, quiet);
  }

  std::vector<TextOnlyName> names;
  std::vector<std::string> known_names;
  const VariableMap& map = index.variable_occurrences;
  for (std::size_t shard = 0; shard < map.shard_count(); ++shard) {
    map.for_each_in_shard(shard, [&](const SharedStr& key, const std::vector<VariableRecord>& occurrences) {
      const bool known = any_names_variable(occurrences);
      if (known) known_names.emplace_back(key.view());
      if (occurrences.empty() ||
          !std::all_of(occurrences.begin(), occurrences.end(),
                       [](const VariableRecord& r) { return is_text_file(r.file.view()); }))
        return;
      names.push_back({std::string(key.view()), known});
    });
  }
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.name < b.name; });

  for (const std::string& name : known_names)
    EXPECT_TRUE(!is_keyword(name) && !index.country_tags.contains(name) && !all_digits(name) &&
                !holds_no_name_char(name))
        << name << ": known, and no variable's spelling";
  std::cout << "known variables: " << known_names.size() << "\nnames only texts read: " << names.size() << "\n";
  std::size_t builtin = 0;
  for (const TextOnlyName& n : names) {
    const bool is_builtin = is_builtin_variable(n.name);
    builtin += is_builtin ? 1 : 0;
    std::cout << "  " << n.name << (is_builtin ? " (built-in)" : "") << "\n";
    // A built-in the texts read is the game's own variable, and no more known for it.
    EXPECT_FALSE(n.known) << n.name << (is_builtin ? ", a built-in," : "") << ": known from texts alone";
    EXPECT_FALSE(is_keyword(n.name)) << n.name << ": a scope keyword";
    EXPECT_FALSE(index.country_tags.contains(n.name)) << n.name << ": a country tag";
    EXPECT_FALSE(all_digits(n.name)) << n.name << ": a state id or a number";
    EXPECT_FALSE(holds_no_name_char(n.name)) << n.name << ": a character no name holds";
  }
  std::cout << "of them built-in: " << builtin << "\n";
}

}  // namespace
}  // namespace qmk
