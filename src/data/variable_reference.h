#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace qmk {

// A variable reference split into its parts: "ROOT.x", "PREV.PREV.x" and
// "GER.x" name x in another scope, "x@GER", "x^0" and "x?1" name x with a
// target, an index or a default, "global.x" names the global x.
struct VariableReference {
  std::string_view name;  // the variable itself, a part of the written text
  bool global = false;    // written "global.x" (any case)
  bool scoped = false;    // written behind a scope
};

VariableReference split_variable_reference(std::string_view written);

// Whether `key` (ASCII-case-insensitive) is a variable operation: it sets,
// changes, tests or clears a variable, or uses an array.
bool is_variable_operation(std::string_view key);

// Whether a block item `child` of a variable operation names its variable
// ("var", "name", "array", "variable", "temp_var").
bool is_variable_name_key(std::string_view child);

// Whether a variable operation's block item `child` (both compared
// ASCII-lower-cased) holds a value the operation reads: "value" of the
// setting, arithmetic and comparing operations, "min" and "max" of a clamp.
bool is_variable_value_key(std::string_view operation, std::string_view child);

// Whether the operation's short form "{ x = value }" reads its value.
bool reads_short_form_value(std::string_view operation);

// The name a variable is indexed and looked up by: the variable's part of
// every spelling ("x" of "x", "global.x", "ROOT.x", "GER.x", "x@GER", "x^0").
std::string_view variable_index_name(std::string_view written);

// Whether `prefix` (the text before a variable's name, without the dot)
// names a scope: "ROOT", "FROM", "PREV", "THIS", "global", a country tag, a
// typed target such as "var:x", or a dotted chain of these.
bool is_scope_prefix(std::string_view prefix);

// The variable a typed value "var:x" (also "var:ROOT.x") names, as written
// after the "var:"; none for any other text.
std::optional<std::string_view> typed_variable(std::string_view written);

// The byte spans (start, end) within one localisation line of the variables
// its texts show as values: "[?x]", "[?x|...]", "[?ROOT.x|...]"; of a scoped
// one, the variable's part only.
std::vector<std::pair<std::size_t, std::size_t>> localisation_variable_spans(std::string_view line);

// Whether an unquoted value an operation reads names a variable rather than a
// script constant ("@x"), a typed token ("token:x") or a scope ("THIS",
// "PREV.FROM", a country tag).
bool value_names_variable(std::string_view written);

}  // namespace qmk
