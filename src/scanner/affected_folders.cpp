/*
 * Maps the path of a changed file to markers of the folders whose open documents may depend on it.
 * The path is brought to lower case with forward slashes, then run through two tables of substring
 * rules, with tests on the file's ending between and after them. Each match appends its markers,
 * so the order of the tables is the order of the result.
 */
#include "scanner/affected_folders.h"

#include <initializer_list>
#include <string>

namespace qmk {
namespace {

// A path that contains one of any_of yields all of the markers. Both hold lower-case text with
// forward slashes, to fit the path as it is compared.
struct FolderRule {
  std::initializer_list<std::string_view> any_of;
  std::initializer_list<std::string_view> markers;
};

// Contains-tests in the order their markers are listed. The continent file
// and localisation tests, which look at the ending, are made in between.
const FolderRule kBeforeContinent[] = {
    {{"/common/units/"}, {"/history/units/"}},
    {{"/interface/"}, {"/common/ideas/", "/events/", "/portraits/"}},
    {{"/events/"}, {"/events/"}},
    {{"/common/scripted_triggers/", "/common/scripted_effects/", "/common/scripted_localisation/"},
     {"/events/", "/common/decisions/"}},
    {{"/common/decisions/"}, {"/common/decisions/"}},
    {{"/common/national_focus/", "/common/continuous_focus/"}, {"/common/national_focus/", "/common/continuous_focus/"}},
    {{"/common/ideas/"}, {"/common/ideas/"}},
    {{"/common/characters/"}, {"/common/characters/"}},
    {{"/history/units/"}, {"/history/units/"}},
    {{"/common/ideologies/"}, {"/common/ideologies/"}},
    {{"/common/country_tags/", "/common/countries/", "/history/countries/"},
     {"/common/country_tags/", "/common/countries/", "/history/countries/"}},
    {{"/common/abilities/"}, {"/common/abilities/"}},
    {{"/common/country_tag_aliases/"}, {"/common/country_tags/"}},
    {{"/common/resources/", "/common/state_category/"}, {"/history/states/"}},
    {{"/common/technology_tags/"}, {"/common/technologies/"}},
    {{"/common/technologies/"}, {"/common/technologies/"}},
};

const FolderRule kAfterContinent[] = {
    {{"/common/ai_areas/"}, {"/common/ai_areas/"}},
    {{"/common/ai_strategy_plans/"}, {"/common/ai_strategy_plans/"}},
    {{"/common/bop/"}, {"/common/bop/"}},
    {{"/common/terrain/"}, {"/common/terrain/", "/map/"}},
    {{"/map/"}, {"/map/"}},
    {{"/common/defines/"}, {"/"}},
};

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

void apply(const FolderRule& rule, std::string_view p, AffectedFolders& out) {
  for (std::string_view part : rule.any_of) {
    if (!contains(p, part)) continue;
    out.insert(out.end(), rule.markers.begin(), rule.markers.end());
    // Stops at the first part found, so a rule adds its markers once even if several of its parts
    // occur in the path.
    return;
  }
}

}  // namespace

AffectedFolders affected_folders_for_path(std::string_view path) {
  std::string copy(path);
  // Turns "C:\Mod\Events\A.txt" into "c:/mod/events/a.txt", which then matches "/events/". The
  // returned markers are views of literals, not of this copy, and stay valid after it is gone.
  for (char& c : copy) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '\\') c = '/';
  }
  const std::string_view p = copy;
  AffectedFolders out;
  for (const FolderRule& rule : kBeforeContinent) apply(rule, p, out);
  // Such a path also contains "/map/", so the result is "/common/ai_areas/" followed by "/map/".
  if (p.ends_with("/map/continent.txt")) out.push_back("/common/ai_areas/");
  for (const FolderRule& rule : kAfterContinent) apply(rule, p, out);
  // No leading slash is asked for, so a relative "localisation/x.yml" matches as well.
  if (contains(p, "localisation/") && p.ends_with(".yml")) out.push_back("/");
  return out;
}

}  // namespace qmk
