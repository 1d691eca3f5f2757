#pragma once

#include <string_view>

#include "features/rename/rename_category.h"

namespace qmk {

// Whether a script text, of the file at `relative_path` below its root,
// holds a place a rename of `name` in the family edits: a site of the
// family's rule set (reference_rules_for) or a use of a text key the rename
// renames. A text that never spells the name is not parsed.
bool script_holds_site(std::string_view relative_path, std::string_view text, RenameCategory category,
                       std::string_view name);

}  // namespace qmk
