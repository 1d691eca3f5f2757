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

bool is_ascii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The in-order test of an ASCII query, byte by byte: no byte of a wider
// character can equal an ASCII byte. A contained query also passes it.
bool is_ascii_subsequence(std::string_view query, std::string_view name) {
  std::size_t cursor = 0;
  for (std::size_t pos = 0; pos < name.size() && cursor < query.size(); ++pos)
    if (lower(name[pos]) == query[cursor]) ++cursor;
  return cursor == query.size();
}

}  // namespace

SymbolQuery::SymbolQuery(std::string_view query) : lowered_(query), ascii_(is_ascii(query)) {
  for (char& c : lowered_) c = lower(c);
}

bool SymbolQuery::matches(std::string_view name) const {
  if (lowered_.empty()) return true;
  if (ascii_) {
    // Each query byte takes a byte of the name.
    if (lowered_.size() > name.size()) return false;
    // With the query already lowered, containment implies the in-order match.
    return is_ascii_subsequence(lowered_, name);
  }
  if (name.size() >= lowered_.size() && contains_ignoring_ascii_case(name, lowered_)) return true;
  return is_subsequence(lowered_, name);
}

bool matches_symbol_query(std::string_view query, std::string_view name) { return SymbolQuery(query).matches(name); }

}  // namespace qmk
