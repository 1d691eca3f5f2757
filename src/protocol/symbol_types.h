#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/json.h"
#include "protocol/protocol_types.h"
#include "utils/text_position.h"

namespace qmk {

// The protocol's symbol kinds (only the numbers are sent).
enum class SymbolKind : std::uint8_t {
  File = 1,
  Module = 2,
  Namespace = 3,
  Package = 4,
  Class = 5,
  Method = 6,
  Property = 7,
  Field = 8,
  Constructor = 9,
  Enum = 10,
  Interface = 11,
  Function = 12,
  Variable = 13,
  Constant = 14,
  String = 15,
  Number = 16,
  Boolean = 17,
  Array = 18,
  Object = 19,
  Key = 20,
  Null = 21,
  EnumMember = 22,
  Struct = 23,
  Event = 24,
  Operator = 25,
  TypeParameter = 26,
};

// One answer of workspace/symbol.
struct SymbolInformation {
  std::string name;
  SymbolKind kind = SymbolKind::Field;
  Location location;
  std::string container_name;
  friend bool operator==(const SymbolInformation&, const SymbolInformation&) = default;
};

// One entry of a document outline; `children` empty means none are sent.
struct DocumentSymbol {
  std::string name;
  std::optional<std::string> detail;
  SymbolKind kind = SymbolKind::Field;
  Range range;
  Range selection_range;
  std::vector<DocumentSymbol> children;
};

void to_json(Json& j, SymbolKind v);
void to_json(Json& j, const SymbolInformation& v);
void to_json(Json& j, const DocumentSymbol& v);

// Appends the JSON text of one SymbolInformation made of these fields, the
// very text dump_json writes for it, without building a JSON value.
void append_symbol_information_json(std::string& out, std::string_view name, SymbolKind kind, std::string_view uri,
                                    const Range& range, std::string_view container_name);

}  // namespace qmk
