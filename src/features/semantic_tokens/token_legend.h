#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qmk {

// Token types announced in the handshake; a token's type is its index here.
inline constexpr std::array<std::string_view, 18> SEMANTIC_TOKEN_LEGEND = {
    "keyword", "variable",   "string", "number", "operator", "comment",         "type",      "event",   "function",
    "enum",    "enumMember", "struct", "class",  "property", "escapeCharacter", "parameter", "boolean", "metaScope"};

// The legend's types by name, valued as their index.
enum class TokenType : std::uint32_t {
  Keyword = 0,
  Variable = 1,
  String = 2,
  Number = 3,
  Operator = 4,
  Comment = 5,
  Type = 6,
  Event = 7,
  Function = 8,
  Enum = 9,
  EnumMember = 10,
  Struct = 11,
  Class = 12,
  Property = 13,
  EscapeCharacter = 14,
  Parameter = 15,
  Boolean = 16,
  MetaScope = 17,
};

}  // namespace qmk
