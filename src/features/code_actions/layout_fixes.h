#pragma once

#include <string_view>

#include "features/code_actions/formatting_edit.h"
#include "parser/ast.h"

namespace qmk {

// One space of padding inside single-line blocks and one space between a tag
// and its brace. A block that needs rewriting takes the fixed text of the
// blocks nested in it, so no edit of this fix lies inside another.
void fix_brace_spacing(const NodeList& items, FormattingEdits& edits, std::string_view text);

// At most one edit for one value and its range (the rewrite of a single-line
// block), nested blocks left as written.
void brace_spacing_fix(const LineColRange& range, const AstValue& value, std::string_view text,
                       FormattingEdits& edits);

// Brings an opening brace that stands on a later line up to its operator or
// tag. Comments in between are kept: the brace goes before the first of them
// ('a = { # note') and leaves its own line, which goes when nothing else is on it.
void fix_brace_newlines(const NodeList& items, FormattingEdits& edits, std::string_view text);

// One space on each side of an operator that shares its line with key and value.
void fix_assignment_spacing(const NodeList& items, FormattingEdits& edits, std::string_view text);

}  // namespace qmk
