#pragma once

#include <array>
#include <string_view>

namespace qmk {

// The game's built-in focus search filters.
extern const std::array<std::string_view, 34> FOCUS_FILTERS;

// True when `text` names a built-in filter, ignoring ASCII case.
bool is_focus_filter(std::string_view text);

// True when `text` starts with "focus_filter_" (ASCII case ignored) and has
// more after it.
bool has_focus_filter_prefix(std::string_view text);

}  // namespace qmk
