#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/scope.h"
#include "index/document_maps.h"
#include "parser/ast.h"

namespace qmk {

// The cached parse when there is one, else a parse of `text` for this
// request only.
std::shared_ptr<const ParsedFile> take_or_parse_script(std::optional<ScriptParse> cached,
                                                       const std::shared_ptr<const std::string>& text);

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
