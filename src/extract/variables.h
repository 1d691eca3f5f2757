#pragma once

#include <absl/container/flat_hash_map.h>

#include <array>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "extract/extractor_kernel.h"
#include "index/records.h"
#include "parser/ast.h"

namespace qmk {

// Name -> every place it occurs, in the order met; nothing is ever replaced.
template <class R>
using OccurrenceOutput = absl::flat_hash_map<std::string, std::vector<R>>;
using VariableOutput = OccurrenceOutput<VariableRecord>;
using EventTargetOutput = OccurrenceOutput<EventTargetRecord>;

// Appends `from`'s lists after `into`'s, name by name.
template <class R>
void append_occurrences(OccurrenceOutput<R>& into, OccurrenceOutput<R>&& from) {
  for (auto& [name, list] : from) {
    auto [it, added] = into.try_emplace(name);
    if (added) {
      it->second = std::move(list);
    } else {
      it->second.insert(it->second.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    }
  }
  from.clear();
}

// Keys that set, change, clear or test a variable, or create an array,
// matched exactly: those whose name items the variables check counts.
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

// Appends every variable site of a parsed script (the site rule's, every
// variable at once) under its index name, in position order, and every
// event-target occurrence, nested blocks included. A site of a read has the
// role Read; the name item of a VARIABLE_KEYS operation (its scalar value,
// its VARIABLE_NAME_KEYS items, else the key of the one item of its block)
// has the role Operation; any other site the role Name.
void extract_variables_and_event_targets(const ParsedFile& file, std::string_view path, VariableOutput& variables,
                                         EventTargetOutput& event_targets);

// Appends the variable sites of the lines of a text (`TextVariableLines`):
// a localisation file's (`localisation`), or the quoted texts of an
// interface file. `text` starts after any byte-order mark; a range is byte
// columns of a line counted by line feeds, as every record's.
void extract_text_variables(std::string_view text, bool localisation, std::string_view path,
                            VariableOutput& variables);

// Whether the texts of an interface file read variables: a ".gui" file's
// do, a ".gfx" file only defines sprites.
bool interface_texts_read_variables(std::string_view path);

}  // namespace qmk
