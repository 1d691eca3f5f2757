#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qmk {

// An index (or a group of maps refreshed together) that one file feeds.
enum class ScanKind : std::uint8_t {
  Localisation = 0,
  Events = 1,
  ScriptedTriggers = 2,
  ScriptedEffects = 3,
  ScriptedLocalisation = 4,
  Achievements = 5,
  Modifiers = 6,
  Ideologies = 7,
  UnitLeaderTraits = 8,
  CountryLeaderTraits = 9,
  Traits = 10,
  Ideas = 11,
  Characters = 12,
  Buildings = 13,
  Resources = 14,
  StateCategories = 15,
  Continents = 16,
  CountryTagAliases = 17,
  Abilities = 18,
  AiStrategyPlans = 19,
  AiAreas = 20,
  Defines = 21,
  CountryFiles = 22,
  VariablesAndEventTargets = 23,
  Music = 24,
  Sound = 25,
  Portraits = 26,
  Interface = 27,
  StrategicRegions = 28,
  Terrain = 29,
  BalanceOfPower = 30,
  OrderOfBattle = 31,
  UnitTypes = 32,
  Focuses = 33,
  Decisions = 34,
  DecisionCategories = 35,
  Technologies = 36,
  TechnologyTags = 37,
  CreatedDivisionTemplates = 38,
  ScientistTraits = 39,
  IgnoredLocalisationKeys = 40,
  // A localisation file of another language than English: only the
  // variables its texts read.
  LocalisationTexts = 41,
};

// The folders (below a root) whose effects may create division templates.
inline constexpr std::array<std::string_view, 7> kCreatedTemplateFolders{
    "common/scripted_effects", "common/national_focus", "common/decisions", "common/on_actions",
    "common/operations",       "events",                "history/countries"};

// Where the full scan reads a kind's files below each root: the keys (paths
// below the root, "/" separators, letter case as on disk) in one of `folders`
// (whole components; "" is every key) that `keep` accepts, and the key `file`,
// read before them. A walked kind takes its files from the walk; the others
// (localisation, the ignored-keys list, defines) have loaders of their own.
struct KindFiles {
  std::vector<std::string_view> folders;
  bool (*keep)(std::string_view key) = nullptr;
  std::string_view file;
  bool walked = true;
};

const KindFiles& kind_files(ScanKind kind);

// Whether `key` lies in `folder` (whole components; "" holds every key).
bool key_in_folder(std::string_view key, std::string_view folder);

// Whether a folder directly below a root is one the game reads script from
// (the first component of a kind's folders or file), in any letter case.
bool is_script_folder(std::string_view name);

// Whether the full scan reads a file of this key for the kind: the kind's
// files, and for a walked kind a key the walk keeps.
bool kind_reads_key(ScanKind kind, std::string_view key);

// Whether the full scan would read a file of this key, or for a folder a
// file below it (one of the kinds' folders, letter case as on disk, may hold
// one).
bool scan_reads_at(std::string_view key, bool folder);

// The kinds the full scan reads a file for, given its key below its root, in
// the order the updates run them: the one rule of the scan's selections and of
// every update. No kind appears twice.
std::vector<ScanKind> scan_kinds_of_key(std::string_view key);

// Whether the full scan takes the variable sites of a file of this key: a
// script it reads for variables, a localisation file of any language, an
// interface file's ".gui".
bool scan_reads_variables_at(std::string_view key);

// The kinds of a file under no scan root (an open document elsewhere), judged
// from its path alone (any separator, any letter case), in the order the
// updates run them. No kind appears twice.
std::vector<ScanKind> scan_kinds_for_path(std::string_view path);

}  // namespace qmk
