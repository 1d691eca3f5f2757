#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qmk {

// One value of a JSON text. Objects keep every member in text order,
// duplicate keys included, so a reader can tell a repeated key from a
// single one.
struct JsonNode {
  enum class Kind : std::uint8_t { Null, Boolean, Unsigned, Negative, Float, String, Array, Object };

  Kind kind = Kind::Null;
  bool boolean = false;
  // Index one past the last node of this node's subtree: the next sibling.
  std::uint32_t end = 0;
  // Bytes of the text read when the value began and when it ended.
  std::size_t offset = 0;
  std::size_t end_offset = 0;
  std::uint64_t unsigned_value = 0;
  std::int64_t negative_value = 0;
  // Member name when the parent is an object.
  std::string key;
  // String value, or the written form of a number with fraction or exponent.
  std::string text;
};

// The first JSON value of a text, as a pre-order list of nodes (the root is
// nodes[0]; the children of node i start at i + 1 and follow each other
// through `end`).
struct JsonDocument {
  std::vector<JsonNode> nodes;
  // Bytes read through the end of the root value; what follows is unread.
  std::size_t end_offset = 0;
};

struct JsonRead {
  std::optional<JsonDocument> document;
  std::string error;  // syntax error with its line and column
};

// Reads the first value of `text`; text after it is left to the caller.
JsonRead read_json_document(std::string_view text);

// "line L column C" (1-based) of the byte that ends the first `offset` bytes.
std::string describe_json_position(std::string_view text, std::size_t offset);

}  // namespace qmk
