#include "features/symbols/symbol_query.h"

#include <cstddef>

#include "utils/unicode.h"

namespace qmk {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool contains_ignoring_ascii_case(std::string_view name, std::string_view query) {
  for (std::size_t i = 0; i + query.size() <= name.size(); ++i) {
    std::size_t k = 0;
    while (k < query.size() && lower(name[i + k]) == lower(query[k])) ++k;
    if (k == query.size()) return true;
  }
  return false;
}

// Character by character; only the name's ASCII capitals are lowered.
bool is_subsequence(std::string_view query, std::string_view name) {
  std::size_t cursor = 0;
  for (std::size_t pos = 0; pos < name.size() && cursor < query.size();) {
    const DecodedChar c = decode_utf8(name, pos);
    pos += c.length;
    const DecodedChar q = decode_utf8(query, cursor);
    const char32_t lowered = c.code_point >= U'A' && c.code_point <= U'Z' ? c.code_point - U'A' + U'a' : c.code_point;
    if (lowered == q.code_point) cursor += q.length;
  }
  return cursor == query.size();
}

}  // namespace

bool matches_symbol_query(std::string_view query, std::string_view name) {
  if (query.empty()) return true;
  if (name.size() >= query.size() && contains_ignoring_ascii_case(name, query)) return true;
  return is_subsequence(query, name);
}

}  // namespace qmk
