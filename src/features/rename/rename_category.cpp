/*
 * Maps index kinds to rename families and answers where the families differ. Events stand apart:
 * their ids are compared through same_event_id and looked for in any letter case, while other
 * families match exact text. A true from may_spell proves no site; the rule set's search still
 * decides.
 */
#include "features/rename/rename_category.h"

#include <algorithm>
#include <functional>

#include "rules/events.h"
#include "utils/ascii_case.h"

namespace qmk {
namespace {

bool contains_ignoring_case(std::string_view text, std::string_view word) {
  if (word.empty()) return true;
  // The hash folds case just as the comparison does; were the two to disagree, the searcher could
  // skip over a match.
  const auto hash = [](char c) { return std::hash<char>{}(ascii_lower_char(c)); };
  const auto same = [](char a, char b) { return ascii_lower_char(a) == ascii_lower_char(b); };
  const std::boyer_moore_horspool_searcher searcher(word.begin(), word.end(), hash, same);
  return std::search(text.begin(), text.end(), searcher) != text.end();
}

}  // namespace

bool names_localisation_keys(RenameCategory category) { return category == RenameCategory::Ideas; }

std::optional<RenameCategory> rename_category_for(IndexKind kind) {
  switch (kind) {
    case IndexKind::Event: return RenameCategory::Events;
    case IndexKind::ScriptedTrigger: return RenameCategory::ScriptedTriggers;
    case IndexKind::ScriptedEffect: return RenameCategory::ScriptedEffects;
    case IndexKind::Idea: return RenameCategory::Ideas;
    case IndexKind::Character: return RenameCategory::Characters;
    case IndexKind::Variable: return RenameCategory::Variables;
    case IndexKind::LeaderAbility: return RenameCategory::LeaderAbilities;
    case IndexKind::TextColour: return RenameCategory::TextColors;
    default: return std::nullopt;
  }
}

bool same_name(RenameCategory category, std::string_view a, std::string_view b) {
  return category == RenameCategory::Events ? same_event_id(a, b) : a == b;
}

bool may_spell(std::string_view text, std::string_view name, RenameCategory category) {
  if (name.empty()) return false;
  if (category != RenameCategory::Events) return text.find(name) != std::string_view::npos;
  const auto parts = event_id_namespace(name);
  // Cuts a numbered id to its namespace and dot: for "seller.5" the search is for "seller.", so a
  // text with only "SELLER.7" passes too and is left to the parse.
  if (parts && event_id_number(parts->suffix)) name = name.substr(0, parts->namespace_part.size() + 1);
  return contains_ignoring_case(text, name);
}

}  // namespace qmk
