#pragma once

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <string>
#include <string_view>

#include "data/hoi4_data.h"

namespace qmk {

// The keys the game database gives one kind of value, lower case.
struct DatabaseValueKeys {
  // Effects and triggers whose own example writes such a value after "=",
  // "<" or ">": that value there anywhere.
  absl::flat_hash_set<std::string> anywhere;
  // By entry, the items of its block that hold such a value: those its
  // block example writes one to and its parameters typed as one.
  absl::flat_hash_map<std::string, absl::flat_hash_set<std::string>> items;
};

// The keys of `data`'s effects and triggers that take a number: written
// with a number ("add_threat = 2", "has_stability > 0.45", "start" and
// "end" of "for_loop_effect"), or a parameter typed "int" or "float".
DatabaseValueKeys read_database_number_keys(const AllDataV2& data);

// The keys of `data`'s effects and triggers that take a scope target:
// written with a country tag or a scope keyword chain ("is_ally_with = FRA",
// "is_core_of = ROOT", "target" of "puppet"), or a parameter typed
// "country" or "scope".
DatabaseValueKeys read_database_scope_keys(const AllDataV2& data);

// Those of the embedded database, each read once on first use.
const DatabaseValueKeys& database_number_keys();
const DatabaseValueKeys& database_scope_keys();

// The items `data`'s variable operations (`is_variable_operation`) take in
// their block, lower case: their parameters, and what their examples write
// beside the variable's name item ("value", "min", "max", "compare", "size";
// an effect or trigger written inside a loop's block is no item).
absl::flat_hash_set<std::string> read_database_operation_items(const AllDataV2& data);

// Whether a variable operation's block gives `word` (any letter case) a
// meaning of its own, so that "set_variable = { word = 1 }" names no
// variable `word`: an item of the embedded database's operations, an item
// that names the variable ("var", "name", "array", "variable", "temp_var"),
// or the "tooltip" the game writes beside one.
bool is_operation_item_word(std::string_view word);

}  // namespace qmk
