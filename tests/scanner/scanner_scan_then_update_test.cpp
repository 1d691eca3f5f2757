// Updates after (and during) the start-up scan leave what a fresh scan of the
// same files gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "index/definition_lookup.h"
#include "index/reverse_file_maps.h"
#include "index/scan_roots.h"
#include "index/symbol_index.h"
#include "parser/parser.h"
#include "scanner/full_scan.h"
#include "scanner/incremental_update.h"
#include "scanner/scan_files.h"
#include "support/paths.h"
#include "support/temp_tree.h"

namespace qmk {
namespace {

// Calls `hook` once, after the first line that contains `after`; the scan
// logs each task's line right after its store.
class HookedMessages final : public ScanMessageSink {
 public:
  HookedMessages(std::string after, std::function<void()> hook) : after_(std::move(after)), hook_(std::move(hook)) {}
  void log(MessageType, std::string_view text) override {
    if (hook_ && !after_.empty() && text.find(after_) != std::string_view::npos) std::exchange(hook_, {})();
  }
  void show(MessageType, std::string_view) override {}

 private:
  std::string after_;
  std::function<void()> hook_;
};

// A game root "g" and a workspace root "w" in a fresh folder.
class ScanThenUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.make_dir("g");
    tree_.make_dir("w");
    roots_ = {tree_.key() + "/g", tree_.key() + "/w"};
  }
  void TearDown() override { set_scan_roots({}); }

  std::string write(const std::string& relative, const std::string& text) {
    return tree_.write(relative, text).string();
  }
  // The start-up scan over the roots, with `replace_paths` from the
  // workspace's descriptor; `messages` hears the scan's lines. The start-up
  // re-indexes the open documents (`before_rebuild`) before it rebuilds the
  // reverse maps.
  void scan(SymbolIndex& index, std::vector<std::string> replace_paths = {}, ScanMessageSink* messages = nullptr,
            const std::function<void()>& before_rebuild = {}) {
    set_scan_roots(roots_, replace_paths);
    const ScanFileMap files = collect_scan_files(roots_, SCAN_EXTENSIONS, nullptr, replace_paths);
    ThreadScanExecutor executor(2);
    HookedMessages quiet("", {});
    run_full_scan(index, FullScanInput{roots_, true, &files, {}, {}}, executor, messages ? *messages : quiet);
    if (before_rebuild) before_rebuild();
    rebuild_file_index(index);
  }

  test::TempTree tree_;
  std::vector<std::string> roots_;
};

template <class R>
std::vector<std::string> layer_files(const KindMap<R>& map, std::string_view name) {
  std::vector<std::string> out;
  if (auto value = map.get(name))
    for (const R& layer : value->layers()) out.emplace_back(layer.file.view());
  return out;
}

// One kind whose name the game defines and the workspace overrides.
struct OverrideCase {
  const char* label;
  std::string game_file;  // below the root
  std::string game_text;
  std::string mod_file;
  std::string mod_text;
  std::string name;
  std::function<std::vector<std::string>(const SymbolIndex&, std::string_view)> files_of;
};

class OverrideRemoved : public ScanThenUpdate, public ::testing::WithParamInterface<OverrideCase> {};

// After the scan the name has both files' layers; once the override is
// saved away, the game's definition is the one in force again, as a fresh
// start would give, and a second save of the override brings it back on top.
TEST_P(OverrideRemoved, BringsBackTheOverriddenDefinition) {
  const OverrideCase& c = GetParam();
  const std::string game = write("g/" + c.game_file, c.game_text);
  const std::string mod = write("w/" + c.mod_file, c.mod_text);
  SymbolIndex index;
  scan(index);
  EXPECT_EQ(c.files_of(index, c.name), (std::vector<std::string>{game, mod}));

  write("w/" + c.mod_file, "# override removed");
  update_index_from_text(index, mod, "# override removed");
  EXPECT_EQ(c.files_of(index, c.name), std::vector<std::string>{game});

  write("w/" + c.mod_file, c.mod_text);
  update_index_from_text(index, mod, c.mod_text);
  EXPECT_EQ(c.files_of(index, c.name), (std::vector<std::string>{game, mod}));
}

template <class R>
std::function<std::vector<std::string>(const SymbolIndex&, std::string_view)> files_in(KindMap<R> SymbolIndex::*map) {
  return [map](const SymbolIndex& index, std::string_view name) { return layer_files(index.*map, name); };
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OverrideRemoved,
    ::testing::Values(
        OverrideCase{"ScriptedEffect", "common/scripted_effects/a.txt", "shared_effect = { }",
                     "common/scripted_effects/b.txt", "shared_effect = { }", "shared_effect",
                     files_in(&SymbolIndex::scripted_effects)},
        OverrideCase{"Event", "events/a.txt", "country_event = { id = ev.1 }", "events/b.txt",
                     "country_event = { id = ev.1 }", "ev.1", files_in(&SymbolIndex::events)},
        OverrideCase{"Idea", "common/ideas/a.txt", "ideas = { country = { my_idea = { } } }", "common/ideas/b.txt",
                     "ideas = { country = { my_idea = { } } }", "my_idea", files_in(&SymbolIndex::ideas)},
        OverrideCase{"Trait", "common/country_leader/a.txt", "leader_traits = { brave = { } }",
                     "common/unit_leader/b.txt", "leader_traits = { brave = { } }", "brave",
                     files_in(&SymbolIndex::traits)},
        OverrideCase{"Technology", "common/technologies/a.txt", "technologies = { t1 = { } }",
                     "common/technologies/b.txt", "technologies = { t1 = { } }", "t1",
                     files_in(&SymbolIndex::technologies)},
        OverrideCase{"CountryTag", "common/country_tags/a.txt", "AAA = \"countries/a.txt\"",
                     "common/country_tags/b.txt", "AAA = \"countries/a.txt\"", "AAA",
                     files_in(&SymbolIndex::country_tags)},
        OverrideCase{"LocalisationKey", "localisation/a_l_english.yml", "l_english:\n KEY:0 \"g\"\n",
                     "localisation/b_l_english.yml", "l_english:\n KEY:0 \"w\"\n", "KEY",
                     files_in(&SymbolIndex::localisation_keys)},
        OverrideCase{"StrategicRegion", "map/strategicregions/a.txt", "strategic_region = { id = 7 name = G }",
                     "map/strategicregions/b.txt", "strategic_region = { id = 7 name = W }", "7",
                     [](const SymbolIndex& index, std::string_view) {
                       std::vector<std::string> out;
                       if (auto value = index.strategic_region_layers.get(7u))
                         for (const auto& layer : value->layers()) out.emplace_back(layer.file.view());
                       // The region readers see is the last layer's.
                       const auto current = index.strategic_regions.get(7u);
                       if (!current || out.empty() || current->file.view() != out.back()) out.push_back("(stale)");
                       return out;
                     }}),
    [](const auto& info) { return std::string(info.param.label); });

// Two files of one root define a name: removing the later one leaves the
// earlier one's definition, as a fresh scan of the remaining file gives.
TEST_F(ScanThenUpdate, TwoFilesOfOneRootKeepTheirLayers) {
  const std::string a = write("w/common/scripted_effects/a.txt", "shared_effect = { }");
  const std::string b = write("w/common/scripted_effects/b.txt", "shared_effect = { }");
  const std::string la = write("w/localisation/a_l_english.yml", "l_english:\n KEY:0 \"a\"\n");
  const std::string lb = write("w/localisation/b_l_english.yml", "l_english:\n KEY:0 \"b\"\n");
  SymbolIndex index;
  scan(index);
  EXPECT_EQ(layer_files(index.scripted_effects, "shared_effect"), (std::vector<std::string>{a, b}));
  EXPECT_EQ(layer_files(index.localisation_keys, "KEY"), (std::vector<std::string>{la, lb}));

  std::filesystem::remove(b);
  purge_file_from_index(index, b);
  std::filesystem::remove(lb);
  purge_file_from_index(index, lb);
  EXPECT_EQ(layer_files(index.scripted_effects, "shared_effect"), std::vector<std::string>{a});
  EXPECT_EQ(layer_files(index.localisation_keys, "KEY"), std::vector<std::string>{la});
}

// Templates come from orders of battle and from the effects that create
// them; an edit or a deletion of an effect file updates its templates alone.
TEST_F(ScanThenUpdate, DivisionTemplatesOfOrdersOfBattleAndEffects) {
  const std::string oob = write("w/history/units/SWI_1936.txt", "division_template = { name = \"Infantry\" }");
  const std::string effects = write("w/common/scripted_effects/SWI.txt",
                                    "SWI_militia = { if = { division_template = { name = \"Militia\" } } }");
  const std::string focus = write("w/common/national_focus/AST.txt",
                                  "focus_tree = { focus = { completion_reward = { division_template = { name = Rats "
                                  "} } } }");
  write("w/common/ideas/x.txt", "ideas = { country = { x = { on_add = { division_template = { name = NotHere } } } } }");
  SymbolIndex index;
  scan(index);
  EXPECT_EQ(layer_files(index.division_templates, "Infantry"), std::vector<std::string>{oob});
  EXPECT_EQ(layer_files(index.division_templates, "Militia"), std::vector<std::string>{effects});
  EXPECT_EQ(layer_files(index.division_templates, "Rats"), std::vector<std::string>{focus});
  EXPECT_FALSE(index.division_templates.contains(std::string_view("NotHere")));

  update_index_from_text(index, effects, "SWI_militia = { division_template = { name = \"Militia 2\" } }");
  EXPECT_FALSE(index.division_templates.contains(std::string_view("Militia")));
  EXPECT_EQ(layer_files(index.division_templates, "Militia 2"), std::vector<std::string>{effects});
  std::filesystem::remove(focus);
  purge_file_from_index(index, focus);
  EXPECT_FALSE(index.division_templates.contains(std::string_view("Rats")));
  EXPECT_EQ(layer_files(index.division_templates, "Infantry"), std::vector<std::string>{oob});
}

// Which file answers definition on a template name: the order of battle
// asked from when it defines the name, else the last order of battle that
// defines it; a template an effect creates answers only when no order of
// battle defines it.
struct TemplateInForceCase {
  const char* label;
  std::vector<std::pair<std::string, std::string>> files;  // below the fixture, in order
  std::optional<std::size_t> answer;                       // index into `files`
  std::optional<std::size_t> asked_from = std::nullopt;    // index into `files`
};

class TemplateInForce : public ScanThenUpdate, public ::testing::WithParamInterface<TemplateInForceCase> {};

TEST_P(TemplateInForce, TheOrderOfBattleDefinesIt) {
  const TemplateInForceCase& c = GetParam();
  std::vector<std::string> paths;
  for (const auto& [file, text] : c.files) paths.push_back(write(file, text));
  SymbolIndex index;
  scan(index);
  auto answers = [&] {
    std::vector<std::string> out;
    const std::string from = c.asked_from ? paths[*c.asked_from] : std::string();
    for (const DefinitionLocation& d : find_definitions(index, "Divisione Celere", from))
      if (d.kind == IndexKind::DivisionTemplate) out.emplace_back(d.file.view());
    return out;
  };
  const std::vector<std::string> expected =
      c.answer ? std::vector<std::string>{paths[*c.answer]} : std::vector<std::string>{};
  EXPECT_EQ(answers(), expected) << "after the scan";
  // Saving every file unchanged, in either order, changes nothing.
  for (std::size_t i = 0; i < paths.size(); ++i) update_index_from_text(index, paths[i], c.files[i].second);
  EXPECT_EQ(answers(), expected) << "after saving in file order";
  for (std::size_t i = paths.size(); i-- > 0;) update_index_from_text(index, paths[i], c.files[i].second);
  EXPECT_EQ(answers(), expected) << "after saving in reverse order";
}

const std::string kOobTemplate = "division_template = {\n  name = \"Divisione Celere\"\n}\n";
const std::string kFocusCreates =
    "focus_tree = { focus = { completion_reward = { division_template = { name = \"Divisione Celere\" } } } }\n";
const std::string kEffectCreates = "make_celere = { division_template = { name = \"Divisione Celere\" } }\n";

INSTANTIATE_TEST_SUITE_P(
    ScanThenUpdate, TemplateInForce,
    ::testing::Values(
        TemplateInForceCase{"FocusOfTheSameRoot",
                            {{"g/history/units/ITA_1936.txt", kOobTemplate},
                             {"g/common/national_focus/italy.txt", kFocusCreates}},
                            0},
        TemplateInForceCase{"EffectOfALaterRoot",
                            {{"g/history/units/ITA_1936.txt", kOobTemplate},
                             {"w/common/scripted_effects/celere.txt", kEffectCreates}},
                            0},
        TemplateInForceCase{"EffectsOfBothRoots",
                            {{"g/common/national_focus/italy.txt", kFocusCreates},
                             {"w/history/units/ITA_1936.txt", kOobTemplate},
                             {"w/common/scripted_effects/celere.txt", kEffectCreates}},
                            1},
        TemplateInForceCase{"OrderOfBattleOfALaterRoot",
                            {{"g/history/units/ITA_1936.txt", kOobTemplate},
                             {"w/history/units/ITA_1939.txt", kOobTemplate}},
                            1},
        TemplateInForceCase{"OnlyAnEffectCreatesIt",
                            {{"w/common/national_focus/italy.txt", kFocusCreates}},
                            0},
        TemplateInForceCase{"EffectsOfTwoRootsCreateIt",
                            {{"g/common/national_focus/italy.txt", kFocusCreates},
                             {"w/common/scripted_effects/celere.txt", kEffectCreates}},
                            1},
        TemplateInForceCase{"AskedFromTheOrderOfBattleThatDefinesIt",
                            {{"g/history/units/ITA_1936.txt", kOobTemplate},
                             {"g/history/units/ITA_1939_nsb.txt", kOobTemplate}},
                            0,
                            0},
        TemplateInForceCase{"AskedFromAnOrderOfBattleWithoutIt",
                            {{"g/history/units/ITA_1936.txt", kOobTemplate},
                             {"g/history/units/ITA_1939_nsb.txt", kOobTemplate},
                             {"g/history/units/ITA_1939.txt", "units = { }\n"}},
                            1,
                            2},
        TemplateInForceCase{"AskedFromAnEffectThatCreatesIt",
                            {{"g/history/units/ITA_1936.txt", kOobTemplate},
                             {"g/common/scripted_effects/celere.txt", kEffectCreates}},
                            0,
                            1}),
    [](const ::testing::TestParamInfo<TemplateInForceCase>& info) { return std::string(info.param.label); });

// The game's own templates that focuses or effects also create: each name
// an order of battle defines answers that order of battle.
TEST(GameTemplates, OrdersOfBattleStayInForce) {
  QMK_REQUIRE_GAME();
  const std::vector<std::string> roots{test::game_dir().string()};
  set_scan_roots(roots, {});
  const ScanFileMap files = collect_scan_files(roots, SCAN_EXTENSIONS, nullptr, {});
  ThreadScanExecutor executor(2);
  HookedMessages quiet("", {});
  SymbolIndex index;
  run_full_scan(index, FullScanInput{roots, true, &files, {}, {}}, executor, quiet);
  set_scan_roots({});

  std::size_t both = 0;
  for (const SharedStr& name : index.division_templates.keys()) {
    const auto value = index.division_templates.get(name.view());
    if (!value) continue;
    bool created = false;
    bool defined = false;
    for (const DivisionTemplateRecord& layer : value->layers())
      (layer.file.view().find("/history/units/") == std::string_view::npos ? created : defined) = true;
    if (!created || !defined) continue;
    ++both;
    const auto answers = find_definitions(index, name.view());
    ASSERT_FALSE(answers.empty()) << name.view();
    EXPECT_NE(answers.back().file.view().find("/history/units/"), std::string_view::npos)
        << name.view() << " answers " << answers.back().file.view();
  }
  EXPECT_GE(both, 14u);
  // Four Italian orders of battle define it and a focus creates it.
  const auto celere = find_definitions(index, "Divisione Celere");
  ASSERT_EQ(celere.size(), 1u);
  EXPECT_NE(celere[0].file.view().find("/history/units/ITA_19"), std::string_view::npos) << celere[0].file.view();
}

// The game's list of keys its localisation check passes over: the
// workspace's list replaces it, an edit replaces its keys, a deletion drops them.
TEST_F(ScanThenUpdate, IgnoredLocalisationKeys) {
  write("g/localisation/ignored_loc_keys.txt", "# keys\ngame.1.t\n");
  write("g/localisation/english/a_l_english.yml", "l_english:\n KEY:0 \"a\"\n");
  SymbolIndex index;
  scan(index);
  EXPECT_TRUE(index.ignored_localisation_keys.contains(std::string_view("game.1.t")));
  EXPECT_FALSE(index.localisation_keys.contains(std::string_view("game.1.t")));

  const std::string mod = write("w/localisation/ignored_loc_keys.txt", "mod.1.t\n");
  SymbolIndex replaced;
  scan(replaced);
  EXPECT_EQ(layer_files(replaced.ignored_localisation_keys, "mod.1.t"), std::vector<std::string>{mod});
  EXPECT_FALSE(replaced.ignored_localisation_keys.contains(std::string_view("game.1.t")));

  update_index_from_text(replaced, mod, "mod.2.t\n");
  EXPECT_FALSE(replaced.ignored_localisation_keys.contains(std::string_view("mod.1.t")));
  EXPECT_EQ(layer_files(replaced.ignored_localisation_keys, "mod.2.t"), std::vector<std::string>{mod});
  std::filesystem::remove(mod);
  purge_file_from_index(replaced, mod);
  EXPECT_FALSE(replaced.ignored_localisation_keys.contains(std::string_view("mod.2.t")));
}

// A list reached through a link is not read, as the walk follows no link:
// the game's list stays the one in force.
TEST_F(ScanThenUpdate, IgnoredLocalisationKeysBehindALinkAreNotRead) {
  struct Case {
    const char* label;
    std::string link;    // below the workspace
    std::string target;  // below the fixture
    bool folder;
  };
  write("g/localisation/ignored_loc_keys.txt", "game.1.t\n");
  write("outside/localisation/ignored_loc_keys.txt", "linked.1.t\n");
  const Case cases[] = {
      {"linked localisation folder", "localisation", "outside/localisation", true},
      {"linked list", "localisation/ignored_loc_keys.txt", "outside/localisation/ignored_loc_keys.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::filesystem::path link = tree_.path("w/" + c.link);
    std::filesystem::create_directories(link.parent_path());
    if (c.folder) std::filesystem::create_directory_symlink(tree_.path(c.target), link);
    else std::filesystem::create_symlink(tree_.path(c.target), link);
    SymbolIndex index;
    scan(index);
    EXPECT_FALSE(index.ignored_localisation_keys.contains(std::string_view("linked.1.t")));
    EXPECT_TRUE(index.ignored_localisation_keys.contains(std::string_view("game.1.t")));
    std::filesystem::remove(link);
  }
}

// The event names the index lists for a file, sorted.
std::vector<std::string> event_names(const SymbolIndex& index) {
  std::vector<std::string> out;
  for (const SharedStr& name : index.events.keys()) out.emplace_back(name.view());
  std::sort(out.begin(), out.end());
  return out;
}

// When the editor's change of an open document reaches the index.
struct EditDuringScanCase {
  const char* label;
  std::string hook_after;  // a scan line after which the edit arrives; empty: before the scan
};

class EditDuringScan : public ScanThenUpdate, public ::testing::WithParamInterface<EditDuringScanCase> {
 protected:
  SymbolIndex index_;
};

// An open document edited while the start-up scan runs: after the scan and
// the re-index of the open documents, the index holds the editor's text of
// that file and the disk text of the others, nothing of the file's old text.
TEST_P(EditDuringScan, LeavesNoDefinitionOfTheDiskText) {
  const std::string disk = "country_event = { id = qmkrace.1 } country_event = { id = qmkrace.2 }";
  const std::string edited = "country_event = { id = qmkrace.1 } country_event = { id = qmkrace.3 }";
  const std::string path = write("w/events/race.txt", disk);
  write("g/events/game.txt", "country_event = { id = game.1 }");
  const auto edit = [&] {
    auto parsed = std::make_shared<const ParsedFile>(parse_script(std::make_shared<const std::string>(edited)));
    update_index_for_document(index_, path, edited, parsed);
  };
  if (GetParam().hook_after.empty()) {
    set_scan_roots(roots_);
    edit();
  }
  HookedMessages messages(GetParam().hook_after, edit);
  scan(index_, {}, &messages, [&] { update_index_from_text(index_, path, edited); });

  EXPECT_EQ(event_names(index_), (std::vector<std::string>{"game.1", "qmkrace.1", "qmkrace.3"}));
  EXPECT_EQ(layer_files(index_.events, "qmkrace.1"), std::vector<std::string>{path});
  // The next edit finds the file's names through its reverse entry.
  update_index_from_text(index_, path, disk);
  EXPECT_EQ(event_names(index_), (std::vector<std::string>{"game.1", "qmkrace.1", "qmkrace.2"}));
}

INSTANTIATE_TEST_SUITE_P(Moments, EditDuringScan,
                         ::testing::Values(EditDuringScanCase{"BeforeTheStore", ""},
                                           EditDuringScanCase{"AfterTheEventsStore", "events from"},
                                           EditDuringScanCase{"AfterTheVariablesStore", "variables and"}),
                         [](const auto& info) { return std::string(info.param.label); });

std::vector<std::string> sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The files of each variable, and the variables each file lists in the
// reverse map, of the texts below.
std::vector<std::string> text_variable_state(const SymbolIndex& index, const std::vector<std::string>& files) {
  std::vector<std::string> out;
  for (const char* name : {"var_g", "var_w", "gui_g", "gui_w", "var_r"})
    for (const VariableRecord& r : index.variable_occurrences.get(name).value_or(std::vector<VariableRecord>{}))
      out.push_back(std::string(name) + " in " + std::string(r.file.view()));
  for (const std::string& file : files)
    for (const SharedStr& name : index.variables_by_file.get(file).value_or(std::vector<SharedStr>{}))
      out.push_back(file + " lists " + std::string(name.view()));
  return sorted(std::move(out));
}

// The variable sites of a localisation or interface text come and go with
// its file, as a fresh scan has them: only the file at its place gives them
// (a later root's file at its path hides an earlier root's, whose sites come
// back once that file is gone; the localisation keys of both stay), and a
// folder the workspace replaces gives none.
TEST_F(ScanThenUpdate, TextVariablesFollowTheFileAtItsPlace) {
  const std::string game_text = write("g/localisation/english/t_l_english.yml", "l_english:\n k:0 \"[?var_g]\"\n");
  const std::string mod_text = write("w/localisation/english/t_l_english.yml", "l_english:\n k:0 \"[?var_w]\"\n");
  const std::string game_gui = write("g/interface/t.gui", "guiTypes = { text = \"[?gui_g]\" }\n");
  const std::string mod_gui = write("w/interface/t.gui", "guiTypes = { text = \"[?gui_w]\" }\n");
  const std::string replaced = write("g/localisation/english/r_l_english.yml", "l_english:\n r:0 \"[?var_r]\"\n");
  const std::vector<std::string> files = {game_text, mod_text, game_gui, mod_gui, replaced};
  SymbolIndex with_replaced;
  scan(with_replaced, {"localisation/english"});
  EXPECT_EQ(text_variable_state(with_replaced, files),
            sorted({"gui_w in " + mod_gui, mod_gui + " lists gui_w", mod_text + " lists var_w", "var_w in " + mod_text}));
  SymbolIndex index;
  scan(index);
  EXPECT_EQ(text_variable_state(index, files),
            sorted({"gui_w in " + mod_gui, mod_gui + " lists gui_w", mod_text + " lists var_w", replaced + " lists var_r",
                    "var_r in " + replaced, "var_w in " + mod_text}));
  // Each step changes the disk first, then tells the index.
  const auto save = [&](const std::string& file, const std::string& text) {
    write(file.substr(tree_.key().size() + 1), text);
    update_index_from_text(index, file, text);
  };
  struct Step {
    const char* what;
    std::function<void()> act;
  };
  const Step steps[] = {
      {"the workspace's files deleted",
       [&] {
         for (const std::string& file : {mod_text, mod_gui}) {
           std::filesystem::remove(file);
           purge_file_from_index(index, file);
         }
       }},
      {"the game's files saved", [&] {
         save(game_text, "l_english:\n k:0 \"[?var_g]\"\n");
         save(game_gui, "guiTypes = { text = \"[?gui_g]\" }\n");
       }},
      {"the workspace's files created again", [&] {
         save(mod_text, "l_english:\n k:0 \"[?var_w]\"\n");
         save(mod_gui, "guiTypes = { text = \"[?gui_w]\" }\n");
       }},
      {"the game's files saved while hidden", [&] {
         save(game_text, "l_english:\n k:0 \"[?var_g]\"\n");
         save(game_gui, "guiTypes = { text = \"[?gui_g]\" }\n");
       }},
      {"the workspace's texts changed", [&] {
         save(mod_text, "l_english:\n k:0 \"none\"\n");
         write("w/interface/t.gui", "x = y\n");
         update_index_for_open_document(index, mod_gui, parse_script(std::make_shared<const std::string>("x = y\n")));
       }},
  };
  for (const Step& step : steps) {
    step.act();
    SymbolIndex fresh;
    scan(fresh);
    EXPECT_EQ(text_variable_state(index, files), text_variable_state(fresh, files)) << step.what;
  }
  // Both localisation keys stay, the game's and the workspace's.
  EXPECT_EQ(layer_files(index.localisation_keys, "k"), (std::vector<std::string>{game_text, mod_text}));
}

// A workspace whose descriptor replaces "events": the game's events are never
// read, so deleting or saving the workspace's file of the same place does not
// bring them in, and neither does an update of a game file there.
TEST_F(ScanThenUpdate, ReplacedFolderKeepsTheGameFilesOut) {
  const std::string game_a = write("g/events/a.txt", "country_event = { id = game.1 }");
  const std::string game_b = write("g/events/b.txt", "country_event = { id = game.2 }");
  const std::string mod_a = write("w/events/a.txt", "country_event = { id = mod.1 }");
  write("g/common/ideas/i.txt", "ideas = { country = { game_idea = { } } }");
  SymbolIndex index;
  scan(index, {"events"});
  ASSERT_EQ(event_names(index), std::vector<std::string>{"mod.1"});
  ASSERT_TRUE(index.ideas.contains(std::string_view("game_idea")));

  std::filesystem::remove(mod_a);
  purge_file_from_index(index, mod_a);
  EXPECT_EQ(event_names(index), std::vector<std::string>{});

  update_index_from_text(index, game_b, "country_event = { id = game.3 }");
  EXPECT_EQ(event_names(index), std::vector<std::string>{});

  write("w/events/a.txt", "country_event = { id = mod.2 }");
  update_index_from_text(index, mod_a, "country_event = { id = mod.2 }");
  EXPECT_EQ(event_names(index), std::vector<std::string>{"mod.2"});
  (void)game_a;
}

// A country tag is named by its tags file, its colour entry and its history
// file; the tags file's record (with the dynamic mark) is in force. Saving
// any of the three unchanged, in any order, keeps the layers as the scan
// left them.
TEST_F(ScanThenUpdate, SavedCountryFilesKeepTheTagsFileInForce) {
  const std::string tags = write("w/common/country_tags/zz_dynamic.txt", "dynamic_tags = yes\nD01 = \"countries/D01.txt\"\n");
  const std::string colors = write("w/common/countries/colors.txt", "D01 = { color = rgb { 1 2 3 } }\n");
  const std::string history = write("w/history/countries/D01 - Dynamic.txt", "capital = 1\n");
  const std::string game_tags = write("g/common/country_tags/00_countries.txt", "D01 = \"countries/D01.txt\"\n");
  SymbolIndex index;
  scan(index);
  const std::vector<std::string> scanned = layer_files(index.country_tags, "D01");
  ASSERT_EQ(scanned.size(), 4u);
  ASSERT_EQ(scanned.front(), game_tags);
  ASSERT_EQ(scanned.back(), tags);
  ASSERT_TRUE(index.country_tags.get(std::string_view("D01"))->current().dynamic);

  for (const auto& order : {std::vector<std::string>{colors, history, tags}, std::vector<std::string>{tags, colors, history},
                            std::vector<std::string>{history, tags, colors}}) {
    for (const std::string& file : order) update_index_from_text(index, file, test::read_file(file));
    EXPECT_EQ(layer_files(index.country_tags, "D01"), scanned);
    EXPECT_TRUE(index.country_tags.get(std::string_view("D01"))->current().dynamic);
  }
}

// Defines files saved unchanged, each as a save and as an open document: the
// table stays as the scan merged it (root order, then key order in a root).
TEST_F(ScanThenUpdate, SavedDefinesKeepTheScanOrder) {
  const std::vector<std::string> files = {
      write("g/common/defines/00_defines.lua", "NDefines.NGame.A = 1\nNDefines.NGame.B = 1\nNDefines.NGame.C = 1\n"),
      write("g/common/defines/01_more.lua", "NDefines.NGame.B = 2\n"),
      write("w/common/defines/mod.lua", "NDefines.NGame.A = 3\n"),
  };
  SymbolIndex index;
  scan(index);
  const DefinesTable want = {{"NGame.A", 3.0}, {"NGame.B", 2.0}, {"NGame.C", 1.0}};
  ASSERT_EQ(*index.defines_snapshot.load(), want);
  for (const std::string& saved : files) {
    update_index_from_text(index, saved, test::read_file(saved));
    EXPECT_EQ(*index.defines_snapshot.load(), want) << saved;
    const ParsedFile parsed = parse_script(std::make_shared<const std::string>(test::read_file(saved)));
    update_index_for_open_document(index, saved, parsed);
    EXPECT_EQ(*index.defines_snapshot.load(), want) << saved << " (open document)";
  }
}

// Upper-case extensions: the file is indexed by the scan as the walk and
// the updates take it.
TEST_F(ScanThenUpdate, UpperCaseExtensionsAreScanned) {
  const std::string events = write("w/events/Upper.TXT", "country_event = { id = up.1 }");
  const std::string ideas = write("w/common/ideas/Mixed.Txt", "ideas = { country = { up_idea = { } } }");
  const std::string sound = write("w/sound/s.ASSET", "sound = { name = \"up_sound\" file = \"a.wav\" }");
  SymbolIndex index;
  scan(index);
  EXPECT_EQ(layer_files(index.events, "up.1"), std::vector<std::string>{events});
  EXPECT_EQ(layer_files(index.ideas, "up_idea"), std::vector<std::string>{ideas});
  EXPECT_EQ(layer_files(index.sounds, "up_sound"), std::vector<std::string>{sound});
}

}  // namespace
}  // namespace qmk
