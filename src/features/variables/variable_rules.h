#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "features/rename/name_site.h"
#include "parser/ast.h"

namespace qmk {

// The sites of the old variable in one level of items of `file` and the
// blocks below it: the names of the variable effects and triggers, the
// values they read, "var:" keys and values, and the values the game reads
// as variables elsewhere (keys that take a number, names of arrays, values
// behind a scope, random list weights).
void visit_variable_references(const NodeList& items, const ParsedFile& file, std::string_view old_name,
                               std::vector<NameSite>& sites);
void visit_variable_references(std::span<const AstNode> items, const ParsedFile& file, std::string_view old_name,
                               std::vector<NameSite>& sites);

}  // namespace qmk
