#include "scanner/scan_kinds.h"

#include <array>
#include <initializer_list>
#include <string>

namespace qmk {
namespace {

struct FolderTest {
  std::initializer_list<std::string_view> any_of;
  ScanKind kind;
};

// Folder tests of ".txt" paths, in the order their kinds are listed.
const std::array<FolderTest, 34> kTextFolderTests{{
    {{"/events/"}, ScanKind::Events},
    {{"/common/scripted_triggers/"}, ScanKind::ScriptedTriggers},
    {{"/common/scripted_effects/"}, ScanKind::ScriptedEffects},
    {{"/common/scripted_localisation/"}, ScanKind::ScriptedLocalisation},
    {{"/common/achievements/"}, ScanKind::Achievements},
    {{"/common/modifiers/", "/common/dynamic_modifiers/"}, ScanKind::Modifiers},
    {{"/common/ideologies/"}, ScanKind::Ideologies},
    {{"/common/unit_leader/"}, ScanKind::UnitLeaderTraits},
    {{"/common/country_leader/"}, ScanKind::CountryLeaderTraits},
    {{"/common/traits/"}, ScanKind::Traits},
    {{"/common/scientist_traits/"}, ScanKind::ScientistTraits},
    {{"/common/ideas/"}, ScanKind::Ideas},
    {{"/common/characters/", "/history/general/"}, ScanKind::Characters},
    {{"/common/buildings/"}, ScanKind::Buildings},
    {{"/common/resources/"}, ScanKind::Resources},
    {{"/common/state_category/"}, ScanKind::StateCategories},
    {{"/common/country_tag_aliases/"}, ScanKind::CountryTagAliases},
    {{"/common/abilities/"}, ScanKind::Abilities},
    {{"/common/ai_strategy_plans/"}, ScanKind::AiStrategyPlans},
    {{"/common/ai_areas/"}, ScanKind::AiAreas},
    {{"/common/defines/"}, ScanKind::Defines},
    {{"/common/country_tags/", "/common/countries/", "/history/countries/"}, ScanKind::CountryFiles},
    {{"/interface/"}, ScanKind::Interface},
    {{"/portraits/"}, ScanKind::Portraits},
    {{}, ScanKind::Continents},  // an ending test, handled apart
    {{"/map/strategicregions/"}, ScanKind::StrategicRegions},
    {{"/common/bop/"}, ScanKind::BalanceOfPower},
    {{}, ScanKind::Decisions},  // excludes the categories folder, handled apart
    {{"/common/decisions/categories/"}, ScanKind::DecisionCategories},
    {{"/common/units/"}, ScanKind::UnitTypes},
    {{"/common/technologies/"}, ScanKind::Technologies},
    {{"/common/technology_tags/"}, ScanKind::TechnologyTags},
    {{"/history/units/"}, ScanKind::OrderOfBattle},
    {{"/common/terrain/"}, ScanKind::Terrain},
}};

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool text_folder_holds(const FolderTest& test, std::string_view p) {
  switch (test.kind) {
    case ScanKind::Continents:
      return p.ends_with("/map/continent.txt");
    case ScanKind::Decisions:
      return contains(p, "/common/decisions/") && !contains(p, "/common/decisions/categories/");
    default:
      for (std::string_view part : test.any_of)
        if (contains(p, part)) return true;
      return false;
  }
}

}  // namespace

std::vector<ScanKind> scan_kinds_for_path(std::string_view path) {
  std::vector<ScanKind> kinds;
  if (path.empty()) return kinds;
  std::string copy(path);
  for (char& c : copy) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '\\') c = '/';
  }
  const std::string_view p = copy;
  if (p.size() < 4) return kinds;

  if (p.ends_with(".yml")) {
    if (contains(p, "localisation")) kinds.push_back(ScanKind::Localisation);
  } else if (p.ends_with(".txt")) {
    if (contains(p, "/gfx/fonts/")) return kinds;
    if (p.ends_with("/localisation/ignored_loc_keys.txt")) kinds.push_back(ScanKind::IgnoredLocalisationKeys);
    for (const FolderTest& test : kTextFolderTests)
      if (text_folder_holds(test, p)) kinds.push_back(test.kind);
    if (contains(p, "/common/national_focus/") || contains(p, "/common/continuous_focus/"))
      kinds.push_back(ScanKind::Focuses);
    if (contains(p, "/music/")) kinds.push_back(ScanKind::Music);
    for (std::string_view folder : kCreatedTemplateFolders) {
      if (contains(p, "/" + std::string(folder) + "/")) {
        kinds.push_back(ScanKind::CreatedDivisionTemplates);
        break;
      }
    }
    kinds.push_back(ScanKind::VariablesAndEventTargets);
  } else if (p.ends_with(".asset")) {
    if (contains(p, "/music/")) kinds.push_back(ScanKind::Music);
    if (contains(p, "/sound/")) kinds.push_back(ScanKind::Sound);
  } else if (p.ends_with(".lua")) {
    if (contains(p, "/common/defines/")) kinds.push_back(ScanKind::Defines);
  } else if (p.ends_with(".gfx")) {
    if (contains(p, "/interface/")) kinds.push_back(ScanKind::Interface);
  }
  return kinds;
}

}  // namespace qmk
