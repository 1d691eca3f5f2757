/*
 * Gives symbols their JSON form. The to_json overloads build values, with an outline entry
 * converting its children by recursion, while append_symbol_information_json writes one search
 * answer as text from loose fields. That text and the to_json of SymbolInformation must list the
 * same members in the same order.
 */
#include "protocol/symbol_types.h"

#include "protocol/json_writer.h"

namespace qmk {

void to_json(Json& j, SymbolKind v) { j = static_cast<int>(v); }

void to_json(Json& j, const SymbolInformation& v) {
  j = Json{{"name", v.name}, {"kind", v.kind}, {"location", v.location}, {"containerName", v.container_name}};
}

void append_symbol_information_json(std::string& out, std::string_view name, SymbolKind kind, std::string_view uri,
                                    const Range& range, std::string_view container_name) {
  out += "{\"name\":";
  append_json_string(out, name);
  out += ",\"kind\":";
  append_json_number(out, static_cast<int>(kind));
  out += ",\"location\":{\"uri\":";
  append_json_string(out, uri);
  out += ",\"range\":";
  append_json(out, range);
  out += "},\"containerName\":";
  append_json_string(out, container_name);
  out += '}';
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
    // Adding a child converts it through this same function, so its whole subtree is built here.
    for (const DocumentSymbol& child : v.children) children.push_back(child);
    // Moved, because a copy at each level would duplicate the subtree again.
    j["children"] = std::move(children);
  }
}

}  // namespace qmk
