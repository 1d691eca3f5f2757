// A fixture with a definition of every kind the index holds, most names
// defined again in two or more files of the mod: its full scan is a
// checked-in dump, and saving any file unchanged leaves that scan as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "index/reverse_file_maps.h"
#include "index/scan_roots.h"
#include "index/symbol_index.h"
#include "parser/parser.h"
#include "scanner/full_scan.h"
#include "scanner/incremental_update.h"
#include "scanner/scan_files.h"
#include "support/index_dump.h"
#include "support/paths.h"
#include "utils/file_text.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

std::string fixture_dir() { return canonical_root((test::fixtures_dir() / "every_kind").string()); }

std::vector<std::string> fixture_roots() { return {fixture_dir() + "/game", fixture_dir() + "/mod"}; }

// The modifier tables come from the embedded assets, not from the fixture.
bool from_the_fixture(std::string_view line) {
  return !line.starts_with("modifier_mapping ") && !line.starts_with("modifier_format ") &&
         !line.ends_with(" from assets");
}

// `lines` with the fixture's folder left out of every path, and the size of
// the embedded modifier table left out of the modifiers task's line.
std::vector<std::string> relative_lines(std::vector<std::string> lines) {
  const std::string base = fixture_dir() + "/";
  constexpr std::string_view kBuiltin = " builtin mappings";
  std::vector<std::string> out;
  for (std::string& line : lines) {
    if (!from_the_fixture(line)) continue;
    for (std::size_t at = line.find(base); at != std::string::npos; at = line.find(base, at))
      line.erase(at, base.size());
    if (line.ends_with(kBuiltin)) {
      const std::size_t end = line.size() - kBuiltin.size();
      const std::size_t start = line.rfind(' ', end - 1) + 1;
      line.replace(start, end - start, "<n>");
    }
    out.push_back(std::move(line));
  }
  return out;
}

class EveryKind : public ::testing::Test {
 protected:
  void SetUp() override { set_scan_roots(fixture_roots()); }
  void TearDown() override { set_scan_roots({}); }

  void scan(SymbolIndex& index, test::DumpMessages& messages) {
    const std::vector<std::string> roots = fixture_roots();
    const ScanFileMap files = collect_scan_files(roots, SCAN_EXTENSIONS, nullptr, {});
    ThreadScanExecutor executor(2);
    run_full_scan(index, FullScanInput{roots, true, &files, {}, {}}, executor, messages);
    rebuild_file_index(index);
  }

  // Every file of both roots, in path order.
  static std::vector<std::string> fixture_files() {
    std::vector<std::string> out;
    for (const std::string& root : fixture_roots())
      for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) out.push_back(entry.path().generic_string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

std::vector<std::string> read_lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<std::string> missing_from(std::vector<std::string> a, std::vector<std::string> b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  std::vector<std::string> out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

// Every task stores what it read: a task that stores nothing, or stores
// another layer order, changes the dump. On a difference the dump made is
// written beside the test's temporary files.
TEST_F(EveryKind, FullScanGivesTheCheckedInDump) {
  SymbolIndex index;
  test::DumpMessages messages;
  scan(index, messages);
  const std::vector<std::string> got = relative_lines(test::index_dump_lines(index, fixture_roots(), messages));
  const std::vector<std::string> want = read_lines(fs::path(fixture_dir() + ".dump"));
  EXPECT_FALSE(want.empty());
  if (got != want) {
    const fs::path made = fs::path(::testing::TempDir()) / "every_kind.dump";
    std::ofstream out(made);
    for (const std::string& line : got) out << line << '\n';
    ADD_FAILURE() << "the dump made is in " << made.string();
  }
  EXPECT_EQ(missing_from(want, got), std::vector<std::string>{}) << "missing from the scan";
  EXPECT_EQ(missing_from(got, want), std::vector<std::string>{}) << "not in the checked-in dump";
}

// The dump without what an update keeps apart from a scan: the reverse file
// maps (an update leaves an empty list for a file that defines nothing), the
// files it found hidden, and the places in the occurrence lists (an update
// appends a file's occurrences).
std::vector<std::string> reader_lines(const SymbolIndex& index) {
  std::vector<std::string> out;
  const test::IndexDump dump(index, fixture_roots());
  for (std::string line : dump.lines()) {
    if (line.starts_with("by_file ") || line.starts_with("hidden_file ")) continue;
    if (line.starts_with("variable ") || line.starts_with("event_target ")) {
      const std::size_t place = line.find(" #");
      if (place != std::string::npos) line.erase(place, line.find(' ', place + 1) - place);
    }
    out.push_back(std::move(line));
  }
  return out;
}

struct SaveRoute {
  const char* label;
  bool as_open_document;  // the editor's parse instead of a save's text
  bool backwards;         // files in reverse path order
};

class SavedUnchanged : public EveryKind, public ::testing::WithParamInterface<SaveRoute> {};

// Saving (or editing to the same text) each file in turn keeps every name's
// layers, and so the definition in force, where the scan put them.
TEST_P(SavedUnchanged, KeepsEveryLayerWhereTheScanPutIt) {
  const SaveRoute& route = GetParam();
  SymbolIndex index;
  test::DumpMessages messages;
  scan(index, messages);
  const std::vector<std::string> scanned = reader_lines(index);
  std::vector<std::string> files = fixture_files();
  if (route.backwards) std::reverse(files.begin(), files.end());
  for (const std::string& file : files) {
    // The defines merge every saved file's values over the table.
    if (file.ends_with(".lua")) continue;
    const auto text = read_utf8_file(fs::path(file));
    ASSERT_TRUE(text) << file;
    if (route.as_open_document && file.ends_with(".txt"))
      update_index_for_document(index, file, *text,
                                std::make_shared<const ParsedFile>(
                                    parse_script(std::make_shared<const std::string>(*text))));
    else
      update_index_from_text(index, file, *text);
  }
  const std::vector<std::string> saved = reader_lines(index);
  EXPECT_EQ(missing_from(scanned, saved), std::vector<std::string>{}) << route.label << ": changed by the saves";
  EXPECT_EQ(missing_from(saved, scanned), std::vector<std::string>{}) << route.label << ": new after the saves";
}

INSTANTIATE_TEST_SUITE_P(Routes, SavedUnchanged,
                         ::testing::Values(SaveRoute{"saves", false, false}, SaveRoute{"saves backwards", false, true},
                                           SaveRoute{"editor texts", true, false},
                                           SaveRoute{"editor texts backwards", true, true}),
                         [](const auto& info) {
                           std::string name = info.param.label;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

}  // namespace
}  // namespace qmk
