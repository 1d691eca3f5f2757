#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/scope.h"

namespace qmk {

// A stack of the file's root frame alone.
ScopeStack initial_scope_stack(Scope root);

std::optional<std::string> ascii_lowercase_copy(const std::optional<std::string>& text);

// "### 🔍 Scope Stack" (or the music or achievement heading) and the scopes'
// names, outermost first.
std::string scope_stack_section(const std::vector<Scope>& scopes);

// The game-database parameter `hovered` of the entity `enclosing_key`; none
// when there is no such parameter.
std::optional<std::string> parameter_section(const std::optional<std::string>& enclosing_key,
                                             std::string_view hovered);

}  // namespace qmk
