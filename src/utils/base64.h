#pragma once

#include <string>
#include <string_view>

namespace qmk {

// Standard Base64 with "=" padding and no line breaks.
std::string base64_encode(std::string_view bytes);

}  // namespace qmk
