#pragma once

#include "protocol/json.h"

namespace qmk {

class Backend;

// The colour-code table of the index as a JSON object, codes in byte order:
// the answer of "hoi4/getColorCodes" and the params of "hoi4/colorCodes".
Json color_codes_json(const Backend& backend);

}  // namespace qmk
