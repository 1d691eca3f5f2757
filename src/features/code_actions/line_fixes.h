#pragma once

#include <cstdint>
#include <string_view>

#include <absl/container/flat_hash_map.h>

#include "features/code_actions/formatting_edit.h"
#include "parser/ast.h"

namespace qmk {

// Line number -> the number of tabs the line is expected to start with.
using ExpectedDepths = absl::flat_hash_map<std::uint32_t, std::uint32_t>;

// Adds the expected depth of every line where a node of `items` (at `depth`)
// or one nested in it begins, and of every line where a multi-line block
// closes; the first entry made for a line stays.
void collect_expected_depths(const NodeList& items, std::uint32_t depth, ExpectedDepths& depths);

// Deletes the spaces and tabs at the end of every line that ends in one,
// except where the line ends inside quoted text of the tree (when given).
void fix_trailing_whitespace(std::string_view text, const NodeList* tree, FormattingEdits& edits);

// Rewrites the leading white space of lines: to the expected number of tabs
// where the tree gives one, else space indentation to one tab (with a tree, a
// lead that begins with a tab keeps its tabs and loses its spaces). A line
// that starts inside quoted text of the tree, or whose leading white space
// holds anything but spaces and tabs, is left.
void fix_indentation(std::string_view text, const NodeList* tree, FormattingEdits& edits);

// The same two over a localisation text (no tree): a line that ends, or
// starts, inside a value that runs over a line end is left; the trailing fix
// deletes all white space at a line's end.
void fix_localisation_trailing_whitespace(std::string_view text, FormattingEdits& edits);
void fix_localisation_indentation(std::string_view text, FormattingEdits& edits);

}  // namespace qmk
