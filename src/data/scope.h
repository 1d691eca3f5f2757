#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qmk {

// The object kind a script block runs on. The numbering is stable: other
// modules store and compute with it (Achievement + 1 is Ribbon).
enum class Scope : std::uint8_t {
  Global = 0,
  Country = 1,
  State = 2,
  Unit = 3,
  Character = 4,
  MusicStation = 5,
  MusicTrack = 6,
  Achievement = 7,
  Ribbon = 8,
  Idea = 9,
  HiddenIdeaCategory = 10,
  FocusTree = 11,
  NationalFocus = 12,
  StrategicRegion = 13,
  Ace = 14,
  TechnologyTags = 15,
  Technologies = 16,
  TechnologyCategories = 17,
  TechnologyFolders = 18,
  ModifierBag = 19,
  OnActions = 20,
  Unknown = 21,
};

inline constexpr std::size_t kScopeCount = 22;

// Every scope in numeric order.
const std::array<Scope, kScopeCount>& all_scopes();

// The spelling used by the game database ("MusicStation").
std::string_view scope_name(Scope scope);

// The text shown to the user ("Music Station").
std::string_view scope_display_name(Scope scope);

// Display name of each element, same order and length.
std::vector<std::string_view> scope_display_names(const std::vector<Scope>& scopes);

// Exact, case-sensitive match against the database spellings.
std::optional<Scope> scope_from_name(std::string_view name);

// The error for a text that `scope_from_name` rejects: names the text and
// lists every valid spelling.
std::string unknown_scope_message(std::string_view name);

struct ScopeFrame {
  bool transparent = false;
  Scope scope = Scope::Global;
  // ROOT of the script this frame opens, when the game sets it apart from
  // the frame's own scope (an on-action run on a state for a country).
  Scope root = Scope::Unknown;

  friend bool operator==(const ScopeFrame&, const ScopeFrame&) = default;
};

// Bottom frame first; the bottom frame holds the file's root scope.
using ScopeStack = std::vector<ScopeFrame>;

// Scope of the top frame, Global for an empty stack.
Scope current_scope(const ScopeStack& stack);

}  // namespace qmk
