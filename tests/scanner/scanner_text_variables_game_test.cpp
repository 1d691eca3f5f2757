// Over the reference game, what the index makes of the names it records:
// - the names only the texts of localisation and interface files read: a
//   text only reads a variable, so none of them is a known variable (a
//   built-in of the game neither), and none is a spelling that can hold no
//   variable (a scope keyword, a state id or another number, a part with a
//   character no name holds); a spelling of a tag is read, and is a tag
//   only where one of that name exists;
// - the names the game's operations set and "var:" names: each is a known
//   variable, or is no variable for a named reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "data/builtin_variables.h"
#include "data/variable_reference.h"
#include "extract/extractor_kernel.h"
#include "extract/variables.h"
#include "index/scan_roots.h"
#include "index/symbol_index.h"
#include "parser/parser.h"
#include "scanner/full_scan.h"
#include "scanner/scan_files.h"
#include "support/paths.h"
#include "utils/ascii_case.h"
#include "utils/file_extension.h"
#include "utils/file_text.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

const fs::path kGame = fs::path(QMK_REFERENCE_DIR) / "game";

class QuietMessages final : public ScanMessageSink {
 public:
  void log(MessageType, std::string_view) override {}
  void show(MessageType, std::string_view) override {}
};

// The game scanned once, as the server's start-up scans it.
const SymbolIndex& scanned_game() {
  static SymbolIndex* const index = [] {
    const std::vector<std::string> roots = {canonical_root(kGame.string())};
    set_scan_roots(roots);
    auto* out = new SymbolIndex();
    QuietMessages quiet;
    const ScanFileMap files = collect_scan_files(roots, SCAN_EXTENSIONS, nullptr, {});
    ThreadScanExecutor executor(4);
    run_full_scan(*out, FullScanInput{roots, true, &files, {}, {test::source_dir()}}, executor, quiet);
    return out;
  }();
  return *index;
}

bool is_text_file(std::string_view file) {
  const std::string_view name = file.substr(file.rfind('/') + 1);
  return extension_is(name, "yml") || extension_is(name, "gui");
}

bool all_digits(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_keyword(std::string_view name) {
  for (std::string_view word : {"this", "root", "prev", "from", "global"})
    if (equals_ignore_ascii_case(name, word)) return true;
  return false;
}

// Of a global variable, its own part after "global.".
std::string_view own_part(std::string_view name) {
  return name.starts_with("global.") ? name.substr(7) : name;
}

bool holds_no_name_char(std::string_view name) {
  name = own_part(name);
  return name.empty() || std::any_of(name.begin(), name.end(), [](char c) {
           const bool name_char =
               (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
           return !name_char;
         });
}

struct TextOnlyName {
  std::string name;
  bool known = false;
};

TEST(TextVariablesGame, ANameOnlyTextsReadIsNoKnownVariableAndEveryNameCanBeOne) {
  if (!fs::is_directory(kGame)) GTEST_SKIP() << "no reference game";
  const SymbolIndex& index = scanned_game();
  std::vector<TextOnlyName> names;
  std::vector<std::string> named;  // names some occurrence names
  const VariableMap& map = index.variable_occurrences;
  for (std::size_t shard = 0; shard < map.shard_count(); ++shard) {
    map.for_each_in_shard(shard, [&](const SharedStr& key, const std::vector<VariableRecord>& occurrences) {
      if (any_names_variable(occurrences)) named.emplace_back(key.view());
      if (occurrences.empty() ||
          !std::all_of(occurrences.begin(), occurrences.end(),
                       [](const VariableRecord& r) { return is_text_file(r.file.view()); }))
        return;
      names.push_back({std::string(key.view()), false});
    });
  }
  for (TextOnlyName& n : names) n.known = map.knows(n.name);
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.name < b.name; });

  std::size_t known = 0;
  for (const std::string& name : named) {
    if (!map.knows(name)) continue;
    ++known;
    EXPECT_TRUE(!is_keyword(name) && !map.names_tag(name) && !all_digits(name) && !holds_no_name_char(name))
        << name << ": known, and no variable's spelling";
  }
  std::cout << "known variables: " << known << "\nnames only texts read: " << names.size() << "\n";
  std::size_t builtin = 0;
  std::size_t tags = 0;
  for (const TextOnlyName& n : names) {
    const bool is_builtin = is_builtin_variable(n.name);
    const bool tag = map.names_tag(n.name);
    builtin += is_builtin ? 1 : 0;
    tags += tag ? 1 : 0;
    std::cout << "  " << n.name << (is_builtin ? " (built-in)" : "") << (tag ? " (a tag)" : "") << "\n";
    // A built-in the texts read is the game's own variable, and no more known for it.
    EXPECT_FALSE(n.known) << n.name << (is_builtin ? ", a built-in," : "") << ": known from texts alone";
    EXPECT_FALSE(is_keyword(n.name)) << n.name << ": a scope keyword";
    EXPECT_FALSE(all_digits(n.name)) << n.name << ": a state id or a number";
    EXPECT_FALSE(holds_no_name_char(n.name)) << n.name << ": a character no name holds";
  }
  std::cout << "of them built-in: " << builtin << ", tags that exist: " << tags << "\n";
}

// A name an operation or "var:" writes: its index name, and where.
struct WrittenName {
  std::string index_name;
  std::string written;
  std::string where;
};

// The names `items` give as the name item of a variable operation (its
// scalar value; in its block the name items, else the key of its one
// statement) and after a "var:" in any key or value, as written.
void written_names(const NodeList& items, std::string_view text, const std::string& file,
                   std::vector<WrittenName>& out) {
  // A token is one name, though both rules take it ("var:x" as a short form's key).
  const auto add = [&](std::string_view written, const LineColRange& range) {
    std::string where = file + ":" + std::to_string(range.start_line + 1) + ":" + std::to_string(range.start_col + 1);
    if (!out.empty() && out.back().where == where) return;
    out.push_back({variable_index_name(written), std::string(written), std::move(where)});
  };
  const auto typed = [&](std::string_view token, const LineColRange& range) {
    if (token.find("var:") != std::string_view::npos) add(token, range);
  };
  for (const AstNode& item : items) {
    const NodeList* block = nullptr;
    if (const auto* bare = item.bare_value()) {
      block = bare->value.children();
      if (const auto value = value_text(bare->value, text); value && !bare->value.quoted()) typed(*value, bare->range);
    } else if (const auto* s = item.statement()) {
      block = s->value.children();
      const std::string_view key = key_text(*s, text);
      typed(key, s->key_range());
      if (const auto value = value_text(s->value, text); value && !s->value.quoted()) typed(*value, s->value_range);
      if (is_variable_operation(key)) {
        if (const auto value = value_text(s->value, text); value && !block) add(*value, s->value_range);
        bool named = false;
        if (block)
          for (const AstNode& child : *block)
            if (const auto* c = child.statement(); c && is_variable_name_key(key_text(*c, text)))
              if (const auto value = value_text(c->value, text)) {
                add(*value, c->value_range);
                named = true;
              }
        if (block && !named && block->size() == 1)
          if (const auto* only = block->front().statement()) add(key_text(*only, text), only->key_range());
      }
    }
    if (block) written_names(*block, text, file, out);
  }
}

// Why a written name is no variable, by its index name; empty when none of
// the reasons holds.
std::string reason_for(const VariableMap& map, const WrittenName& name) {
  const std::string_view part = own_part(name.index_name);
  if (is_keyword(part)) return "a scope keyword";
  if (map.names_tag(name.index_name)) return "a tag that exists";
  if (all_digits(part)) return "a number (a state id)";
  if (holds_no_name_char(name.index_name) || name.written.find(':') != name.written.rfind(':'))
    return "a spelling no name has";
  return {};
}

// Every name the game's operations set or test and every name after a
// "var:" is a known variable of the index, which every feature asks, or
// stands under a named reason; a name spelled as a tag is a variable
// unless that tag exists.
TEST(TextVariablesGame, EveryNameAnOperationOrVarWritesIsAVariableOrNamedAsNone) {
  if (!fs::is_directory(kGame)) GTEST_SKIP() << "no reference game";
  const SymbolIndex& index = scanned_game();
  const VariableMap& map = index.variable_occurrences;
  std::vector<WrittenName> names;
  // The game's scripts, but the release notes at its root.
  std::vector<fs::path> scripts;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(kGame, ec); !ec && it != fs::end(it); it.increment(ec))
    if (it->is_regular_file() && it->path().parent_path() != kGame &&
        extension_is(it->path().filename().string(), "txt"))
      scripts.push_back(it->path());
  std::sort(scripts.begin(), scripts.end());
  for (const fs::path& path : scripts) {
    const auto text = read_disk_text(path);
    if (!text) continue;
    const ParsedFile parse = parse_script(*text);
    written_names(parse.items, parse.text_view(), fs::relative(path, kGame).generic_string(), names);
  }
  ASSERT_FALSE(names.empty());
  std::set<std::string> variables;
  std::set<std::string> tag_spellings;
  std::map<std::string, std::set<std::string>> by_reason;
  std::size_t occurrences_by_reason = 0;
  for (const WrittenName& name : names) {
    if (shaped_like_tag(own_part(name.index_name))) tag_spellings.insert(name.index_name);
    const std::string reason = reason_for(map, name);
    if (map.knows(name.index_name)) {
      variables.insert(name.index_name);
      EXPECT_TRUE(reason.empty()) << name.written << " at " << name.where << ": a variable, and " << reason;
      continue;
    }
    EXPECT_FALSE(reason.empty()) << name.written << " at " << name.where << ": no variable, and no reason";
    if (reason.empty()) continue;
    ++occurrences_by_reason;
    by_reason[reason].insert(name.written + " (" + name.where + ")");
  }
  std::cout << "written names: " << names.size() << ", variables among them: " << variables.size()
            << ", spelled as tags: " << tag_spellings.size() << ", no variable: " << occurrences_by_reason << "\n";
  for (const auto& [reason, written] : by_reason) {
    std::cout << "  " << reason << ": " << written.size() << "\n";
    for (const std::string& w : written) std::cout << "    " << w << "\n";
  }
}

// The names the game only reads, by a value of its scripts (a script's
// "[?x]" counted with them) or by a text of its localisation and interface
// files: no variable, yet each is taken for a rename, which would make a
// mod's variable the one they read. Each has occurrences to name a file by;
// a tag that exists is left to the tag refusal.
TEST(TextVariablesGame, ANameTheGameOnlyReadsIsTakenForARename) {
  if (!fs::is_directory(kGame)) GTEST_SKIP() << "no reference game";
  const VariableMap& map = scanned_game().variable_occurrences;
  std::vector<std::string> only_read;
  for (std::size_t shard = 0; shard < map.shard_count(); ++shard)
    map.for_each_in_shard(shard, [&](const SharedStr& key, const std::vector<VariableRecord>& occurrences) {
      if (!occurrences.empty() && !any_names_variable(occurrences)) only_read.emplace_back(key.view());
    });
  std::sort(only_read.begin(), only_read.end());
  std::map<std::string, std::vector<std::string>> by_reader;  // "scripts", "texts", "both" -> names
  std::size_t tags = 0;
  std::size_t builtins = 0;
  for (const std::string& name : only_read) {
    if (map.names_tag(name)) {
      ++tags;
      EXPECT_TRUE(map.occurrences(name).empty()) << name << ": a tag that exists";
      continue;
    }
    builtins += is_builtin_variable(name) ? 1 : 0;
    const std::vector<VariableRecord> occurrences = map.occurrences(name);
    ASSERT_FALSE(occurrences.empty()) << name;
    EXPECT_FALSE(map.knows(name)) << name;
    const bool texts = std::any_of(occurrences.begin(), occurrences.end(),
                                   [](const VariableRecord& r) { return is_text_file(r.file.view()); });
    const bool scripts = std::any_of(occurrences.begin(), occurrences.end(),
                                     [](const VariableRecord& r) { return !is_text_file(r.file.view()); });
    by_reader[texts && scripts ? "both" : texts ? "texts" : "scripts"].push_back(name);
  }
  std::cout << "names only read: " << only_read.size() << " (tags that exist: " << tags
            << ", built-ins: " << builtins << ")\n";
  for (const auto& [reader, names] : by_reader) {
    std::cout << "  read by " << reader << " alone: " << names.size() << ", e.g.";
    for (std::size_t i = 0; i < names.size(); i += std::max<std::size_t>(1, names.size() / 8)) std::cout << " " << names[i];
    std::cout << "\n";
  }
  EXPECT_FALSE(by_reader["scripts"].empty());
  EXPECT_FALSE(by_reader["texts"].empty());
}

}  // namespace
}  // namespace qmk
