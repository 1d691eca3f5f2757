#include "features/rename/new_name_meaning.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "data/game_lookups.h"
#include "data/scope.h"
#include "index/scope_resolution.h"
#include "rules/events.h"
#include "utils/ascii_case.h"
#include "utils/unicode.h"

namespace qmk {
namespace {

// Words that only follow an "if" block.
constexpr std::array<std::string_view, 2> kIfFollowers = {"else_if", "else"};
constexpr std::array<std::string_view, 4> kIteratorPrefixes = {"every_", "random_", "any_", "all_"};

// The entry of `name` in `map`: as written, then lower-cased (the game reads
// keys in any letter case; the database spells them in lower case).
const HOI4Entity* entry_of(const EntityMap& map, std::string_view name) {
  if (const auto it = map.find(absl::string_view(name.data(), name.size())); it != map.end()) return &it->second;
  if (!has_ascii_upper(name)) return nullptr;
  const auto it = map.find(ascii_lower(name));
  return it == map.end() ? nullptr : &it->second;
}

bool is_iterator(const AllDataV2& data, std::string_view name) {
  const std::string lower = ascii_lower(name);
  if (std::none_of(kIteratorPrefixes.begin(), kIteratorPrefixes.end(),
                   [&](std::string_view prefix) { return std::string_view(lower).starts_with(prefix); }))
    return false;
  for (const EntityMap* map : {&data.effects, &data.triggers})
    if (const HOI4Entity* entity = entry_of(*map, lower); entity && entity->pushes_scope) return true;
  return false;
}

// The flow-control triggers (AND, if, ...), the block types the scope walk
// passes through (limit, hidden_effect, ...) and the followers of "if".
bool is_block_word(const AllDataV2& data, std::string_view name) {
  const auto same = [&](std::string_view word) { return equals_ignore_ascii_case(word, name); };
  if (std::any_of(kIfFollowers.begin(), kIfFollowers.end(), same) ||
      std::any_of(data.transparent_block_types.begin(), data.transparent_block_types.end(), same))
    return true;
  const HOI4Entity* trigger = entry_of(data.triggers, name);
  return trigger && trigger->block_type == BlockType::FlowControl;
}

// Whether the game reads `name` as more than one name: it holds a scope
// chain's ".", a target's ":" or "@", a parameter's "$", a format's "|", a
// text command's brackets, "^" or white space.
bool holds_several_names(std::string_view name) {
  if (name.find_first_of(".:@$|[]^") != std::string_view::npos) return true;
  for (std::size_t at = 0; at < name.size();) {
    const DecodedChar c = decode_utf8(name, at);
    if (is_white_space(c.code_point)) return true;
    at += c.length;
  }
  return false;
}

bool is_tag(const SymbolIndex& index, std::string_view name) {
  return index.country_tags.contains(name) || index.country_tag_aliases.contains(name);
}

// One part of a scope chain: a scope keyword, a link of some scope
// ("owner"), a state id or a tag.
bool is_scope_part(const AllDataV2& data, const SymbolIndex& index, std::string_view part) {
  if (part.empty()) return false;
  if (resolve_scope_keyword({}, part) || is_tag(index, part)) return true;
  if (std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) return true;
  const auto& scopes = all_scopes();
  return std::any_of(scopes.begin(), scopes.end(),
                     [&](Scope scope) { return find_chain_target(data, scope, part) != nullptr; });
}

// The name, or every "."-separated part of it, names a scope.
bool is_scope(const AllDataV2& data, const SymbolIndex& index, std::string_view name) {
  if (resolve_scope_keyword({}, name)) return true;
  while (true) {
    const std::size_t dot = name.find('.');
    if (!is_scope_part(data, index, name.substr(0, dot))) return false;
    if (dot == std::string_view::npos) return true;
    name.remove_prefix(dot + 1);
  }
}

std::string_view family_noun(RenameCategory category) {
  switch (category) {
    case RenameCategory::ScriptedEffects: return "scripted effect";
    case RenameCategory::ScriptedTriggers: return "scripted trigger";
    case RenameCategory::Characters: return "character";
    default: return "event";
  }
}

// Why the game reads `name` otherwise, standing as the key of a block of
// effects, of triggers or of both (`effects`, `triggers`): a block word, an
// iterator, a tag, a scope, more than one name, a built-in of such a block.
std::optional<NewNameMeaning> key_meaning(const AllDataV2& data, const SymbolIndex& index, std::string_view name,
                                          bool effects, bool triggers) {
  if (is_block_word(data, name)) return NewNameMeaning::BlockWord;
  if (is_iterator(data, name)) return NewNameMeaning::Iterator;
  if (is_tag(index, name)) return NewNameMeaning::CountryTag;
  if (is_scope(data, index, name)) return NewNameMeaning::Scope;
  if (holds_several_names(name)) return NewNameMeaning::SeveralNames;
  // The context the call stands in first: a trigger's name also stands in an effect's limit.
  const bool in_effects = entry_of(data.effects, name) != nullptr;
  const bool in_triggers = entry_of(data.triggers, name) != nullptr;
  if (in_effects && (effects || !in_triggers)) return NewNameMeaning::BuiltinEffect;
  if (in_triggers) return NewNameMeaning::BuiltinTrigger;
  if (effects && triggers) {
    if (index.scripted_effects.contains(name)) return NewNameMeaning::ScriptedEffect;
    if (index.scripted_triggers.contains(name)) return NewNameMeaning::ScriptedTrigger;
  }
  return std::nullopt;
}

}  // namespace

bool read_where_effects_are(RenameCategory category) {
  return category == RenameCategory::ScriptedEffects || category == RenameCategory::ScriptedTriggers ||
         category == RenameCategory::Characters;
}

std::optional<NewNameMeaning> new_name_meaning(const AllDataV2& data, const SymbolIndex& index,
                                               RenameCategory category, std::string_view new_name) {
  if (category == RenameCategory::Events) {
    const auto parts = event_id_namespace(new_name);
    if (!parts || parts->namespace_part.empty() || parts->suffix.empty()) return NewNameMeaning::NotEventId;
    if (const auto fault = event_id_fault(new_name, index.event_namespaces))
      return *fault == EventIdFault::SuffixNotInteger ? NewNameMeaning::SuffixNotInteger
                                                      : NewNameMeaning::NamespaceUndeclared;
    // The check passes a namespace of digits alone; a new id takes a declared one.
    const std::string_view ns = parts->namespace_part;
    if (ns.find_first_not_of("0123456789") == std::string_view::npos && !index.event_namespaces.contains(ns))
      return NewNameMeaning::NamespaceUndeclared;
    return std::nullopt;
  }
  if (!read_where_effects_are(category)) return std::nullopt;
  // A scripted family's own names are the rename's collision test; a character stands in both kinds of block.
  const bool character = category == RenameCategory::Characters;
  return key_meaning(data, index, new_name, character || category == RenameCategory::ScriptedEffects,
                     character || category == RenameCategory::ScriptedTriggers);
}

std::optional<std::string> new_name_meaning_refusal(const SymbolIndex& index, const RenameTarget& target,
                                                    std::string_view new_name,
                                                    const std::function<std::string(const std::string&)>& shown_file) {
  if (same_name(target.category, new_name, target.name)) return std::nullopt;
  const auto meaning = new_name_meaning(*GAME_DATA, index, target.category, new_name);
  if (!meaning) return std::nullopt;
  std::string why;
  switch (*meaning) {
    case NewNameMeaning::BuiltinEffect: why = fmt::format("the game reads \"{}\" as a built-in effect", new_name); break;
    case NewNameMeaning::BuiltinTrigger: why = fmt::format("the game reads \"{}\" as a built-in trigger", new_name); break;
    case NewNameMeaning::Iterator: why = fmt::format("the game reads \"{}\" as a built-in iterator", new_name); break;
    case NewNameMeaning::Scope: why = fmt::format("the game reads \"{}\" as a scope", new_name); break;
    case NewNameMeaning::BlockWord: why = fmt::format("the game reads \"{}\" as a block keyword", new_name); break;
    case NewNameMeaning::CountryTag: why = fmt::format("the game reads \"{}\" as a country tag", new_name); break;
    case NewNameMeaning::SeveralNames:
      why = fmt::format("the game reads \"{}\" as more than one name", new_name);
      break;
    case NewNameMeaning::NotEventId: why = "an event id is a namespace, \".\" and an integer"; break;
    case NewNameMeaning::NamespaceUndeclared:
      why = fmt::format("its namespace \"{}\" is declared nowhere", event_id_namespace(new_name)->namespace_part);
      break;
    case NewNameMeaning::SuffixNotInteger:
      why = fmt::format("its suffix \"{}\" is not an integer", event_id_namespace(new_name)->suffix);
      break;
    case NewNameMeaning::ScriptedEffect:
    case NewNameMeaning::ScriptedTrigger: {
      const bool effect = *meaning == NewNameMeaning::ScriptedEffect;
      why = fmt::format("the game reads \"{}\" as a scripted {}", new_name, effect ? "effect" : "trigger");
      const auto files = defining_files(index, effect ? RenameCategory::ScriptedEffects : RenameCategory::ScriptedTriggers,
                                        new_name);
      if (shown_file && !files.empty()) why += ", defined in " + shown_file(files.front());
      break;
    }
  }
  return fmt::format("\"{}\" cannot replace the {} \"{}\": {}", new_name, family_noun(target.category), target.name,
                     why);
}

}  // namespace qmk
