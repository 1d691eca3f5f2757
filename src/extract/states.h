#pragma once

#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// One record per top-level "state" block with a number "id", keyed by that
// number.
void extract_states(Items items, std::string_view text, std::string_view path, NumberedOutput<StateRecord>& out);

}  // namespace qmk
