#pragma once

#include <cstdint>
#include <optional>

namespace qmk {

// Code of a kind of definition. The numbers are fixed; 35 to 40 are unused,
// and DecisionCategory has no map of its own (only the name-to-kind table
// gives it, to the category names that decisions record).
enum class IndexKind : std::uint8_t {
  ScriptedTrigger = 0,
  ScriptedEffect = 1,
  ScriptedLocalisation = 2,
  Ideology = 3,
  SubIdeology = 4,
  Trait = 5,
  Sprite = 6,
  Idea = 7,
  Character = 8,
  Event = 9,
  NationalFocus = 10,
  LeaderAbility = 11,
  AceModifier = 12,
  Achievement = 13,
  AiArea = 14,
  Variable = 15,
  EventTarget = 16,
  CustomModifier = 17,
  MusicAsset = 18,
  MusicStation = 19,
  Song = 20,
  Sound = 21,
  SoundEffect = 22,
  SoundFalloff = 23,
  SoundCategory = 24,
  AdjacencyRule = 25,
  BalanceOfPower = 26,
  EventNamespace = 27,
  StrategicRegion = 28,
  Terrain = 29,
  Portrait = 30,
  Building = 31,
  AiStrategyPlan = 32,
  Province = 33,
  State = 34,
  LocalisationKey = 41,
  ModifierLocalisationKey = 42,
  CountryTag = 43,
  TextColour = 44,
  Decision = 45,
  DecisionCategory = 46,
  Resource = 47,
  StateCategory = 48,
  DivisionTemplate = 49,
  Fleet = 50,
  UnitType = 51,
  Technology = 52,
  TechnologyCategory = 53,
};

constexpr std::uint8_t index_kind_code(IndexKind kind) { return static_cast<std::uint8_t>(kind); }

// The kind of a code; none for the unassigned codes 35 to 40 and above 53.
constexpr std::optional<IndexKind> index_kind_from_code(std::uint8_t code) {
  if (code > 53 || (code >= 35 && code <= 40)) return std::nullopt;
  return static_cast<IndexKind>(code);
}

}  // namespace qmk
