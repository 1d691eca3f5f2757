#include "protocol/symbol_types.h"

namespace qmk {

void to_json(Json& j, SymbolKind v) { j = static_cast<int>(v); }

void to_json(Json& j, const SymbolInformation& v) {
  j = Json{{"name", v.name}, {"kind", v.kind}, {"location", v.location}, {"containerName", v.container_name}};
}

// Outlines nest no deeper than the parser reads blocks, so recursion is bounded.
void to_json(Json& j, const DocumentSymbol& v) {
  j = Json::object();
  j["name"] = v.name;
  if (v.detail) j["detail"] = *v.detail;
  j["kind"] = v.kind;
  j["range"] = v.range;
  j["selectionRange"] = v.selection_range;
  if (!v.children.empty()) {
    Json children = Json::array();
    for (const DocumentSymbol& child : v.children) children.push_back(child);
    j["children"] = std::move(children);
  }
}

}  // namespace qmk
