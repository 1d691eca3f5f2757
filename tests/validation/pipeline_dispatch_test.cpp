/*
 * Checks which findings validate_content gives for a file, depending on its path below the scan
 * roots, its extension and the map table names of its root. A DispatchCase describes one file;
 * run_case builds a context with two known provinces and validates the text, and expect_labels
 * compares the labels of the findings with the expected prefixes in order. Several texts contain
 * an error on purpose, so an empty result means that the script checks did not run on that file.
 * Later tests fix exact ranges, severities and the effect of the styling switch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pipeline_test_context.h"
#include "support/index_fixture.h"
#include "support/paths.h"
#include "utils/uri.h"

namespace qmk::test {
namespace {

// An expected entry that starts with msg: names a finding by its message, as for the province
// findings, which have no code. The others name the code.
struct DispatchCase {
  const char* name;
  std::string root;  // the only scan root; empty for none
  std::string file;  // path below the root (absolute when there is no root)
  std::string text;
  bool styling;
  std::vector<std::string> expected;  // label prefixes, in order
};

// Only provinces 1 and 2 exist here, so ids such as 5, 7 and 10 in the texts are the unknown ones.
// It does not read name or expected, which is why some tests leave those empty.
std::vector<Diagnostic> run_case(const DispatchCase& c) {
  IndexFixture fixture;
  fixture.add(IndexKind::Province, "1", "/game/map/definition.csv");
  fixture.add(IndexKind::Province, "2", "/game/map/definition.csv");
  std::vector<std::string> roots;
  // An empty root must leave the list empty; pushing it would make a root with an empty path
  // instead of none.
  if (!c.root.empty()) roots.push_back(c.root);
  const auto context = pipeline_context(fixture.shared(), roots, c.styling);
  // Without a root, file is already the whole path and gets no slash in front.
  const std::string path = c.root.empty() ? c.file : c.root + "/" + c.file;
  return validate_content(context, *path_to_uri(path), c.text);
}

// Prefixes are enough, so a row can give only the start of a long message.
void expect_labels(const DispatchCase& c, const std::vector<Diagnostic>& got) {
  const auto labels = finding_labels(got);
  // The loop below indexes both lists, so their sizes must match first. A failed ASSERT returns
  // from this helper only, and the caller goes on with its next row.
  ASSERT_EQ(labels.size(), c.expected.size()) << c.name << ": " << ::testing::PrintToString(labels);
  for (std::size_t i = 0; i < labels.size(); ++i)
    EXPECT_TRUE(labels[i].starts_with(c.expected[i])) << c.name << ": " << labels[i] << " vs " << c.expected[i];
}

// In a supply node line the second number is the province, so "1 5" reports 5, and lines without a
// valid id are passed over. In a railway line the second number is the count: "1 2 10 20 30"
// reports 10 and 20 but not 30, and "1 5 10" reports the one id it has.
TEST(PipelineDispatch, ChoosesTheChecksByFileKind) {
  // This root's default.map names provinces.csv for the definitions, so map/definition.csv gets no
  // content check there.
  const std::string custom = (fixtures_dir() / "pipeline" / "custom_map").string();
  // Files outside the folders the game reads count as prose only in a root that is recognised as a
  // mod. The same kind of file directly under /mod is still checked as a script.
  const std::string mod = (fixtures_dir() / "pipeline" / "prose_mod").string();
  // Empty names in this root must not match a script by accident, nor bring the default table
  // names back.
  const std::string blank = (fixtures_dir() / "pipeline" / "empty_table_names").string();
  const std::string no_definitions = (fixtures_dir() / "map" / "odd_values").string();
  const std::vector<DispatchCase> cases = {
      {"events subfolder: one finding only", "/mod", "events/sub/a.txt", "a = {  \n", true, {"QMK3021"}},
      {"events folder itself: script checks", "/mod", "events/a.txt", "a = {\n", false, {"QMK6000"}},
      {"events subfolder localisation", "/mod", "events/sub/a.yml", "l_english:\n", true, {}},
      // Only a root's localisation folder holds localisation; the extension counts in any letter case.
      {"localisation in capitals", "/mod", "Localisation/english/a_l_english.YML", " k:0 \"x\"\n", true,
       {"missing_language_header", "styling_indent"}},
      {"a .yml file outside localisation", "/mod", ".github/workflows/ci.yml", "name: CI\non: push\n  jobs: x\n", true,
       {}},
      {"a .yml file in a localisation folder deeper down", "/mod", "tools/localisation/a.yml", "k:0 \"x\"\n", true,
       {}},
      {"a .yml file under no root, in a localisation folder", "", "/x/localisation/a.yml", "k:0 \"x\"\n", false,
       {"missing_language_header"}},
      {"a .yml file under no root elsewhere", "", "/x/.github/ci.yml", "k:0 \"x\"\n", false, {}},
      {"a root inside a localisation folder", "/mod/localisation", "english/a_l_english.yml", "k:0 \"x\"\n", false,
       {"missing_language_header"}},
      {"built-in ignored file", "/mod", "common/console_history.txt", "a = {\n", true, {}},
      {"supply nodes", "/mod", "map/supply_nodes.txt", "1 5\n2 1\nx\n1 +\n1 -3\n", false,
       {"msg:Unknown province ID: 5"}},
      {"railways: ids within the count", "/mod", "map/railways.txt", "1 2 10 20 30\n1 5 10\n1 x 7\n", false,
       {"msg:Unknown province ID: 10", "msg:Unknown province ID: 20", "msg:Unknown province ID: 10"}},
      {"map buildings", "/mod", "map/buildings.txt", "\n", false, {"msg:Empty line in buildings.txt"}},
      {"province definitions", "/mod", "map/definition.csv", "1;2\n", false, {"msg:Expected at least 8 columns"}},
      {"other table: no content check", "/mod", "map/other.csv", "a;b  ", true, {"styling_eof_newline"}},
      {"adjacency rules by file name", "/mod", "map/adjacency_rules.txt", "a = {\n", false, {"msg:QMK6000"}},
      // A name that only ends like it is a script file.
      {"script named like adjacency rules", "/mod", "common/scripted_effects/my_adjacency_rules.txt", "a = {\n",
       false, {"QMK6000"}},
      {"strategic region: syntax, then provinces", "/mod", "map/strategicregions/1.txt",
       "strategic_region = {\n\tid = 1\n\tprovinces = { 1 7 }\n}\n}\n", false,
       {"QMK6001", "msg:Unknown province ID: 7"}},
      {"plain script", "/mod", "common/ideas/a.txt", "a = {\n", false, {"QMK6000"}},
      {"prose text directly in a mod's root", mod, "changelog.txt", "v1.2 (MtG only) fixes:\n a = {  \n", true, {}},
      {"the credits screen's text", mod, "interface/credits.txt", "#GAME DIRECTOR\nA. Person (lead)\n", true, {}},
      {"other text in interface is a script", mod, "interface/messagetypes.txt", "a = {\n", false, {"QMK6000"}},
      {"text outside the folders the game reads", mod, "tools/readme.txt", "Run it:\n a = {  \n", true, {}},
      {"the same in capitals", mod, "tools/README.TXT", "Run it:\n a = {  \n", true, {}},
      {"text deeper outside them", mod, "docs/notes/todo.txt", "a = {\n", false, {}},
      {"a folder the game reads", mod, "music/a.txt", "a = {\n", false, {"QMK6000"}},
      {"a lone file's folder is no mod", "/mod", "notes.txt", "a = {\n", false, {"QMK6000"}},
      {"nor is a folder around a lone folder", "/mod", "tools/notes.txt", "a = {\n", false, {"QMK6000"}},
      {"text file under no root is a script", "", "/x/notes.txt", "a = {\n", false, {"QMK6000"}},
      {"table names from the root's default.map", custom, "map/provinces.csv", "1;2\n", false,
       {"msg:Expected at least 8 columns"}},
      {"default name not named by that root", custom, "map/definition.csv", "1;2\n", false, {}},
      // An empty table name names no file.
      {"script beside an empty definitions name", no_definitions, "common/national_focus/f.txt", "a = {\n", false,
       {"QMK6000"}},
      {"script beside empty table names", blank, "common/national_focus/f.txt", "a = {\n", false, {"QMK6000"}},
      {"default definitions name beside empty ones", blank, "map/definition.csv", "1;2\n", false, {}},
      {"default adjacencies name beside empty ones", blank, "map/adjacencies.csv", "1;2\n", false, {}},
  };
  for (const auto& c : cases) expect_labels(c, run_case(c));
}

// A byte-order mark is no part of the first line of a map table.
TEST(PipelineDispatch, ByteOrderMarkIsSkippedInMapTables) {
  // With the mark left on, the first field of the unit stack row would be the mark and the 7
  // together, not a number, and the header row would not read as a header.
  const std::string bom = "\xEF\xBB\xBF";
  const std::vector<DispatchCase> cases = {
      {"adjacencies header", "/mod", "map/adjacencies.csv",
       bom + "From;To;Type;Through;start_x;start_y;stop_x;stop_y;adjacency_rule_name;Comment\n", false, {}},
      {"unit stack of an unknown province", "/mod", "map/unitstacks.txt", bom + "7;0;0;0;0;0;0\n", false,
       {"msg:Unknown province ID: 7"}},
      {"province definitions", "/mod", "map/definition.csv", bom + "1;2\n", false,
       {"msg:Expected at least 8 columns"}},
  };
  for (const auto& c : cases) expect_labels(c, run_case(c));
  // Findings on line 0 are placed on the editor's line, mark included.
  const auto got = run_case(cases[1]);
  ASSERT_EQ(got.size(), 1u);
  // The mark takes column 0, so the 7 stands at column 1.
  EXPECT_EQ(got[0].range.start, (Position{0, 1}));
}

// Province lists parsed after the mark: their line-0 findings sit where the
// editor's text, mark included, has the number.
TEST(PipelineDispatch, ProvinceListsOnLineZeroOfAMarkedText) {
  const std::string bom = "\xEF\xBB\xBF";
  const struct Row {
    DispatchCase c;
    // Column of the 7 with the mark counted as one. In the first row the list's brace is at 50,
    // the 1 at 52 and the 7 at 54; without the mark it would be 53.
    std::uint32_t column;
  } rows[] = {
      {{"adjacency rules", "/mod", "map/adjacency_rules.txt",
        bom + "adjacency_rule = { name = R required_provinces = { 1 7 } }\n", false, {"msg:Unknown province ID: 7"}},
       54},
      {{"strategic region", "/mod", "map/strategicregions/1.txt",
        bom + "strategic_region = { id = 1 provinces = { 1 7 } }\n", false, {"msg:Unknown province ID: 7"}},
       45},
  };
  for (const Row& row : rows) {
    const auto got = run_case(row.c);
    expect_labels(row.c, got);
    // expect_labels cannot stop this loop, so the size is tested again before element 0 is read.
    if (got.size() == 1) EXPECT_EQ(got[0].range, (Range{{0, row.column}, {0, row.column + 1}})) << row.c.name;
  }
}

// Folder tests look at whole components of the path below the scan root.
TEST(PipelineDispatch, FolderTestsUseThePathBelowTheRoot) {
  // Under /home/events/mod the tested path is common/x/a.txt, so the events above the root does
  // not count. Without a root the whole path is tested, and the events in /x/events/sub/a.txt
  // does. A plain substring test would wrongly accept events_old and myevents.
  const std::vector<DispatchCase> cases = {
      {"root inside an events folder", "/home/events/mod", "common/x/a.txt", "a = b\n", false, {}},
      {"events_old is not events", "/mod", "events_old/sub/a.txt", "a = b\n", false, {}},
      {"myevents is not events", "/mod", "myevents/sub/a.txt", "a = b\n", false, {}},
      {"deeper subfolder", "/mod", "events/a/b/c.txt", "a = b\n", false, {"QMK3021"}},
      {"no root: the whole path", "", "/x/events/sub/a.txt", "a = b\n", false, {"QMK3021"}},
      {"root named map: not the map folder", "/data/map", "supply_nodes.txt", "1 5\n", false, {}},
      {"strategicregions outside map", "/mod", "strategicregions/1.txt", "provinces = { 7 }\n", false, {}},
      {"maps is not map", "/mod", "maps/supply_nodes.txt", "1 5\n", false, {}},
  };
  for (const auto& c : cases) expect_labels(c, run_case(c));
}

// The text has an unclosed brace and styling is on, yet one finding comes back: this branch ends
// the validation. It concerns the file and not a place in it, hence the empty range at 0:0.
TEST(PipelineDispatch, EventsSubfolderFindingIsExact) {
  const DispatchCase c{"", "/mod", "events/sub/a.txt", "a = {\n", true, {}};
  const auto got = run_case(c);
  ASSERT_EQ(got.size(), 1u);
  const Diagnostic& d = got[0];
  EXPECT_EQ(d.severity, DiagnosticSeverity::Error);
  EXPECT_EQ(d.source, "Quillmark");
  EXPECT_EQ(d.range, (Range{{0, 0}, {0, 0}}));
  EXPECT_EQ(d.message,
            "Files in events/ subdirectories are not loaded by the game. Move this file directly into events/ for it "
            "to be recognised.");
}

TEST(PipelineDispatch, UnknownProvinceOfSupplyNodesHasFixedColumns) {
  const DispatchCase c{"", "/mod", "map/supply_nodes.txt", "1 1\n1 9\n", false, {}};
  const auto got = run_case(c);
  ASSERT_EQ(got.size(), 1u);
  // The end column is a fixed 100, although the line "1 9" has only three characters.
  EXPECT_EQ(got[0].range, (Range{{1, 0}, {1, 100}}));
  EXPECT_EQ(got[0].severity, DiagnosticSeverity::Warning);
  EXPECT_FALSE(got[0].code);
  EXPECT_FALSE(got[0].source);
}

// With no index, no province is known, and reporting would flag the ids in any valid file. The
// line has ids under both formats: 2 as a supply node, 3 and 4 as a railway with a count of 2.
TEST(PipelineDispatch, EmptyProvinceMapChecksNothing) {
  const auto context = pipeline_context(nullptr, {"/mod"}, false);
  for (const char* file : {"/mod/map/supply_nodes.txt", "/mod/map/railways.txt"})
    EXPECT_TRUE(validate_content(context, *path_to_uri(file), "1 2 3 4\n").empty()) << file;
}

// This depends on the folder the test is started in: a map/default.map there could name other
// tables.
TEST(PipelineDispatch, NoRootsUseTheMapConfigurationOfTheWorkingFolder) {
  // "." has no map/default.map: the default table names apply.
  const auto context = pipeline_context(nullptr, {}, false);
  const auto got = validate_content(context, *path_to_uri("/elsewhere/map/definition.csv"), "1;2\n");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].message.starts_with("Expected at least 8 columns"));
}

// Both runs use the same text. It is valid as a script, so the two findings come from the styling
// switch alone, with the end of file first.
TEST(PipelineDispatch, StylingFollowsEveryBranch) {
  const auto context = pipeline_context(nullptr, {"/mod"}, true);
  const auto got = validate_content(context, *path_to_uri("/mod/common/a.txt"), "a=b");
  EXPECT_EQ(finding_labels(got), (std::vector<std::string>{"styling_eof_newline", "styling_assignment_space"}));
  const auto off = pipeline_context(nullptr, {"/mod"}, false);
  EXPECT_TRUE(validate_content(off, *path_to_uri("/mod/common/a.txt"), "a=b").empty());
}

// This URI gives no file path to choose a kind by, so the text is checked as a script.
TEST(PipelineDispatch, NonFileUriIsStillChecked) {
  const auto context = pipeline_context(nullptr, {"/mod"}, false);
  EXPECT_EQ(finding_labels(validate_content(context, "untitled:Untitled-1", "a = {\n")),
            (std::vector<std::string>{"QMK6000"}));
}

}  // namespace
}  // namespace qmk::test
