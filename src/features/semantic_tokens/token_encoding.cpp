/*
 * Turns absolute token positions into the protocol's flat list of relative numbers and back, and
 * writes that list as JSON. Encoding needs its tokens in line and start order, since each delta is
 * unsigned and taken against the token before. Cutting an answer to a line range goes through the
 * absolute form, because dropping a token changes the deltas of the next one kept.
 */
#include "features/semantic_tokens/token_encoding.h"

#include <algorithm>
#include <charconv>

namespace qmk {
namespace {

// Encodes tokens already in line and column order.
SemanticTokens encode_sorted(const std::vector<RawSemanticToken>& tokens) {
  SemanticTokens out;
  out.data.resize(tokens.size() * 5);
  std::uint32_t line = 0;
  std::uint32_t start = 0;
  std::uint32_t* at = out.data.data();
  for (const RawSemanticToken& t : tokens) {
    const std::uint32_t delta_line = t.line - line;
    at[0] = delta_line;
    // The start is relative only on the same line: after a token at 2:4, one at 2:10 gives deltas
    // 0 and 6, and one at 3:1 then gives 1 and 1.
    at[1] = delta_line == 0 ? t.start - start : t.start;
    at[2] = t.length;
    at[3] = t.token_type;
    at[4] = 0;
    at += 5;
    line = t.line;
    start = t.start;
  }
  return out;
}

}  // namespace

SemanticTokens encode_semantic_tokens(std::vector<RawSemanticToken> tokens) {
  const auto before = [](const RawSemanticToken& a, const RawSemanticToken& b) {
    return a.line != b.line ? a.line < b.line : a.start < b.start;
  };
  // A tree walk gives them in order almost always.
  if (!std::is_sorted(tokens.begin(), tokens.end(), before)) std::stable_sort(tokens.begin(), tokens.end(), before);
  return encode_sorted(tokens);
}

std::vector<RawSemanticToken> decode_semantic_tokens(const SemanticTokens& answer) {
  std::vector<RawSemanticToken> tokens;
  tokens.reserve(answer.data.size() / 5);
  std::uint32_t line = 0;
  std::uint32_t start = 0;
  for (std::size_t i = 0; i + 5 <= answer.data.size(); i += 5) {
    const std::uint32_t* t = answer.data.data() + i;
    line += t[0];
    start = t[0] != 0 ? t[1] : start + t[1];
    tokens.push_back({line, start, t[2], t[3]});
  }
  return tokens;
}

SemanticTokens tokens_in_range(const SemanticTokens& answer, std::uint32_t first_line, std::uint32_t last_line) {
  std::vector<RawSemanticToken> tokens = decode_semantic_tokens(answer);
  std::erase_if(tokens, [&](const RawSemanticToken& t) { return t.line < first_line || t.line > last_line; });
  // Removing tokens keeps the decoded order, so no sort is needed here.
  return encode_sorted(tokens);
}

std::string semantic_tokens_json(const SemanticTokens& answer) {
  std::string out;
  out.reserve(16 + answer.data.size() * 3);
  out += "{\"data\":[";
  // Numbers go through a small buffer; most are one digit.
  char buffer[4096];
  char* at = buffer;
  constexpr std::size_t kLongest = 11;  // a comma and ten digits
  for (std::size_t i = 0; i < answer.data.size(); ++i) {
    // Flushing before the number is written leaves room for its comma and ten digits, so to_chars
    // below has the space even for 4294967295.
    if (at + kLongest > buffer + sizeof buffer) {
      out.append(buffer, at);
      at = buffer;
    }
    if (i) *at++ = ',';
    const std::uint32_t value = answer.data[i];
    if (value < 10)
      *at++ = static_cast<char>('0' + value);
    else
      at = std::to_chars(at, at + 10, value).ptr;
  }
  out.append(buffer, at);
  out += "]}";
  return out;
}

}  // namespace qmk
