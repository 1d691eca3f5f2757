#pragma once

#include <absl/container/flat_hash_map.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "parser/ast.h"
#include "utils/ascii_case.h"
#include "utils/shared_str.h"

namespace qmk {

// What an extractor fills: defined name -> its record. The extractor only
// adds; a name met again replaces the record unless the kind keeps the first.
template <class R>
using ExtractorOutput = absl::flat_hash_map<std::string, R>;

// The output of kinds defined by number (states, strategic regions).
template <class R>
using NumberedOutput = absl::flat_hash_map<std::uint32_t, R>;

// Items of a parsed file or of one block.
using Items = std::span<const AstNode>;

inline Items items_of(const NodeList& list) { return list.vec(); }

// The text of a statement's key: its slice of the file text, without the
// quotes of a quoted key.
std::string_view key_text(const AstNode::Statement& statement, std::string_view text);

// Exact key match: same length, same bytes.
inline bool key_is(std::string_view key, std::string_view expected) {
  return key.size() == expected.size() && key == expected;
}

// Key match ignoring the case of A-Z only; lengths compared first.
inline bool key_is_ci(std::string_view key, std::string_view expected) {
  return key.size() == expected.size() && equals_ignore_ascii_case(key, expected);
}

// Children of a plain block value; null for any other form (tagged blocks
// included).
inline const NodeList* block_items(const AstValue& value) {
  const auto* block = value.block();
  return block ? &block->children : nullptr;
}

// Children of a block or a tagged block; null for the other forms.
inline const NodeList* any_block_items(const AstValue& value) { return value.children(); }

// Scalar text or quoted content; none for numbers, booleans and blocks.
inline std::optional<std::string_view> text_value(const AstValue& value, std::string_view text) {
  return value_text(value, text);
}

// Text value as an owned string; none when the value has no text.
std::optional<std::string> owned_text(const AstValue& value, std::string_view text);

// A number value truncated toward zero and clamped (NaN 0); none for any
// other form.
std::optional<std::int32_t> number_as_i32(const AstValue& value);
// A number value truncated, negatives and NaN 0, clamped at 4294967295; none
// for any other form.
std::optional<std::uint32_t> number_as_u32(const AstValue& value);
// A number value as it is; none for any other form.
std::optional<double> number_as_f64(const AstValue& value);

// Later definition wins.
template <class Map, class K, class R>
void insert_replacing(Map& out, K&& key, R&& record) {
  out.insert_or_assign(std::forward<K>(key), std::forward<R>(record));
}

// First definition wins.
template <class Map, class K, class R>
void insert_keeping_first(Map& out, K&& key, R&& record) {
  out.try_emplace(std::forward<K>(key), std::forward<R>(record));
}

// One shared copy of a file's path text for all records of one extractor call.
class FileRef {
 public:
  explicit FileRef(std::string_view path) : path_(path) {}
  const SharedStr& get() {
    if (!made_) {
      shared_ = SharedStr(path_);
      made_ = true;
    }
    return shared_;
  }

 private:
  std::string_view path_;
  SharedStr shared_;
  bool made_ = false;
};

// Calls `visit(statement, key)` for each statement of `items`, in file
// order; bare values and comments are skipped.
template <class F>
void for_each_statement(Items items, std::string_view text, F&& visit) {
  for (const AstNode& node : items) {
    if (const auto* s = node.statement()) visit(*s, key_text(*s, text));
  }
}

// The last statement of `items` whose key matches `key` exactly; null when
// there is none.
const AstNode::Statement* last_statement(Items items, std::string_view text, std::string_view key);
// The same, ignoring the case of A-Z.
const AstNode::Statement* last_statement_ci(Items items, std::string_view text, std::string_view key);

}  // namespace qmk
