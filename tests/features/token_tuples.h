/*
 * Turns an encoded semantic token answer into plain tokens that name their type, so tests can
 * compare them and print readable failures.
 */
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "features/semantic_tokens/token_encoding.h"
#include "features/semantic_tokens/token_legend.h"

namespace qmk::test {

// A decoded token with its type by name, for readable expectations.
struct Tok {
  std::uint32_t line = 0;
  std::uint32_t start = 0;
  std::uint32_t length = 0;
  std::string type;
  friend bool operator==(const Tok&, const Tok&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Tok& t) {
    return os << "(" << t.line << "," << t.start << "," << t.length << "," << t.type << ")";
  }
};

inline std::vector<Tok> tuples(const SemanticTokens& answer) {
  std::vector<Tok> out;
  for (const RawSemanticToken& t : decode_semantic_tokens(answer)) {
    // A type number past the legend's end becomes a question mark and the number, such as ?99,
    // instead of an index out of range.
    const std::string type = t.token_type < SEMANTIC_TOKEN_LEGEND.size()
                                 ? std::string(SEMANTIC_TOKEN_LEGEND[t.token_type])
                                 : "?" + std::to_string(t.token_type);
    out.push_back({t.line, t.start, t.length, type});
  }
  return out;
}

}  // namespace qmk::test
