#pragma once

#include <absl/strings/string_view.h>

#include <string_view>

namespace qmk {

// A text as the key of a look-up in a hash map keyed by std::string.
inline absl::string_view lookup_key(std::string_view text) { return absl::string_view(text.data(), text.size()); }

}  // namespace qmk
