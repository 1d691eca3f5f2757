#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "data/scope.h"

namespace qmk {

// One block of a definition file: its scope, or data. `pattern` is the key
// path from the file's top to the block, '/' between keys: "*" stands for
// any key (a definition's name), "a|b" for either key, and a trailing "?"
// makes a key optional. Keys compare ignoring ASCII case.
struct DefinitionBlock {
  std::string_view pattern;
  // Unknown: data, or script on something the model has no value for (an
  // operation, a raid, a combatant).
  Scope scope;
  // ROOT of the script in the block, where the game sets it apart from the
  // block's own scope; Unknown otherwise.
  Scope root = Scope::Unknown;
  // FROM of the script in the block, where the game names it; Unknown otherwise.
  Scope from = Scope::Unknown;
  // The block holds data, not script.
  bool data = false;
};

// The blocks of one kind of definition file, found by its folder.
struct DefinitionKind {
  std::string_view folder;  // "/common/characters/"
  std::span<const DefinitionBlock> blocks;
  // The depth from which blocks hold script whatever their keys (0: the
  // file's top level; 1: inside each top-level definition); -1 for none.
  int script_depth = -1;
};

// The kind of definition file at `location` (a path or URI text with "/"
// separators); none for files without a table.
const DefinitionKind* definition_kind_of(std::string_view location);

// The row of the kind's table for the block at `path` (the keys of the
// enclosing blocks from the file's top, the block's own key last); the first
// matching row wins; null when none matches.
const DefinitionBlock* definition_block_of(const DefinitionKind& kind, std::span<const std::string_view> path);

// The scope of that row's block, when there is one.
std::optional<Scope> definition_block_scope(const DefinitionKind& kind, std::span<const std::string_view> path);

// Keys of definition blocks whose contents are script (triggers or
// effects), matched ignoring ASCII case.
bool is_script_block_key(std::string_view key);

// Files whose top level runs in the scope of whatever calls it (scripted
// triggers, effects and localisation, dynamic modifiers).
bool runs_in_caller_scope(std::string_view location);

// Whether `pattern` matches `path` (exposed for tests).
bool definition_pattern_matches(std::string_view pattern, std::span<const std::string_view> path);

}  // namespace qmk
