#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "features/hover/text_color_hex.h"
#include "index/symbol_index.h"
#include "parser/loc_parser.h"
#include "utils/line_index.h"
#include "utils/text_position.h"

namespace qmk {

// What the hover of a localisation document reads.
struct LocHoverInputs {
  const LocFile& file;           // the parse of the document
  std::string_view text;         // the document text
  const LineIndex& lines;        // over `text`
  Position position;             // as the client sent it
  const SymbolIndex& index;
  const TextColorHexMap& colours;
};

struct LocHover {
  std::string text;  // Markdown
  Range range;       // the hovered entry's key
};

// The entry under the cursor: on its key the key with its raw text, preview
// and achievement context; on its text the preview alone. None elsewhere.
std::optional<LocHover> localisation_hover(const LocHoverInputs& in);

}  // namespace qmk
