#pragma once

#include <string_view>

namespace qmk {

// Whether the game reads a number from the value of `key` (any letter
// case) wherever it stands, so that a value there which is no number names
// a variable: a modifier of the game database, an effect or trigger the
// database gives a number ("add_threat", "has_stability"), or a key the
// game writes both with a number and with a variable ("cost",
// "days_remove", "level", "amount").
bool takes_number(std::string_view key);

// Whether the game reads a number from `item` directly inside a block of
// `entry` (both any letter case), as the game database gives it: "end" of
// "for_loop_effect", "value" of "has_opinion".
bool item_takes_number(std::string_view entry, std::string_view item);

// Whether the game reads a scope target from the value of `key` (any
// letter case) wherever it stands, so that a value there which is no tag
// and no keyword names a variable holding a scope: an effect or trigger the
// game database gives a country or a keyword ("is_ally_with", "tag",
// "puppet"), or a key the game writes both with a scope and with a
// variable ("owner", "controller").
bool takes_scope(std::string_view key);

// Whether the game reads a scope target from `item` directly inside a
// block of `entry` (both any letter case), as the game database gives it:
// "target" of "puppet", "scope" of "add_dynamic_modifier".
bool item_takes_scope(std::string_view entry, std::string_view item);

// Whether some item of a block of `entry` (any letter case) takes a number
// or a scope target (`item_takes_number`, `item_takes_scope`).
bool has_read_items(std::string_view entry);

// Whether `key` (any letter case) names an array or a variable wherever it
// stands, also outside a variable operation: the "array" of an array loop,
// the "target_array" of a targeted decision, a country alias's "variable".
bool names_variable_anywhere(std::string_view key);

// Whether `item` directly inside a block of `loop` (both any letter case)
// names a temporary variable the loop sets: "value" of "for_loop_effect",
// "value" and "index" of "for_each_loop", "any_of" and "all_of", the
// "break" of a loop.
bool names_loop_variable(std::string_view loop, std::string_view item);

// Whether the short form of an array operation, "{ array = value }", adds
// or looks for its value: the value is read.
bool reads_array_short_form_value(std::string_view operation);

// Whether a block item `child` of `operation` (both any letter case) holds
// a value the operation reads beside its "value" (`is_variable_value_key`):
// the "min" and "max" of a random value, the "value" and "index" of an
// array operation that adds, removes or looks for an element.
bool reads_operation_item(std::string_view operation, std::string_view child);

}  // namespace qmk
