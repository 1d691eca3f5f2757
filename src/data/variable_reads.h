#pragma once

#include <string_view>

namespace qmk {

// Whether the game reads a number from the value of `key` (any letter
// case), so that a value there which is no number names a variable: a
// modifier of the game database, or an effect, trigger or parameter the
// game writes both with a number and with a variable ("cost",
// "days_remove", "level", "amount", "add_political_power").
bool takes_number(std::string_view key);

// Whether `key` (any letter case) names an array or a variable wherever it
// stands, also outside a variable operation: the "array" of an array loop,
// the "target_array" of a targeted decision, a country alias's "variable".
bool names_variable_anywhere(std::string_view key);

// Whether the short form of an array operation, "{ array = value }", adds
// or looks for its value: the value is read.
bool reads_array_short_form_value(std::string_view operation);

// Whether a block item `child` of `operation` (both any letter case) holds
// a value the operation reads beside its "value" (`is_variable_value_key`):
// the "min" and "max" of a random value, the "value" and "index" of an
// array operation that adds, removes or looks for an element.
bool reads_operation_item(std::string_view operation, std::string_view child);

}  // namespace qmk
