#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "data/hoi4_data.h"
#include "features/rename/rename_target.h"
#include "index/symbol_index.h"

namespace qmk {

// What the game reads a name as where a renamed name of a family stands,
// instead of that name.
enum class NewNameMeaning : std::uint8_t {
  BuiltinEffect,
  BuiltinTrigger,
  Iterator,             // a built-in loop over scopes: every_, random_, any_, all_
  Scope,                // THIS, ROOT, PREV, FROM, a link such as owner, a state id, a chain of them
  BlockWord,            // if, else, limit, AND, hidden_effect, ...
  CountryTag,           // a tag or tag alias the index knows
  SeveralNames,         // a key holding ".", ":", "@", "$", "|", "[", "]", "^" or white space
  NotEventId,           // no namespace, "." and suffix
  NamespaceUndeclared,  // an event id whose namespace is declared nowhere
  SuffixNotInteger,     // an event id whose suffix is no integer
  ScriptedEffect,       // a scripted effect some file defines
  ScriptedTrigger,      // a scripted trigger some file defines
};

// Whether the game reads a name of `category` as a key where it reads
// effects, triggers and scopes first ("X = yes", "X = { ... }"): a scripted
// effect's or trigger's call, a character's scope.
bool read_where_effects_are(RenameCategory category);

// Why the game would not read `new_name` as a name of `category` where one
// stands. A name `read_where_effects_are` is a key, looked up among the
// built-ins first (any ASCII letter case, as the game does); a tag as the
// index spells it; one plain key, never a chain, a target or a text
// command. A character's key stands in blocks of effects and of triggers
// alike, where the scripted effects and triggers of every file come before
// it. An event id is a namespace declared somewhere, "." and an integer,
// read as the event rule reads it.
// None for the other families, and when the game reads the name as such.
std::optional<NewNameMeaning> new_name_meaning(const AllDataV2& data, const SymbolIndex& index,
                                               RenameCategory category, std::string_view new_name);

// The refusal of renaming `target` onto `new_name`, none when the game reads
// the new name as the target's (by `new_name_meaning` over the embedded
// database). The target's own name is never refused. `shown_file` names a
// file as the refusal shows it (the first defining a scripted effect or
// trigger of that name); none leaves the file out.
std::optional<std::string> new_name_meaning_refusal(
    const SymbolIndex& index, const RenameTarget& target, std::string_view new_name,
    const std::function<std::string(const std::string&)>& shown_file = {});

}  // namespace qmk
