#pragma once

#include <string>
#include <vector>

#include "utils/line_col_range.h"

namespace qmk {

// One replacement computed by a styling fix: byte columns of the text it was
// computed on (converted to protocol positions by the caller) and the new text.
struct FormattingEdit {
  LineColRange range;
  std::string text;
  friend bool operator==(const FormattingEdit&, const FormattingEdit&) = default;
};

using FormattingEdits = std::vector<FormattingEdit>;

}  // namespace qmk
