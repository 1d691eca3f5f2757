#pragma once

#include <string_view>

#include "protocol/protocol_types.h"
#include "utils/line_col_range.h"

namespace qmk {

class LineIndex;

// The protocol position just after the last character of `text`.
Position end_of_text_position(std::string_view text);

// A protocol position moved back onto `text` (indexed by `line_index`): a
// character past its line's end becomes the line's end (before its line end),
// a line past the last one the end of the text.
Position clamp_to_text(std::string_view text, const LineIndex& line_index, Position position);

// A byte range of `text` as a protocol range that stays inside the text: a
// column past its line's end is taken as the line's end (before "\r\n"), a
// line past the last one as the end of the text.
Range clamped_lsp_range(std::string_view text, const LineColRange& range);
Range clamped_lsp_range(std::string_view text, const LineIndex& line_index, const LineColRange& range);

}  // namespace qmk
