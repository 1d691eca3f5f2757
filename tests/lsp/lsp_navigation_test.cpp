#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "lsp/definition_handler.h"
#include "lsp/feature_routes.h"
#include "lsp/lsp_documents_harness.h"
#include "lsp/references_handler.h"
#include "scanner/file_walk.h"
#include "features/variables/variable_sites.h"
#include "features/symbols/symbol_query.h"
#include "lsp/text_range.h"
#include "support/index_fixture.h"
#include "support/paths.h"
#include "utils/uri.h"

namespace qmk::test {
namespace {

namespace fs = std::filesystem;

std::string uri_of(const fs::path& path) { return *path_to_uri(fs::weakly_canonical(path).generic_string()); }

// A Backend with its index filled by the fixture.
class NavigationTest : public ::testing::Test {
 protected:
  NavigationTest() { harness.backend.symbol_index = fixture.shared(); }

  void open(const std::string& uri, const std::string& text) { harness.backend.documents->insert(uri, text); }

  Json definition(const std::string& uri, std::uint32_t line, std::uint32_t character) {
    return goto_definition(harness.backend, uri, Position{line, character});
  }

  IndexFixture fixture;
  BackendHarness harness;
  const fs::path defs = fixtures_dir() / "pipeline" / "definitions.txt";
  const std::string doc = "file:///mod/history/countries/TST.txt";
};

Json location(const std::string& uri, Range range) { return Json(Location{uri, range}); }

TEST_F(NavigationTest, NumberUnderMapKeyFindsTheState) {
  fixture.add(IndexKind::State, "42", defs.string(), on_line(1, 0, 5));
  open(doc, "capital = 42\n");
  const Json expected = Json::array({location(uri_of(defs), Range{{1, 0}, {1, 5}})});
  EXPECT_EQ(definition(doc, 0, 2), expected) << "cursor on the key";
  EXPECT_EQ(definition(doc, 0, 11), expected) << "cursor on the number";
  EXPECT_EQ(definition(doc, 0, 8), Json(nullptr)) << "cursor on the operator";
}

// An order of battle's divisions use its own template; other files get the
// template in force.
TEST_F(NavigationTest, TemplateOfTheAskingOrderOfBattle) {
  const std::string own = "/mod/history/units/ITA_1936.txt";
  const std::string later = "/mod/history/units/ITA_1939_nsb.txt";
  fixture.add(IndexKind::DivisionTemplate, "Celere", own, on_line(0, 0, 17))
      .add(IndexKind::DivisionTemplate, "Celere", later, on_line(0, 0, 17));
  const std::string text =
      "division_template = { name = Celere }\nunits = { division = { division_template = Celere } }\n";
  struct Case {
    std::string asking;
    std::string answer;
  };
  const Case cases[] = {{own, own}, {later, later}, {"/mod/history/units/ITA_1939.txt", later}};
  for (const Case& c : cases) {
    const std::string uri = "file://" + c.asking;
    open(uri, text);
    const Json got = definition(uri, 1, 45);
    ASSERT_TRUE(got.is_array()) << c.asking;
    ASSERT_EQ(got.size(), 1u) << c.asking;
    EXPECT_EQ(got[0]["uri"], "file://" + c.answer) << c.asking;
  }
}

TEST_F(NavigationTest, EveryKindOfTheNameInLookupOrder) {
  fixture.add(IndexKind::LocalisationKey, "my_idea", defs.string(), on_line(2, 0, 2));
  fixture.add(IndexKind::Idea, "my_idea", defs.string(), on_line(1, 0, 3));
  open(doc, "add_ideas = my_idea\n");
  const Json got = definition(doc, 0, 14);
  ASSERT_TRUE(got.is_array());
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0]["range"]["start"]["line"], 1) << "the idea first";
  EXPECT_EQ(got[1]["range"]["start"]["line"], 2) << "the localisation key last";
}

TEST_F(NavigationTest, NothingToFind) {
  open(doc, "a = b\n\n");
  EXPECT_EQ(definition(doc, 0, 0), Json(nullptr)) << "unknown name";
  EXPECT_EQ(definition(doc, 1, 0), Json(nullptr)) << "no entry under the cursor";
  EXPECT_EQ(definition("file:///mod/not_open.txt", 0, 0), Json(nullptr)) << "document not open";
  EXPECT_EQ(harness.backend.pending_tasks.load(), 0u);
}

TEST_F(NavigationTest, LocalisationReferenceUnderTheCursor) {
  fixture.add(IndexKind::ScriptedLocalisation, "GetName", defs.string(), on_line(0, 0, 2));
  fixture.add(IndexKind::LocalisationKey, "other_key", defs.string(), on_line(2, 0, 2));
  const std::string yml = "file:///mod/localisation/english/a_l_english.yml";
  open(yml, "l_english:\n key:0 \"[ROOT.GetName] and $other_key$\"\n");
  EXPECT_EQ(definition(yml, 1, 16).size(), 1u) << "on GetName";
  EXPECT_EQ(definition(yml, 1, 32).size(), 1u) << "inside the dollar reference";
  EXPECT_EQ(definition(yml, 1, 1), Json(nullptr)) << "outside every reference";
  EXPECT_EQ(definition(yml, 1, 11), Json(nullptr)) << "on ROOT: no such name";
}

// Ranges of other files are converted with their own text and never run past it.
TEST_F(NavigationTest, LocationsUseTheDefiningFilesText) {
  const std::string open_uri = "file:///mod/common/open.txt";
  open(open_uri, "\xC3\x84\xC3\x84 = 1\n");
  const std::vector<DefinitionLocation> found = {
      {SharedStr(defs.string()), LineColRange{0, 5, 0, 7}, IndexKind::Idea},       // after "ÄÄ = " on disk
      {SharedStr(defs.string()), LineColRange{0, 0, 0, 400}, IndexKind::Idea},     // past the line's end
      {SharedStr(defs.string()), LineColRange{90, 0, 95, 3}, IndexKind::Idea},     // past the last line
      {SharedStr("/mod/common/open.txt"), LineColRange{0, 4, 0, 5}, IndexKind::Idea},  // open in the editor
      {SharedStr("/nonexistent/x.txt"), LineColRange{3, 4, 3, 9}, IndexKind::Idea},   // unreadable
      {SharedStr(""), LineColRange{0, 0, 0, 1}, IndexKind::LeaderAbility},             // built in
  };
  const auto got = definitions_to_locations(found, harness.backend);
  ASSERT_EQ(got.size(), 5u);
  const std::string disk = read_file(defs);
  const Position end = end_of_text_position(disk);
  EXPECT_EQ(got[0].range, (Range{{0, 3}, {0, 5}}));
  EXPECT_EQ(got[1].range, (Range{{0, 0}, {0, 11}}));
  EXPECT_EQ(got[2].range, (Range{end, end}));
  EXPECT_EQ(got[3].uri, open_uri);
  EXPECT_EQ(got[3].range, (Range{{0, 2}, {0, 3}}));
  EXPECT_EQ(got[4].uri, "file:///nonexistent/x.txt");
  EXPECT_EQ(got[4].range, (Range{{3, 4}, {3, 9}}));
}

TEST(NavigationReferences, WholeWordOccurrences) {
  struct Case {
    const char* line;
    std::vector<std::uint32_t> starts;
  };
  const Case cases[] = {
      {"foo = yes", {0}},
      {"x = { foo }", {6}},
      {"(foo)", {1}},
      {"foo_bar", {}},
      {"foo.bar", {}},
      {"my-foo", {}},
      {"foo:0", {}},
      {"foofoo foo", {7}},
      {"\xC3\x84rger foo", {6}},         // UTF-16 columns
      {"\xF0\x9F\x98\x80 foo", {3}},     // a character of two code units
      {"\xC3\xA9" "foo", {}},             // a letter before it
      {"foo\xE2\x80\x99", {}},            // a typographic quote after it
      {"\"#foo\",foo=", {2, 7}},      // a hash inside quotes starts no comment
      {"foo = yes # foo", {0}},          // nor is a comment searched
      {"#foo,foo=", {}},
      {"a = \"x # foo\" # foo", {9}},
  };
  for (const auto& c : cases) {
    std::vector<std::uint32_t> starts;
    for (const Range& r : find_word_occurrences(c.line, "foo")) {
      EXPECT_EQ(r.end.character, r.start.character + 3) << c.line;
      starts.push_back(r.start.character);
    }
    EXPECT_EQ(starts, c.starts) << c.line;
  }
}

// The spellings that read the variable "t" (or "global.t") at its sites in
// a script, a localisation and an interface file: every dotted part before
// the last is a scope, so "t" is read as the last part and where it holds
// the scope of a later one; "global.t" is a name of its own, also after
// "var:"; a localisation comment holds no site.
TEST(NavigationReferences, VariableSpellings) {
  struct Case {
    const char* path;
    const char* line;
    std::vector<std::uint32_t> starts;
    const char* name = "t";
  };
  const char* const yml = "/mod/localisation/english/a_l_english.yml";
  const Case cases[] = {
      {"/mod/common/a.txt", "has_variable = t", {15}},
      {"/mod/common/a.txt", "has_variable = ROOT.t", {20}},
      {"/mod/common/a.txt", "has_variable = PREV.FROM.t", {25}},
      {"/mod/common/a.txt", "has_variable = GER.t", {19}},
      {"/mod/common/a.txt", "has_variable = global.t", {}},
      {"/mod/common/a.txt", "a = var:t", {8}},
      {"/mod/common/a.txt", "a = var:ROOT.t", {13}},
      {"/mod/common/a.txt", "check_variable = { t@GER > t^0 }", {19, 27}},
      {"/mod/common/a.txt", "has_variable = my_event.1.t", {26}},
      {"/mod/common/a.txt", "has_variable = ger.t", {19}},
      {"/mod/common/a.txt", "a = other:t", {}},
      {"/mod/common/a.txt", "t = 1", {}},
      // A scope chain before the variable.
      {"/mod/common/a.txt", "check_variable = { s > my_target.t }", {33}},
      {"/mod/common/a.txt", "add_to_variable = { my_target.t = 1 }", {30}},
      {"/mod/common/a.txt", "set_variable = { x = my_s.t }", {26}},
      // A variable that holds the scope of a later part.
      {"/mod/common/a.txt", "set_variable = { x = t.my_v }", {21}},
      {"/mod/common/a.txt", "check_variable = { t.num_of_factories > 1 }", {19}},
      {"/mod/common/a.txt", "has_variable = ROOT.t.t", {20, 22}},
      {"/mod/common/a.txt", "a = var:t.my_v", {8}},
      {"/mod/common/a.txt", "has_variable = global.t.x", {}},
      {"/mod/common/a.txt", "has_variable = global.t.x", {22}, "global.t"},
      // "var:global.t" is the global variable.
      {"/mod/common/a.txt", "add_to_variable = { other = var:global.t }", {}},
      {"/mod/common/a.txt", "set_variable = { var:global.t = 3 }", {}},
      {"/mod/common/a.txt", "check_variable = { x > var:global.t }", {}},
      {"/mod/common/a.txt", "set_variable = { var = var:global.t value = 1 }", {}},
      {"/mod/common/a.txt", "add_to_variable = { other = var:global.t }", {39}, "global.t"},
      {"/mod/common/a.txt", "set_variable = { var:global.t = 3 }", {28}, "global.t"},
      {"/mod/common/a.txt", "check_variable = { x > var:global.t }", {34}, "global.t"},
      {"/mod/common/a.txt", "set_variable = { var = var:global.t value = 1 }", {34}, "global.t"},
      {yml, " k:0 \"[?t] [?t|0] [?ROOT.t|0]\"", {8, 13, 25}},
      {yml, " my_event.1.t:0 \"t [?my_event.1.t] [?tt]\"", {32}},
      {yml, " k:0 \"[?my_target.t|+0] [?SWI.t.GetNameDef]\"", {18, 30}},
      {yml, " k:0 \"[?global.t]\"", {15}, "global.t"},
      // A variable holding the scope of a text command.
      {yml, " k:0 \"[t.GetName] [ROOT.t.GetNameDef] [t] [t.x.GetName]\"", {7, 24, 43}},
      {"/mod/common/a.txt", "a = \"[t.GetName]\"", {6}},
      // Other places the game reads a variable.
      {"/mod/common/a.txt", "TIME = [?ROOT.t]", {14}},
      {"/mod/common/a.txt", "seller_tags = { SWI.t }", {20}},
      {"/mod/common/a.txt", "random_list = { t = { a = 1 } }", {16}},
      // Where the game database gives a number: a key anywhere, an item only
      // directly inside its entry's block.
      {"/mod/common/a.txt", "add_threat = t", {13}},
      {"/mod/common/a.txt", "for_loop_effect = { end = t }", {26}},
      {"/mod/common/a.txt", "end = t", {}},
      {"/mod/common/a.txt", "for_loop_effect = { if = { end = t } }", {}},
      // Compared, under any key; a number or a date there is no variable.
      {"/mod/common/a.txt", "a < t", {4}},
      {"/mod/common/a.txt", "limit = { a >= t }", {15}},
      {"/mod/common/a.txt", "a != t", {}},
      {"/mod/common/a.txt", "a > ROOT", {}, "ROOT"},
      {"/mod/common/a.txt", "date > 1939.1.1", {}, "1"},
      // A typed target after the name, a typed temporary and a typed
      // variable behind a scope.
      {"/mod/common/a.txt", "set_variable = { x@var:t = 1 }", {23}},
      {"/mod/common/a.txt", "a = y@var:t", {10}},
      {"/mod/common/a.txt", "set_temp_variable = { x = t@var:t }", {26, 32}},
      {"/mod/common/a.txt", "random_list = { temp_var:t = { a = 1 } }", {25}},
      {"/mod/common/a.txt", "check_variable = { THIS = ROOT.var:t }", {35}},
      // The career profile's operation sets its key, not its value.
      {"/mod/common/a.txt", "career_profile_set_temp_variable = { t = t }", {37}},
      // Where the game takes a scope target: a key anywhere, an item only
      // directly inside its entry's block.
      {"/mod/common/a.txt", "is_ally_with = t", {15}},
      {"/mod/common/a.txt", "tag = t", {6}},
      {"/mod/common/a.txt", "create_unit = { owner = t }", {24}},
      {"/mod/common/a.txt", "add_to_war = { enemy = t if = { enemy = t } } enemy = t", {23}},
      // A loop's own names of its temporary variables.
      {"/mod/common/a.txt", "for_loop_effect = { value = t }", {28}},
      {"/mod/common/a.txt", "for_each_loop = { array = a value = t }", {36}},
      {"/mod/common/a.txt", "value = t", {}},
      // Comments, and a "#" inside the value.
      {yml, "# [?t] only a comment", {}},
      {yml, "  # [?t]", {}},
      {yml, " k:0 \"x\" # [?t]", {}},
      {yml, " k:0 \"a # [?t]\" # [?t]", {12}},
      {yml, " k:0 \"a \\\"q\\\" [?t]\" # [?t]", {16}},
      {"/mod/interface/a.gui", "text = \"[?t]\" # [?t]", {10}},
  };
  for (const auto& c : cases) {
    std::vector<std::uint32_t> starts;
    for (const VariableSite& site : variable_sites(c.path, c.line, nullptr, c.name)) {
      EXPECT_EQ(site.range.end.character, site.range.start.character + 1) << c.line;
      starts.push_back(site.range.start.character);
    }
    EXPECT_EQ(starts, c.starts) << c.name << " in " << c.line;
  }
}

// Whether a position names a variable, for every feature alike: a value
// read or a text's ("[?...]") names one only when it can and the index
// knows the name; the variable's own name item and "var:" need no such
// knowledge. A spelling of a tag is a variable where no such tag exists
// (here only GER does).
TEST(NavigationReferences, APositionNamesAVariable) {
  struct Case {
    const char* line;
    const char* at;                 // the text the cursor stands on (its second character)
    std::set<std::string> known;    // names with occurrences in the index
    std::optional<std::string> name;
  };
  const std::set<std::string> all = {"my_tag", "GER", "TST_c", "my_v", "my_x", "GDP"};
  const Case cases[] = {
      {"set_variable = { my_tag = GER }", "GER", all, std::nullopt},
      {"set_variable = { my_tag = GER }", "my_tag", {}, "my_tag"},
      {"set_variable = { GER = 1 }", "GER", all, std::nullopt},
      {"set_variable = { GDP = 1 }", "GDP", {}, "GDP"},
      {"has_variable = GDP", "GDP", {}, "GDP"},
      {"set_variable = { var = XP1 value = 3 }", "XP1", {}, "XP1"},
      {"a = var:GDP", "GDP", {}, "GDP"},
      {"add_to_variable = { my_v = GDP }", "GDP", {}, std::nullopt},
      {"add_to_variable = { my_v = GDP }", "GDP", all, "GDP"},
      {"a = \"[?GDP]\"", "GDP", all, "GDP"},
      {"a = \"[?GDP.GetName]\"", "GDP", all, "GDP"},
      {"a = \"[?global.GER]\"", "GER", all, std::nullopt},
      {"set_variable = { seat = TST_c }", "TST_c", {}, std::nullopt},
      {"set_variable = { seat = TST_c }", "TST_c", all, "TST_c"},
      {"set_variable = { var = a value = my_v }", "my_v", {}, std::nullopt},
      {"set_variable = { var = a value = my_v }", "my_v", all, "my_v"},
      {"cost = my_v", "my_v", {}, std::nullopt},
      {"cost = my_v", "my_v", all, "my_v"},
      {"add_political_power = ROOT.my_v", "my_v", all, "my_v"},
      {"set_country_flag = my_v", "my_v", all, std::nullopt},
      {"has_variable = my_x", "my_x", {}, "my_x"},
      {"a = var:my_x", "my_x", {}, "my_x"},
      {"a = \"[?my_x]\"", "my_x", {}, std::nullopt},
      {"a = \"[?my_x]\"", "my_x", all, "my_x"},
      {"a = \"[?GER.GetName]\"", "GER", all, std::nullopt},
      {"a = \"[my_v.GetName]\"", "my_v", {}, std::nullopt},
      {"a = \"[my_v.GetName]\"", "my_v", all, "my_v"},
      {"random_list = { my_v = { a = 1 } }", "my_v", {}, std::nullopt},
      {"random_list = { my_v = { a = 1 } }", "my_v", all, "my_v"},
      {"for_loop_effect = { end = my_v }", "my_v", {}, std::nullopt},
      {"for_loop_effect = { end = my_v }", "my_v", all, "my_v"},
      {"a < my_v", "my_v", all, "my_v"},
      // A loop's name of its temporary variable is the variable's own name.
      {"for_loop_effect = { value = my_x }", "my_x", {}, "my_x"},
      // A part that holds the scope of the variable is one only when known:
      // an event target is none.
      {"add_to_variable = { my_t.my_v = 1 }", "my_t", {}, std::nullopt},
      {"add_to_variable = { my_t.my_v = 1 }", "my_t", {"my_t"}, "my_t"},
      {"add_to_variable = { my_t.my_v = 1 }", "my_v", {}, "my_v"},
      {"a = \"[?my_t.my_v]\"", "my_t", {}, std::nullopt},
      {"a = \"[?my_t.my_v]\"", "my_t", {"my_t"}, "my_t"},
      // A scope target is read; a typed name needs no knowledge.
      {"is_ally_with = my_v", "my_v", {}, std::nullopt},
      {"is_ally_with = my_v", "my_v", all, "my_v"},
      {"set_variable = { my_v@var:my_x = 1 }", "my_x", {}, "my_x"},
      {"random_list = { temp_var:my_x = { a = 1 } }", "my_x", {}, "my_x"},
      {"check_variable = { THIS = ROOT.var:my_x }", "my_x", {}, "my_x"},
      {"career_profile_set_temp_variable = { my_x = my_v }", "my_x", {}, "my_x"},
      {"career_profile_set_temp_variable = { my_x = my_v }", "my_v", all, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string line = c.line;
    const Position at{0, static_cast<std::uint32_t>(line.rfind(c.at) + 1)};
    const KnownVariable known{[&](std::string_view name) { return c.known.contains(std::string(name)); },
                              [](std::string_view name) { return name == "GER" || name == "global.GER"; }};
    const auto found = variable_named_at("/mod/common/a.txt", line, nullptr, at, known);
    EXPECT_EQ(found ? std::optional(found->name) : std::nullopt, c.name) << c.line << " at " << c.at;
  }
}

TEST(NavigationReferences, LinesAndLineEnds) {
  const auto got = find_word_occurrences("a\r\nfoo\r\nb foo\r\nfoo", "foo");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].start, (Position{1, 0}));
  EXPECT_EQ(got[1].start, (Position{2, 2}));
  EXPECT_EQ(got[1].end, (Position{2, 5})) << "the carriage return is not part of the line";
  EXPECT_EQ(got[2].start, (Position{3, 0})) << "a last line without a line feed counts";
  EXPECT_TRUE(find_word_occurrences("foo", "").empty());
}

TEST(NavigationReferences, CollectFilesWalksDepthFirst) {
  const fs::path root = fs::temp_directory_path() / ("qmk_collect_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "common" / "deep");
  fs::create_directories(root / ".git");
  for (const char* f : {"a.txt", "b.LUA", "common/c.YML", "common/deep/d.gui", ".git/e.txt", "common/.txt"})
    std::ofstream(root / f) << "x";
  const std::string_view exts[] = {"txt", "yml", "gui"};
  std::vector<std::string> got;
  for (const auto& p : collect_files(root, exts, nullptr, false)) got.push_back(fs::relative(p, root).generic_string());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{".git/e.txt", "a.txt", "common/c.YML", "common/deep/d.gui"}));
  got.clear();
  for (const auto& p : collect_files(root, exts, nullptr, true)) got.push_back(fs::relative(p, root).generic_string());
  EXPECT_EQ(std::count(got.begin(), got.end(), ".git/e.txt"), 0);
  fs::remove_all(root);
}

TEST_F(NavigationTest, ReferencesSearchTheNamedWorkspaceUntilStopped) {
  const fs::path root = fs::temp_directory_path() / ("qmk_refs_root_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "common");
  std::ofstream(root / "common" / "a.txt") << "x = foo\n";
  const std::string uri = uri_of(root / "common" / "a.txt");
  open(uri, "foo = yes\n");
  std::stop_source stopped;
  stopped.request_stop();
  struct Case {
    const char* name;
    std::optional<std::string> workspace;
    std::stop_token stop;
    std::size_t found;  // 0 for a null answer
  };
  const Case cases[] = {
      {"named workspace", fs::canonical(root).generic_string(), {}, 1},
      {"no workspace: the working folder is not searched", std::nullopt, {}, 0},
      {"stopped", fs::canonical(root).generic_string(), stopped.get_token(), 0},
  };
  const fs::path cwd = fs::current_path();
  fs::current_path(root);
  for (const auto& c : cases) {
    harness.backend.config->set_workspace_root(c.workspace);
    const Json got = references(harness.backend, uri, Position{0, 1}, c.stop);
    if (c.found == 0) EXPECT_EQ(got, Json(nullptr)) << c.name;
    else EXPECT_EQ(got.size(), c.found) << c.name << " " << got.dump();
  }
  fs::current_path(cwd);
  fs::remove_all(root);
}

TEST(NavigationSymbolQuery, Matches) {
  struct Case {
    const char* query;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"", "national_focus", true},     {"nf", "national_focus", true},   {"focus", "national_focus", true},
      {"xyz", "national_focus", false}, {"nal_f", "NATIONAL_FOCUS", true}, {"abc", "ab", false},
      {"", "", true},                   {"ac", "abc", true},              {"ca", "abc", false},
      {"f\xC3\xA9", "caf\xC3\xA9", true}, {"\xC3\xA9", "CAF\xC3\x89", false}, {"\xC3\xA4" "b", "\xC3\x84x\xC3\xA4yB", true},
      {"a", "\xC3\xA1", false},           {"\xE2\x80\x94", "a \xE2\x80\x94 b", true}, {"ab", "\xC3\xA1" "B", false},
  };
  for (const auto& c : cases) EXPECT_EQ(matches_symbol_query(c.query, c.name), c.matches) << c.query << " / " << c.name;
}

class FormattingTest : public NavigationTest {};

TEST_F(FormattingTest, OneEditOverTheWholeDocument) {
  struct Case {
    const char* uri;
    const char* text;
    bool edited;
    Position end;
  };
  const Case cases[] = {
      {"file:///m/map/a.csv", "a;b\nc;d", true, {1, 3}},
      {"file:///m/map/a.csv", "a;b\nc;d\n", true, {2, 0}},
      {"file:///m/map/a.csv", "", true, {0, 0}},
      {"file:///m/map/a.csv", "\xC3\x84;b\r\n", true, {1, 0}},
      {"file:///m/loc/a_l_english.yml", "\xEF\xBB\xBFl_english:\n\tkey:0 \"x\"\n", true, {2, 0}},
      {"file:///m/loc/a_l_english.YML", "l_english:\n", true, {1, 0}},
      {"file:///m/common/a.txt", "a = b\n", false, {}},
  };
  for (const auto& c : cases) {
    open(c.uri, c.text);
    const Json got = format_document(harness.backend, c.uri);
    if (!c.edited) {
      EXPECT_EQ(got, Json(nullptr)) << c.uri;
      continue;
    }
    ASSERT_TRUE(got.is_array()) << c.uri;
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["range"], Json(Range{{0, 0}, c.end})) << c.uri << " " << c.text;
    EXPECT_TRUE(got[0]["newText"].is_string());
  }
  EXPECT_EQ(format_document(harness.backend, "file:///m/map/closed.csv"), Json(nullptr));
  EXPECT_EQ(harness.backend.pending_tasks.load(), 0u);
}

}  // namespace
}  // namespace qmk::test
