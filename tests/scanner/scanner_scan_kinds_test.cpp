/*
 * Fixes which scan kinds a file belongs to, and in which order they are listed, for two functions
 * with different rules. scan_kinds_for_path takes a full path and accepts any letter case and
 * backslashes. scan_kinds_of_key takes a key relative to a root and compares folder names with
 * their case. The same file can therefore get different lists from the two, so a change to one
 * table does not carry over to the other.
 */
#include <gtest/gtest.h>

#include <vector>

#include "scanner/scan_kinds.h"

namespace qmk {
namespace {

using K = ScanKind;

struct KindsCase {
  const char* path;
  // An empty list is a valid expectation: the path belongs to no kind at all.
  std::vector<ScanKind> kinds;
};

class ScanKindsOfPath : public ::testing::TestWithParam<KindsCase> {};

// Comparing vectors checks order as well as content, so listing the right kinds in another
// sequence fails.
TEST_P(ScanKindsOfPath, ListsKindsInOrder) { EXPECT_EQ(scan_kinds_for_path(GetParam().path), GetParam().kinds); }

// VariablesAndEventTargets goes with the .txt extension and comes last: "/mod/music/a.txt" has it,
// "/mod/music/a.asset" does not. A path can match several folders, as "/mod/music/sound/a.asset"
// gives Music and then Sound. Specific folders need something in front of them:
// "common/ideas/a.txt" without a leading slash loses Ideas and keeps only the variables kind. File
// names such as continent.txt must match exactly, so continent_extra.txt is not a Continents file.
INSTANTIATE_TEST_SUITE_P(
    Paths, ScanKindsOfPath,
    ::testing::Values(
        KindsCase{"C:\\Mod\\Common\\Ideas\\X.TXT", {K::Ideas, K::VariablesAndEventTargets}},
        KindsCase{"/mod/events/a.txt", {K::Events, K::CreatedDivisionTemplates, K::VariablesAndEventTargets}},
        KindsCase{"/mod/gfx/fonts/a.txt", {}},
        KindsCase{"/mod/common/decisions/a.txt", {K::Decisions, K::CreatedDivisionTemplates, K::VariablesAndEventTargets}},
        KindsCase{"/mod/common/decisions/categories/a.txt",
                  {K::DecisionCategories, K::CreatedDivisionTemplates, K::VariablesAndEventTargets}},
        KindsCase{"/mod/map/continent.txt", {K::Continents, K::VariablesAndEventTargets}},
        KindsCase{"/mod/map/continent_extra.txt", {K::VariablesAndEventTargets}},
        KindsCase{"/mod/music/a.txt", {K::Music, K::VariablesAndEventTargets}},
        KindsCase{"/mod/music/a.asset", {K::Music}}, KindsCase{"/mod/sound/a.asset", {K::Sound}},
        KindsCase{"/mod/music/sound/a.asset", {K::Music, K::Sound}},
        KindsCase{"/mod/interface/a.gfx", {K::Interface}}, KindsCase{"/mod/interface/a.gui", {}},
        KindsCase{"/mod/interface/portraits/a.txt", {K::Interface, K::Portraits, K::VariablesAndEventTargets}},
        KindsCase{"/mod/common/defines/a.lua", {K::Defines}},
        KindsCase{"/mod/common/defines/a.txt", {K::Defines, K::VariablesAndEventTargets}},
        KindsCase{"/mod/localisation/english/a_l_english.yml", {K::Localisation}},
        KindsCase{"/mod/localization/a.yml", {}},
        KindsCase{"/mod/history/countries/a.txt", {K::CountryFiles, K::CreatedDivisionTemplates, K::VariablesAndEventTargets}},
        KindsCase{"/mod/history/units/a.txt", {K::OrderOfBattle, K::VariablesAndEventTargets}},
        KindsCase{"/mod/common/units/a.txt", {K::UnitTypes, K::VariablesAndEventTargets}},
        KindsCase{"common/ideas/a.txt", {K::VariablesAndEventTargets}}, KindsCase{"a.t", {}}, KindsCase{"", {}},
        KindsCase{"/mod/common/dynamic_modifiers/a.txt", {K::Modifiers, K::VariablesAndEventTargets}},
        KindsCase{"/mod/common/continuous_focus/a.txt", {K::Focuses, K::VariablesAndEventTargets}},
        KindsCase{"/mod/common/unit_leader/a.txt", {K::UnitLeaderTraits, K::VariablesAndEventTargets}},
        KindsCase{"/mod/common/scripted_triggers/a.txt", {K::ScriptedTriggers, K::VariablesAndEventTargets}},
        KindsCase{"/mod/common/technologies/music/a.txt",
                  {K::Technologies, K::Music, K::VariablesAndEventTargets}},
        KindsCase{"/mod/common/countries/a.txt", {K::CountryFiles, K::VariablesAndEventTargets}},
        KindsCase{"/mod/map/strategicregions/1.txt", {K::StrategicRegions, K::VariablesAndEventTargets}},
        KindsCase{"/mod/common/scientist_traits/a.txt", {K::ScientistTraits, K::VariablesAndEventTargets}},
        KindsCase{"/mod/history/general/a.txt", {K::Characters, K::VariablesAndEventTargets}},
        KindsCase{"/mod/common/national_focus/a.txt", {K::Focuses, K::CreatedDivisionTemplates, K::VariablesAndEventTargets}},
        KindsCase{"/mod/common/scripted_effects/a.txt",
                  {K::ScriptedEffects, K::CreatedDivisionTemplates, K::VariablesAndEventTargets}},
        KindsCase{"/mod/localisation/ignored_loc_keys.txt",
                  {K::IgnoredLocalisationKeys, K::VariablesAndEventTargets}},
        KindsCase{"/mod/localisation/english/ignored_loc_keys.txt", {K::VariablesAndEventTargets}},
        KindsCase{"/mod/a.mod", {}}));

// The kinds of a key below its root: the scan's folder rules, letter case
// as on disk, the walk's extensions in any letter case.
TEST(ScanKindsOfKey, TheScansSelections) {
  struct Row {
    const char* key;
    std::vector<ScanKind> kinds;
  };
  // Several rows differ on purpose from the full-path table. "map/subcontinent.txt" counts as
  // Continents, since the end of the name is enough here, and files in map, localisation and
  // interface get no variables kind. Events takes only files directly in its folder:
  // "events/sub/a.txt" loses Events but keeps the other two kinds. An upper-case extension is
  // accepted for .TXT and .YML, but "common/defines/00_defines.LUA" gives nothing.
  const Row rows[] = {
      {"events/a.txt", {K::Events, K::CreatedDivisionTemplates, K::VariablesAndEventTargets}},
      {"events/a.TXT", {K::Events, K::CreatedDivisionTemplates, K::VariablesAndEventTargets}},
      {"events/sub/a.txt", {K::CreatedDivisionTemplates, K::VariablesAndEventTargets}},
      // Letter case counts in every kind's folder test.
      {"Events/a.txt", {}},
      {"Common/scripted_effects/y.txt", {}},
      {"COMMON/ideas/a.txt", {}},
      {"common/Scripted_Effects/y.txt", {K::VariablesAndEventTargets}},
      {"common/ideas/a.txt", {K::Ideas, K::VariablesAndEventTargets}},
      {"common/ideas/a.yml", {}},
      {"common/scripted_effects/a.gui", {K::ScriptedEffects}},
      {"common/decisions/categories/a.txt", {K::DecisionCategories, K::CreatedDivisionTemplates,
                                             K::VariablesAndEventTargets}},
      {"map/continent.txt", {K::Continents}},
      {"map/subcontinent.txt", {K::Continents}},
      {"map/Continent.txt", {}},
      {"common/achievements.txt", {K::Achievements, K::VariablesAndEventTargets}},
      {"localisation/english/a_l_english.yml", {K::Localisation}},
      {"localisation/english/a_l_english.YML", {K::Localisation}},
      {"localisation/french/a_l_french.yml", {K::LocalisationTexts}},
      {"localisation/ignored_loc_keys.txt", {K::IgnoredLocalisationKeys}},
      {"localisation/english/ignored_loc_keys.txt", {}},
      {"common/defines/00_defines.lua", {K::Defines}},
      {"common/defines/00_defines.LUA", {}},
      {"common/defines/a.txt", {}},
      {"gfx/fonts/a.txt", {}},
      {"interface/a.gfx", {K::Interface}},
      {"interface/a.txt", {}},
      {"sound/a.asset", {K::Sound}},
      {"dlc/d1/sound/a.asset", {K::Sound}},
      {"music/a.asset", {K::Music}},
      {"common/ideas/a.mod", {}},
  };
  // The key is added to the failure text because all rows share this one assertion.
  for (const Row& row : rows) EXPECT_EQ(scan_kinds_of_key(row.key), row.kinds) << row.key;
}

}  // namespace
}  // namespace qmk
