#include "index/definition_scopes.h"

#include <array>

#include "utils/ascii_case.h"

namespace qmk {
namespace {

using B = DefinitionBlock;
constexpr Scope kData = Scope::Unknown;

// A character's roles and its own script run on the character; the country
// that owns it is reached through country triggers (see the scope rule).
constexpr B kCharacters[] = {
    {"characters/*", Scope::Character},
    {"characters/*/portraits", kData},
    {"characters/*/instance?/*/available", Scope::Character},
};

constexpr B kLeaderTraits[] = {
    {"leader_traits/*", Scope::ModifierBag},
};

constexpr B kIdeas[] = {
    {"ideas/*/*/modifier|targeted_modifier|research_bonus|equipment_bonus", Scope::ModifierBag},
    {"ideas/*/*/rule", kData},
};

// An organisation runs on a scope the model has no value for; only its
// `allowed` runs on the country.
constexpr B kOrganisations[] = {
    {"*", kData},
    {"*/allowed", Scope::Country},
};

constexpr B kTechnologySharing[] = {
    {"technology_sharing_group", kData},
    {"technology_sharing_group/available", Scope::Country},
};

constexpr B kProfilePictures[] = {
    {"profile_pictures|profile_backgrounds", kData},
};

// Tactics run on a combatant, which the model has no value for.
constexpr B kCombatTactics[] = {
    {"*", kData},
};

constexpr B kAutonomousStates[] = {
    {"autonomy_state", kData},
    {"autonomy_state/allowed|ai_overlord_wants_garrison|ai_overlord_wants_lower|ai_subject_wants_higher|"
     "can_lose_level|can_take_level|use_for_peace_conference_weight",
     Scope::Country},
    {"autonomy_state/modifier", Scope::ModifierBag},
    {"autonomy_state/rule", kData},
};

constexpr B kIntelligenceAgencies[] = {
    {"intelligence_agency", kData},
    {"intelligence_agency/available|default", Scope::Country},
};

// Operations, peace conference costs and AI wishes run on scopes the model
// has no value for.
constexpr B kOperations[] = {
    {"*", kData},
};

constexpr B kPeaceConference[] = {
    {"*/*", kData},
};

constexpr B kStaticModifiers[] = {
    {"*", Scope::ModifierBag},
    {"*/valid_relation_trigger", Scope::Country},
};

constexpr B kUnits[] = {
    {"equipments|equipment_modules|sub_units", kData},
    {"*/can_use", Scope::Country},
};

template <std::size_t N>
constexpr DefinitionKind kind(std::string_view folder, const B (&blocks)[N]) {
  return DefinitionKind{folder, std::span<const B>(blocks, N)};
}

constexpr std::array kKinds = {
    kind("/common/characters/", kCharacters),
    kind("/common/country_leader/", kLeaderTraits),
    kind("/common/ideas/", kIdeas),
    kind("/common/military_industrial_organization/", kOrganisations),
    kind("/common/technology_sharing/", kTechnologySharing),
    kind("/common/profile_pictures/", kProfilePictures),
    kind("/common/profile_backgrounds/", kProfilePictures),
    kind("/common/combat_tactics.txt", kCombatTactics),
    kind("/common/autonomous_states/", kAutonomousStates),
    kind("/common/intelligence_agencies/", kIntelligenceAgencies),
    kind("/common/operations/", kOperations),
    kind("/common/peace_conference/", kPeaceConference),
    kind("/common/modifiers/", kStaticModifiers),
    kind("/common/units/", kUnits),
};

// One key of a pattern against one key of a path.
bool segment_matches(std::string_view segment, std::string_view key) {
  if (segment == "*") return true;
  while (!segment.empty()) {
    const std::size_t bar = segment.find('|');
    if (equals_ignore_ascii_case(segment.substr(0, bar), key)) return true;
    if (bar == std::string_view::npos) break;
    segment.remove_prefix(bar + 1);
  }
  return false;
}

bool matches_from(std::string_view pattern, std::span<const std::string_view> path) {
  if (pattern.empty()) return path.empty();
  const std::size_t slash = pattern.find('/');
  std::string_view segment = pattern.substr(0, slash);
  const std::string_view rest = slash == std::string_view::npos ? std::string_view() : pattern.substr(slash + 1);
  const bool optional = segment.ends_with('?');
  if (optional) {
    segment.remove_suffix(1);
    if (matches_from(rest, path)) return true;
  }
  return !path.empty() && segment_matches(segment, path.front()) && matches_from(rest, path.subspan(1));
}

}  // namespace

bool definition_pattern_matches(std::string_view pattern, std::span<const std::string_view> path) {
  return !path.empty() && matches_from(pattern, path);
}

bool runs_in_caller_scope(std::string_view location) {
  static constexpr std::string_view kFolders[] = {
      "/common/scripted_triggers/",
      "/common/scripted_effects/",
      "/common/scripted_localisation/",
      "/common/dynamic_modifiers/",
  };
  for (std::string_view folder : kFolders)
    if (location.find(folder) != std::string_view::npos) return true;
  return false;
}

const DefinitionKind* definition_kind_of(std::string_view location) {
  for (const DefinitionKind& k : kKinds)
    if (location.find(k.folder) != std::string_view::npos) return &k;
  return nullptr;
}

std::optional<Scope> definition_block_scope(const DefinitionKind& kind, std::span<const std::string_view> path) {
  for (const DefinitionBlock& block : kind.blocks)
    if (definition_pattern_matches(block.pattern, path)) return block.scope;
  return std::nullopt;
}

}  // namespace qmk
