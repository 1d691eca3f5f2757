#pragma once

#include <string_view>

#include "parser/ast.h"

namespace qmk {

// parse_script, but the raw-text passes run even where parse_script leaves them out because the
// grammar read the whole text. For checks that the two agree; not for everyday use.
ParsedFile parse_script_with_all_passes(std::string_view text);

}  // namespace qmk
