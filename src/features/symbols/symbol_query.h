#pragma once

#include <string>
#include <string_view>

namespace qmk {

// A workspace-symbol query, prepared once per request: its ASCII capitals
// lowered and whether it is ASCII, so each candidate costs time in its own
// length only. Empty matches all; a name at least as long as the query
// matches when it contains the query ignoring ASCII case; otherwise (or when
// that fails) when the query's characters appear in order in the name.
class SymbolQuery {
 public:
  explicit SymbolQuery(std::string_view query);
  bool matches(std::string_view name) const;

 private:
  std::string lowered_;
  bool ascii_ = true;
};

// SymbolQuery(query).matches(name), for a query already lowered.
bool matches_symbol_query(std::string_view query, std::string_view name);

}  // namespace qmk
