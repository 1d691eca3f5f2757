#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "features/rename/rename_category.h"
#include "parser/ast.h"
#include "utils/line_col_range.h"

namespace qmk {

// One replacement in a parsed text: byte columns of the parse's text.
struct ByteEdit {
  LineColRange range;
  std::string new_text;
  friend bool operator==(const ByteEdit&, const ByteEdit&) = default;
};

// What one rename looks for and writes.
struct RenameNames {
  std::string_view old_name;
  std::string_view new_name;
};

// A rule set: walks one level of items of `file` (and the blocks below it)
// and appends an edit for every reference to the old name it recognises.
using ReferenceRules = void (*)(const NodeList& items, const ParsedFile& file, const RenameNames& names,
                                std::vector<ByteEdit>& edits);

// Keys named like the old name (definitions, scripted trigger and effect calls).
void visit_key_references(const NodeList& items, const ParsedFile& file, const RenameNames& names,
                          std::vector<ByteEdit>& edits);
// Idea definitions and the idea effects and triggers, lists included.
void visit_idea_references(const NodeList& items, const ParsedFile& file, const RenameNames& names,
                           std::vector<ByteEdit>& edits);
// Event definitions and calls, in block and plain-value form.
void visit_event_references(const NodeList& items, const ParsedFile& file, const RenameNames& names,
                            std::vector<ByteEdit>& edits);
// Leader ability definitions and their effects and triggers.
void visit_ability_references(const NodeList& items, const ParsedFile& file, const RenameNames& names,
                              std::vector<ByteEdit>& edits);
// Character definitions and the character effects and triggers.
void visit_character_references(const NodeList& items, const ParsedFile& file, const RenameNames& names,
                                std::vector<ByteEdit>& edits);
// Variables named by the variable effects and triggers.
void visit_variable_references(const NodeList& items, const ParsedFile& file, const RenameNames& names,
                               std::vector<ByteEdit>& edits);

// The rule set of a family; null for text colours, which are not found in trees.
ReferenceRules reference_rules_for(RenameCategory category);

}  // namespace qmk
