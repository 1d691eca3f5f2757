#pragma once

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

}  // namespace qmk
