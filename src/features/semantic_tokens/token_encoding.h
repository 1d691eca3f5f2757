#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "features/semantic_tokens/token_legend.h"

namespace qmk {

// One coloured piece of text before encoding: protocol line, UTF-16 start
// and length within that line, legend index.
struct RawSemanticToken {
  std::uint32_t line = 0;
  std::uint32_t start = 0;
  std::uint32_t length = 0;
  std::uint32_t token_type = 0;
  friend bool operator==(const RawSemanticToken&, const RawSemanticToken&) = default;
};

// The protocol's relative encoding: five numbers per token (delta line,
// delta start, length, type, modifiers = 0).
struct SemanticTokens {
  std::vector<std::uint32_t> data;
};

// Appends a token of `type`.
inline void push_token(std::vector<RawSemanticToken>& tokens, std::uint32_t line, std::uint32_t start,
                       std::uint32_t length, TokenType type) {
  tokens.push_back({line, start, length, static_cast<std::uint32_t>(type)});
}

// Sorts by (line, start), keeping the append order of equal positions, and encodes.
SemanticTokens encode_semantic_tokens(std::vector<RawSemanticToken> tokens);

// The tokens of `answer` whose line lies in [first_line, last_line], in their order.
SemanticTokens tokens_in_range(const SemanticTokens& answer, std::uint32_t first_line, std::uint32_t last_line);

// The answer's JSON text: {"data":[...]}.
std::string semantic_tokens_json(const SemanticTokens& answer);

// The absolute tokens of an encoded answer, in its order.
std::vector<RawSemanticToken> decode_semantic_tokens(const SemanticTokens& answer);

}  // namespace qmk
