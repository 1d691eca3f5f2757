#pragma once

#include <string_view>

#include "features/rename/rename_category.h"

namespace qmk {

// Whether a script text holds a site of `name` by the rule set a rename of
// the family edits with (reference_rules_for). A text that never spells the
// name is not parsed.
bool script_holds_site(std::string_view text, RenameCategory category, std::string_view name);

}  // namespace qmk
