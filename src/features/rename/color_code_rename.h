#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/rename/rename_edit.h"

namespace qmk {

// Whether `text` is exactly one character (one valid UTF-8 scalar), as a colour code is.
bool is_one_character(std::string_view text);

// Every "§" followed by `old_code` in `text`, replaced by "§" and `new_code`:
// line by line as the protocol counts lines, left to right, never
// overlapping. Both codes must be exactly one character, else nothing.
std::vector<RenameEdit> collect_color_code_edits(std::string_view text, std::string_view old_code,
                                                 std::string_view new_code);

// A colour code written in a text at a protocol position: the code after a
// "§" whose character the position touches (either end counts), as
// `collect_color_code_edits` finds it, and the code's range.
struct ColorCodeAt {
  std::string code;
  Range range;
};
std::optional<ColorCodeAt> color_code_at(std::string_view text, Position position);

}  // namespace qmk
