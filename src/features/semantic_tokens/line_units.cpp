/*
 * Turns byte offsets of one line into UTF-16 columns and token lengths, through a table built once
 * in the constructor when the line holds a non-ASCII byte.
 */
#include "features/semantic_tokens/line_units.h"

#include "utils/unicode.h"

namespace qmk {

LineUnits::LineUnits(std::string_view line, std::uint32_t base) : base_(base) {
  std::size_t i = 0;
  while (i < line.size() && static_cast<unsigned char>(line[i]) < 0x80) ++i;
  if (i == line.size()) return;
  table_.resize(line.size() + 1);
  for (std::size_t k = 0; k < i; ++k) table_[k] = static_cast<std::uint32_t>(k);
  auto u = static_cast<std::uint32_t>(i);
  while (i < line.size()) {
    const DecodedChar d = decode_utf8(line, i);
    // Every byte of a character gets the column of its first byte: in "aéb" the two bytes of "é"
    // both map to 1 and "b" maps to 2.
    for (std::uint32_t k = 0; k < d.length; ++k) table_[i + k] = u;
    u += d.code_point >= 0x10000 ? 2 : 1;
    i += d.length;
  }
  // The extra entry lets `at` take the line's length, the exclusive end of a token that reaches
  // the line's end.
  table_[line.size()] = u;
}

std::uint32_t LineUnits::at(std::size_t b) const {
  return base_ + (table_.empty() ? static_cast<std::uint32_t>(b) : table_[b]);
}

void LineUnits::push(std::vector<RawSemanticToken>& tokens, std::uint32_t line, std::size_t from, std::size_t to,
                     TokenType type) const {
  const std::uint32_t start = at(from);
  push_token(tokens, line, start, to > from ? at(to) - start : 0, type);
}

std::size_t first_non_space(std::string_view line) {
  return line.size() - trim_start_white_space(line).size();
}

}  // namespace qmk
