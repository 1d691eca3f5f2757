#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "parser/ast.h"
#include "protocol/symbol_types.h"
#include "utils/line_index.h"

namespace qmk {

// The outline of a parsed script: one symbol per statement and per bare
// block, nested as the blocks nest. `document_text` is the editor's text the
// parse was made from: when it is the parse's text behind a byte-order mark,
// positions on the first line count that mark as the editor does; otherwise
// the parse's own text is used.
std::vector<DocumentSymbol> build_document_symbols(const ParsedFile& parsed, std::string_view document_text);

// The symbol of one node and its descendants; none for a comment or a bare
// scalar. `first_line_shift` is the byte count added to columns of line 0
// before they are converted with `lines`.
std::optional<DocumentSymbol> document_symbol_for_node(const AstNode& node, std::string_view text,
                                                       const LineIndex& lines, std::uint32_t first_line_shift = 0);

}  // namespace qmk
