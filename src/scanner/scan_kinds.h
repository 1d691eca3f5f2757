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
};

// The folders (below a root) whose effects may create division templates.
inline constexpr std::array<std::string_view, 7> kCreatedTemplateFolders{
    "common/scripted_effects", "common/national_focus", "common/decisions", "common/on_actions",
    "common/operations",       "events",                "history/countries"};

// The kinds a file feeds, judged from its path alone (any separator, any
// letter case), in the order the updates run them. No kind appears twice.
std::vector<ScanKind> scan_kinds_for_path(std::string_view path);

}  // namespace qmk
