/*
 * Runs the extractors over the .txt files below a game folder and checks a few known names in what
 * they collect. Each file is parsed once; its path relative to the game folder picks the extractor
 * for events, decisions or scripted definitions, and a separate path test decides whether
 * variables and event targets are read too. All files add to one set of outputs, which the test
 * prints as counts before it probes them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "extract/decisions.h"
#include "extract/event_namespaces.h"
#include "extract/events.h"
#include "extract/scripted_definitions.h"
#include "extract/variables.h"
#include "parser/parser.h"
#include "support/paths.h"
#include "utils/file_text.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

// Extractors add to these outputs file after file. Directory iteration has no specified order, so
// which record remains for a name defined in two files can differ between systems.
struct GameRecords {
  ExtractorOutput<EventRecord> events;
  ExtractorOutput<DefinitionRecord> namespaces;
  ExtractorOutput<DecisionRecord> decisions;
  ExtractorOutput<DecisionRecord> decisions_from_category_files;  // what reading them as decisions would give
  std::vector<std::string> categories;
  ExtractorOutput<ScriptedDefinitionRecord> triggers, effects;
  VariableOutput variables;
  EventTargetOutput event_targets;
  // Counts files that were read and parsed, not every .txt file met.
  std::size_t files = 0;
};

bool under(std::string_view relative, std::string_view folder) { return relative.starts_with(folder); }

// The slashes on both sides make each part match a whole folder name at any depth: /map/ is
// excluded while /mapmodes/ is not. The caller passes the full path, since a relative path
// beginning with map/ would lack the leading slash.
bool variable_file(std::string_view path) {
  for (std::string_view part : {"/map/", "/interface/", "/gfx/", "/localisation/"})
    if (path.find(part) != std::string_view::npos) return false;
  return true;
}

// Every script file of the game, parsed once and handed to the extractors of
// its folder.
GameRecords extract_game(const fs::path& game) {
  GameRecords out;
  for (const auto& entry : fs::recursive_directory_iterator(game)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
    const std::string path = entry.path().generic_string();
    const std::string relative = entry.path().lexically_relative(game).generic_string();
    const FileBytes bytes = read_regular_file(entry.path());
    if (!bytes.bytes) continue;
    const ParsedFile file = parse_script(*bytes.bytes);
    // The text is a view taken from the parsed file, which therefore has to stay alive through the
    // extractor calls below.
    const Items items = items_of(file.items);
    const std::string_view text = file.text_view();
    ++out.files;
    if (under(relative, "events/") && entry.path().parent_path().filename() == "events") {
      extract_event_definitions(items, text, path, out.events);
      // Has to follow the definitions, because calls are attached to events already in the output.
      // With nullopt, the enclosing event comes from the event blocks themselves.
      extract_event_calls(items, text, std::nullopt, out.events);
      extract_event_namespaces(items, text, path, out.namespaces);
    } else if (is_decision_category_file(relative)) {
      // Testing for category files before the general decisions folder keeps their blocks out of
      // out.decisions.
      for (std::string& name : extract_decision_categories(items, text)) out.categories.push_back(std::move(name));
      extract_decisions(items, text, path, out.decisions_from_category_files);
    } else if (under(relative, "common/decisions/")) {
      extract_decisions(items, text, path, out.decisions);
    } else if (under(relative, "common/scripted_triggers/")) {
      extract_scripted_definitions(items, text, path, out.triggers);
    } else if (under(relative, "common/scripted_effects/")) {
      extract_scripted_definitions(items, text, path, out.effects);
    }
    // Stands outside the chain above, so one file can feed both a folder extractor and this one.
    if (variable_file(path)) extract_variables_and_event_targets(file, path, out.variables, out.event_targets);
  }
  return out;
}

// The map's size counts names, while this sums the lists behind them: two names with 2 and 3
// entries give 5.
template <class M>
std::size_t occurrences(const M& map) {
  std::size_t n = 0;
  for (const auto& [name, list] : map) n += list.size();
  return n;
}

TEST(ExtractEventsGame, ReadsTheGameFolders) {
  QMK_REQUIRE_GAME();
  const GameRecords got = extract_game(test::game_dir());
  std::printf("script files: %zu\n", got.files);
  std::printf("events: %zu (fired-event edges: %zu)\n", got.events.size(), [&] {
    std::size_t n = 0;
    // Counts edges, not distinct targets: an event fired by two others adds 2.
    for (const auto& [id, r] : got.events) n += r.triggered_events.size();
    return n;
  }());
  std::printf("event namespaces: %zu\n", got.namespaces.size());
  std::printf("decisions: %zu\n", got.decisions.size());
  std::printf("decision categories: %zu (read as decisions they would give %zu records)\n", got.categories.size(),
              got.decisions_from_category_files.size());
  for (const auto& [name, r] : got.decisions_from_category_files) std::printf("  %s in %s\n", name.c_str(), r.category.c_str());
  std::printf("scripted triggers: %zu, scripted effects: %zu\n", got.triggers.size(), got.effects.size());
  std::printf("variables: %zu names, %zu occurrences\n", got.variables.size(), occurrences(got.variables));
  std::printf("event targets: %zu names, %zu occurrences\n", got.event_targets.size(), occurrences(got.event_targets));

  // Asserting here ends the test with a clear failure before at() would throw for a missing key.
  ASSERT_TRUE(got.events.contains("denmark_political_events.1"));
  const auto& fired = got.events.at("denmark_political_events.1").triggered_events;
  EXPECT_NE(std::find(fired.begin(), fired.end(), "denmark_political_events.2"), fired.end());
  EXPECT_EQ(got.events.at("denmark_political_events.1").event_type, "country_event");
  EXPECT_TRUE(got.namespaces.contains("denmark_political_events"));
  ASSERT_TRUE(got.decisions.contains("BEL_requisition_congolese_funds_decision"));
  EXPECT_EQ(got.decisions.at("BEL_requisition_congolese_funds_decision").category, "political_actions");
  EXPECT_NE(std::find(got.categories.begin(), got.categories.end(), "debug_decisions"), got.categories.end());
  EXPECT_TRUE(got.triggers.contains("is_JAP_or_ally_of_JAP"));
  EXPECT_TRUE(got.effects.contains("replace_civ_with_arms_factories"));
  EXPECT_TRUE(got.variables.contains("targeted_sabotage_industry"));
  ASSERT_TRUE(got.event_targets.contains("WTT_current_china_leader"));
  // Only the first recorded occurrence has to be global; later ones are not looked at.
  EXPECT_TRUE(got.event_targets.at("WTT_current_china_leader").front().is_global);
  EXPECT_TRUE(got.event_targets.contains("warlord_asked_for_support"));
}

}  // namespace
}  // namespace qmk
