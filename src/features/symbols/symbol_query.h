#pragma once

#include <string_view>

namespace qmk {

// Whether a workspace-symbol query selects `name`. The query is already
// ASCII-lower-cased: empty matches all; a name at least as long as the query
// matches when it contains the query ignoring ASCII case; otherwise (or when
// that fails) when the query's characters appear in order in the name.
bool matches_symbol_query(std::string_view query, std::string_view name);

}  // namespace qmk
