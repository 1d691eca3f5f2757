#pragma once

#include <absl/container/flat_hash_map.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "extract/extractor_kernel.h"
#include "index/records.h"
#include "utils/line_col_range.h"

namespace qmk {

// Name -> every place it occurs, in the order met; nothing is ever replaced.
template <class R>
using OccurrenceOutput = absl::flat_hash_map<std::string, std::vector<R>>;
using VariableOutput = OccurrenceOutput<DefinitionRecord>;
using EventTargetOutput = OccurrenceOutput<EventTargetRecord>;

// Keys that set, change, clear or test a variable, or create an array,
// matched exactly.
inline constexpr std::array<std::string_view, 25> VARIABLE_KEYS{
    "set_variable",           "has_variable",
    "check_variable",         "clear_variable",
    "round_variable",         "clamp_variable",
    "change_variable",        "divide_variable",
    "add_to_variable",        "modulo_variable",
    "set_temp_variable",      "multiply_variable",
    "set_local_variable",     "clamp_temp_variable",
    "round_temp_variable",    "divide_temp_variable",
    "add_to_temp_variable",   "modulo_temp_variable",
    "multiply_temp_variable", "subtract_from_variable",
    "set_variable_to_random", "subtract_from_temp_variable",
    "set_temp_variable_to_random", "add_to_array",
    "add_to_temp_array"};

// Keys inside a variable key's block that carry the variable's name.
inline constexpr std::array<std::string_view, 5> VARIABLE_NAME_KEYS{"var", "name", "variable", "temp_var", "array"};

// Appends every variable and event-target occurrence of the tree, nested
// blocks included, to the lists of their names.
void extract_variables_and_event_targets(Items items, std::string_view text, std::string_view path,
                                         VariableOutput& variables, EventTargetOutput& event_targets);

// Appends one occurrence of `name` at `range` of `path` to its list.
void push_variable_reference(VariableOutput& variables, std::string name, std::string_view path, LineColRange range);

}  // namespace qmk
