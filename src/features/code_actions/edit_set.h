#pragma once

#include <vector>

#include "features/code_actions/code_action_types.h"

namespace qmk {

// True when the two edits cannot be applied together: their ranges share a
// character, or one is an insertion strictly inside the other's range.
// Insertions at one point, and ranges that only touch, do not overlap.
bool edits_overlap(const TextEditValue& a, const TextEditValue& b);

}  // namespace qmk
