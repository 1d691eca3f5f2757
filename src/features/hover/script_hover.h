#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "features/hover/hover_context.h"
#include "parser/ast.h"
#include "protocol/protocol_types.h"

namespace qmk {

// The hover of a script document at a protocol position: the scope stack,
// the parameter of the enclosing effect or trigger, and a section for every
// definition the hovered word names. None when the position is on no item
// or nothing is to be shown. `uri` is the document's URI text. `variable`,
// when the position names a variable, is its index name, the word shown.
std::optional<std::string> script_hover(const HoverContext& ctx, const ParsedFile& parse, std::string_view uri,
                                        Position position, std::optional<std::string_view> variable = std::nullopt);

}  // namespace qmk
