/*
 * Maps a file to the scan kinds that read it, by two separate routes. For a key below a scan root,
 * kind_table() gives each kind's folders, accepted names and single file; rule_holds applies such
 * a rule, and the lookups by key go through it. For a path under no known root,
 * scan_kinds_for_path lowers the case and searches for folder names with kTextFolderTests and a
 * few tests of its own. Both routes list kinds in the same order, so a new kind needs the matching
 * place in each. The rule table and the folder list drawn from it are built on first use and then
 * only read.
 */
#include "scanner/scan_kinds.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <utility>

#include "extract/decisions.h"
#include "extract/variables.h"
#include "scanner/file_shadowing.h"
#include "scanner/file_walk.h"
#include "scanner/scan_files.h"
#include "scanner/scan_jobs.h"
#include "utils/ascii_case.h"

namespace qmk {
namespace {

// An empty `any_of` matches no path, so a kind listed with one needs its own case in
// text_folder_holds.
struct TextFolderTest {
  std::initializer_list<std::string_view> any_of;
  ScanKind kind;
};

// Folder tests of ".txt" paths, in the order their kinds are listed.
const std::array<TextFolderTest, 34> kTextFolderTests{{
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

// Expects `p` in lower case with "/" separators, as scan_kinds_for_path prepares it. The slashes
// around each part make it match whole folder names: "/common/units/" is found in
// "/mod/common/units/a.txt" but not in "/mod/common/units_old/a.txt".
bool text_folder_holds(const TextFolderTest& test, std::string_view p) {
  switch (test.kind) {
    case ScanKind::Continents:
      return p.ends_with("/map/continent.txt");
    case ScanKind::Decisions:
      // The categories folder lies inside the decisions folder, so without the second test a
      // category file would count as both kinds.
      return contains(p, "/common/decisions/") && !contains(p, "/common/decisions/categories/");
    default:
      for (std::string_view part : test.any_of)
        if (contains(p, part)) return true;
      return false;
  }
}


// Takes any extension; for a walked kind rule_holds still drops the keys the walk does not keep.
bool any_key(std::string_view) { return true; }
bool is_txt_key(std::string_view key) { return has_extension(key, "txt"); }
bool is_asset_key(std::string_view key) { return has_extension(key, "asset"); }
bool is_interface_key(std::string_view key) { return has_extension(key, "gfx") || has_extension(key, "gui"); }
// The defines loader takes the extension "lua" exactly.
bool is_lua_key(std::string_view key) { return file_extension(key.substr(key.rfind('/') + 1)) == "lua"; }
// For rules that have no folder files to accept: the ignored-keys list, matched by its exact key,
// and the fallback of kind_files.
bool no_key(std::string_view) { return false; }

// A .txt file directly in a folder named "events".
bool is_event_key(std::string_view key) {
  // Only the last folder counts: "events/a.txt" has the parent "events" and passes, while
  // "events/sub/a.txt" has the parent "sub" and does not.
  if (!is_txt_key(key)) return false;
  const std::size_t slash = key.rfind('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view parent = key.substr(0, slash);
  const std::size_t before = parent.rfind('/');
  return (before == std::string_view::npos ? parent : parent.substr(before + 1)) == "events";
}

// An .asset file with a whole "sound" folder among its folders.
bool is_sound_key(std::string_view key) {
  // A key has no leading slash, so a top-level "sound" folder needs the starts_with test;
  // "dlc/x/sound/a.asset" is caught by the search.
  return is_asset_key(key) && (key.starts_with("sound/") || key.find("/sound/") != std::string_view::npos);
}

// Keys ending in "continent.txt", case-sensitive (map/continent.txt,
// map/subcontinent.txt).
bool is_continent_key(std::string_view key) { return key.ends_with("continent.txt"); }

// The rule's folder "common/decisions" also covers "common/decisions/categories", which has a kind
// of its own, so category files are turned away here.
bool is_decision_key(std::string_view key) { return is_txt_key(key) && !is_decision_category_file(key); }

// The first component of a key below its root; empty for a file at the root.
std::string_view top_folder(std::string_view key) {
  // "common/ideas/a.txt" gives "common"; "a.txt" has no slash and gives the empty name, which
  // is_kind_folder never accepts.
  const std::size_t slash = key.find('/');
  return slash == std::string_view::npos ? std::string_view() : key.substr(0, slash);
}


// Declared ahead because the definitions form a circle: is_kind_folder reads a list built from
// kind_table(), and that table stores the address of is_variable_source_key. Building the table
// only takes the address, so the first use does not call back into itself.
bool is_kind_folder(std::string_view name);

// A .txt file in a folder the game reads script from, none of its folders
// one whose files hold no variables.
bool is_variable_source_key(std::string_view key) {
  // The variables rule has the folder "", which holds every key, so this test alone narrows it:
  // "docs/a.txt" is refused because no kind has a folder or file under "docs".
  return is_txt_key(key) && is_kind_folder(top_folder(key)) && is_variable_scan_path(key);
}

// An English .yml file: the localisation loader reads no other language.
bool is_english_loc_key(std::string_view key) {
  // The word may stand anywhere in the key, in a folder or in the file name, and in any letter
  // case.
  return has_extension(key, "yml") && ascii_lower(key).find("english") != std::string::npos;
}

// A .yml file of another language, read for its texts' variables.
bool is_other_language_loc_key(std::string_view key) {
  // The exact complement of is_english_loc_key among .yml files, so a file below "localisation"
  // falls to one of the two kinds and never to both.
  return has_extension(key, "yml") && !is_english_loc_key(key);
}

// Makes a rule with no single file and with `walked` set, which puts its keys through
// walk_keeps_key in rule_holds.
KindFiles walked(std::vector<std::string_view> folders, bool (*keep)(std::string_view)) {
  return KindFiles{std::move(folders), keep, {}, true};
}

// Every kind, in the order the updates run them.
const std::vector<std::pair<ScanKind, KindFiles>>& kind_table() {
  // Built once, on the first call, and never changed after, so the references kind_files hands out
  // stay valid. The order here is the order of the kinds scan_kinds_of_key returns, and each kind
  // may stand here only once: kind_files stops at the first match, and a second entry could list a
  // kind twice.
  static const std::vector<std::pair<ScanKind, KindFiles>> table = [] {
    using K = ScanKind;
    std::vector<std::string_view> created(kCreatedTemplateFolders.begin(), kCreatedTemplateFolders.end());
    return std::vector<std::pair<ScanKind, KindFiles>>{
        {K::Localisation, KindFiles{{"localisation"}, is_english_loc_key, {}, false}},
        {K::LocalisationTexts, KindFiles{{"localisation"}, is_other_language_loc_key, {}, false}},
        {K::IgnoredLocalisationKeys, KindFiles{{}, no_key, kIgnoredLocKeysPath, false}},
        {K::Events, walked({"events"}, is_event_key)},
        {K::ScriptedTriggers, walked({"common/scripted_triggers"}, any_key)},
        {K::ScriptedEffects, walked({"common/scripted_effects"}, any_key)},
        {K::ScriptedLocalisation, walked({"common/scripted_localisation"}, any_key)},
        {K::Achievements, KindFiles{{"common/achievements"}, is_txt_key, "common/achievements.txt", true}},
        {K::Modifiers, walked({"common/modifiers", "common/dynamic_modifiers"}, is_txt_key)},
        {K::Ideologies, walked({"common/ideologies"}, any_key)},
        {K::UnitLeaderTraits, walked({"common/unit_leader"}, any_key)},
        {K::CountryLeaderTraits, walked({"common/country_leader"}, any_key)},
        {K::Traits, walked({"common/traits"}, any_key)},
        {K::ScientistTraits, walked({"common/scientist_traits"}, any_key)},
        {K::Ideas, walked({"common/ideas"}, is_txt_key)},
        {K::Characters, walked({"common/characters", "history/general"}, is_txt_key)},
        {K::Buildings, walked({"common/buildings"}, is_txt_key)},
        {K::Resources, walked({"common/resources"}, is_txt_key)},
        {K::StateCategories, walked({"common/state_category"}, is_txt_key)},
        {K::CountryTagAliases, walked({"common/country_tag_aliases"}, any_key)},
        {K::Abilities, walked({"common/abilities"}, is_txt_key)},
        {K::AiStrategyPlans, walked({"common/ai_strategy_plans"}, is_txt_key)},
        {K::AiAreas, walked({"common/ai_areas"}, is_txt_key)},
        {K::Defines, KindFiles{{"common/defines"}, is_lua_key, {}, false}},
        {K::CountryFiles, walked({"common/country_tags", "common/countries", "history/countries"}, is_txt_key)},
        {K::Interface, walked({"interface"}, is_interface_key)},
        {K::Portraits, walked({"portraits"}, is_txt_key)},
        {K::Continents, walked({"map"}, is_continent_key)},
        {K::StrategicRegions, walked({"map/strategicregions"}, is_txt_key)},
        {K::BalanceOfPower, walked({"common/bop"}, is_txt_key)},
        {K::Decisions, walked({"common/decisions"}, is_decision_key)},
        {K::DecisionCategories, walked({"common/decisions/categories"}, is_txt_key)},
        {K::UnitTypes, walked({"common/units"}, is_txt_key)},
        {K::Technologies, walked({"common/technologies"}, is_txt_key)},
        {K::TechnologyTags, walked({"common/technology_tags"}, is_txt_key)},
        {K::OrderOfBattle, walked({"history/units"}, is_txt_key)},
        {K::Terrain, walked({"common/terrain"}, is_txt_key)},
        {K::Focuses, walked({"common/national_focus", "common/continuous_focus"}, is_txt_key)},
        {K::Music, walked({"music"}, any_key)},
        {K::Sound, walked({"sound", "dlc", "integrated_dlc"}, is_sound_key)},
        {K::CreatedDivisionTemplates, walked(std::move(created), is_txt_key)},
        {K::VariablesAndEventTargets, walked({""}, is_variable_source_key)},
    };
  }();
  return table;
}

// The first component of every kind's folders and files, sorted.
const std::vector<std::string_view>& top_kind_folders() {
  static const std::vector<std::string_view> folders = [] {
    std::vector<std::string_view> out;
    for (const auto& [kind, rule] : kind_table()) {
      // The folder "" of the variables rule is skipped; as an entry it would make the empty name a
      // kind folder and let files directly at the root pass is_variable_source_key.
      for (std::string_view folder : rule.folders)
        if (!folder.empty()) out.push_back(folder.substr(0, folder.find('/')));
      if (!top_folder(rule.file).empty()) out.push_back(top_folder(rule.file));
    }
    // std::unique drops only neighbours that are equal, and is_kind_folder searches by halves, so
    // both need the sorted order. "common/ideas" and "common/bop" leave a single "common".
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }();
  return folders;
}

// Letter case counts, as in every kind's folder test.
bool is_kind_folder(std::string_view name) {
  return std::binary_search(top_kind_folders().begin(), top_kind_folders().end(), name);
}

// The walk's filter comes first and binds the single file too. That file needs neither folder nor
// `keep`: "common/achievements.txt" lies beside the folder "common/achievements", not in it.
bool rule_holds(const KindFiles& rule, std::string_view key) {
  if (rule.walked && !walk_keeps_key(key)) return false;
  // The emptiness test keeps an empty key from matching a rule that names no file.
  if (!rule.file.empty() && key == rule.file) return true;
  for (std::string_view folder : rule.folders)
    if (key_in_folder(key, folder) && rule.keep(key)) return true;
  return false;
}

}  // namespace

bool key_in_folder(std::string_view key, std::string_view folder) {
  if (folder.empty()) return true;
  // The size test guards the index after it. With the folder "events", "events/a.txt" has "/" at
  // position 6 and passes, "events_old/a.txt" has "_" there and fails, and the bare key "events"
  // is too short.
  return key.size() > folder.size() && key.starts_with(folder) && key[folder.size()] == '/';
}

const KindFiles& kind_files(ScanKind kind) {
  for (const auto& [k, rule] : kind_table())
    if (k == kind) return rule;
  // Returned for a kind the table does not list; it accepts no key. It is static because the
  // caller receives a reference.
  static const KindFiles none{{}, no_key, {}, true};
  return none;
}

// Compares one by one, since the list is sorted by exact letters and a binary search could miss a
// name in other letter case.
bool is_script_folder(std::string_view name) {
  const auto& folders = top_kind_folders();
  return std::any_of(folders.begin(), folders.end(),
                     [&](std::string_view folder) { return equals_ignore_ascii_case(name, folder); });
}

bool kind_reads_key(ScanKind kind, std::string_view key) { return rule_holds(kind_files(kind), key); }

bool scan_reads_at(std::string_view key, bool folder) {
  if (!folder) return !scan_kinds_of_key(key).empty();
  // Only the first component is judged, so "common/unknown" gives true: the answer means that a
  // file below may be read. A key without a slash is taken whole, where top_folder would give the
  // empty name.
  return is_kind_folder(key.substr(0, key.find('/')));
}

std::vector<ScanKind> scan_kinds_of_key(std::string_view key) {
  std::vector<ScanKind> kinds;
  // Tries every rule, because one file can feed several kinds: a script directly in "events" can
  // be read for its events, for the templates its effects create and for its variables.
  for (const auto& [kind, rule] : kind_table())
    if (rule_holds(rule, key)) kinds.push_back(kind);
  return kinds;
}

bool scan_reads_variables_at(std::string_view key) {
  for (const ScanKind kind : scan_kinds_of_key(key)) {
    // The Interface kind takes both .gfx and .gui files, so the kind alone does not settle it and
    // the key is asked as well.
    if (kind == ScanKind::VariablesAndEventTargets || kind == ScanKind::Localisation ||
        kind == ScanKind::LocalisationTexts || (kind == ScanKind::Interface && interface_texts_read_variables(key)))
      return true;
  }
  return false;
}

std::vector<ScanKind> scan_kinds_for_path(std::string_view path) {
  std::vector<ScanKind> kinds;
  if (path.empty()) return kinds;
  std::string copy(path);
  // Changes ASCII letters and backslashes only, byte for byte, so the tests below need just one
  // spelling of each folder.
  for (char& c : copy) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '\\') c = '/';
  }
  const std::string_view p = copy;
  if (p.size() < 4) return kinds;

  if (p.ends_with(".yml")) {
    if (contains(p, "localisation")) kinds.push_back(ScanKind::Localisation);
  } else if (p.ends_with(".txt")) {
    // Leaves before any kind is added, so text files of the fonts folder are not even listed for
    // variables.
    if (contains(p, "/gfx/fonts/")) return kinds;
    if (p.ends_with("/localisation/ignored_loc_keys.txt")) kinds.push_back(ScanKind::IgnoredLocalisationKeys);
    for (const TextFolderTest& test : kTextFolderTests)
      if (text_folder_holds(test, p)) kinds.push_back(test.kind);
    if (contains(p, "/common/national_focus/") || contains(p, "/common/continuous_focus/"))
      kinds.push_back(ScanKind::Focuses);
    if (contains(p, "/music/")) kinds.push_back(ScanKind::Music);
    for (std::string_view folder : kCreatedTemplateFolders) {
      if (contains(p, "/" + std::string(folder) + "/")) {
        kinds.push_back(ScanKind::CreatedDivisionTemplates);
        // A path may hold several of these folders, as "/events/common/decisions/a.txt" does;
        // stopping at the first keeps the kind from being listed twice.
        break;
      }
    }
    // With no root there is no top folder to judge, so any .txt path that gets this far is listed
    // for variables, whatever its folders.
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
