#pragma once

#include <memory>
#include <string_view>

#include "parser/ast.h"

namespace qmk {

struct SymbolIndex;

// Re-indexes one file of the editor. With a tree (a change of an open
// document), every kind of the path except localisation, defines and country
// files is replaced from the tree; without one (a save), everything the file
// contributed is replaced from `text`.
void update_index_for_document(SymbolIndex& index, std::string_view path, std::string_view text,
                               const std::shared_ptr<const ParsedFile>& tree);

}  // namespace qmk
