#pragma once

#include <string_view>
#include <vector>

#include "features/rename/workspace_rename.h"
#include "utils/text_position.h"

namespace qmk {

// The ranges (UTF-16 columns) where a localisation text shows the variable
// `name` as a value: its part of each "[?x]", "[?x|...]" or "[?ROOT.x|...]".
std::vector<Range> localisation_variable_ranges(std::string_view text, std::string_view name);

// The edits of a variable's rename in a localisation text: the new name at
// each of those ranges. Unwritable when the new name cannot stand there
// (`name_fits_site` unquoted, nor a "|" or a bracket).
TextRenameEdits collect_loc_variable_edits(std::string_view text, std::string_view old_name,
                                           std::string_view new_name);

}  // namespace qmk
