/*
 * Helpers shared by the extractors: they slice keys out of the source text, turn values into owned
 * strings or numbers, and find a statement by its key. A missing or unsuitable value comes back as
 * nullopt or null.
 */
#include "extract/extractor_kernel.h"

#include <cmath>

#include "utils/numbers.h"

namespace qmk {

std::string_view key_text(const AstNode::Statement& statement, std::string_view text) {
  std::string_view key = checked_slice(text, statement.key_start, statement.key_end);
  // The size test keeps a key that is a lone quote from counting as both its own opening and
  // closing quote.
  if (key.size() >= 2 && key.front() == '"' && key.back() == '"') key = key.substr(1, key.size() - 2);
  return key;
}

std::optional<std::string> owned_text(const AstValue& value, std::string_view text) {
  if (auto t = value_text(value, text)) return std::string(*t);
  return std::nullopt;
}

std::optional<std::int32_t> number_as_i32(const AstValue& value) {
  if (const auto* n = value.number()) return saturating_f64_to_i32(n->value);
  return std::nullopt;
}

std::optional<std::uint32_t> number_as_u32(const AstValue& value) {
  if (const auto* n = value.number()) return saturating_f64_to_u32(n->value);
  return std::nullopt;
}

std::optional<double> number_as_f64(const AstValue& value) {
  if (const auto* n = value.number()) return n->value;
  return std::nullopt;
}

// The scan runs to the end, so the last match wins; the pointer refers into `items` and lasts only
// as long as they do.
const AstNode::Statement* last_statement(Items items, std::string_view text, std::string_view key) {
  const AstNode::Statement* found = nullptr;
  for_each_statement(items, text, [&](const AstNode::Statement& s, std::string_view k) {
    if (key_is(k, key)) found = &s;
  });
  return found;
}

const AstNode::Statement* last_statement_ci(Items items, std::string_view text, std::string_view key) {
  const AstNode::Statement* found = nullptr;
  for_each_statement(items, text, [&](const AstNode::Statement& s, std::string_view k) {
    if (key_is_ci(k, key)) found = &s;
  });
  return found;
}

}  // namespace qmk
