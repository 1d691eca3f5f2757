#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "features/semantic_tokens/token_encoding.h"
#include "utils/text_lines.h"

namespace qmk {

// UTF-16 columns of the bytes of one line; a pure-ASCII line needs no table.
// `base` units stand before the line's first byte (a byte-order mark left out).
class LineUnits {
 public:
  LineUnits(std::string_view line, std::uint32_t base);

  // Units before byte `b` (at most the line's length).
  std::uint32_t at(std::size_t b) const;
  // Appends a token over bytes [from, to) of line `line`.
  void push(std::vector<RawSemanticToken>& tokens, std::uint32_t line, std::size_t from, std::size_t to,
            TokenType type) const;

 private:
  std::uint32_t base_;
  std::vector<std::uint32_t> table_;  // empty for an ASCII line
};

// Offset of the first byte of `line` that is not Unicode white space (the line's length when none).
std::size_t first_non_space(std::string_view line);

// The lines of a protocol text with their numbers; line 0 loses a leading
// byte-order mark, whose one unit is then counted as its `base`.
template <class Visit>
void for_each_protocol_line(std::string_view text, Visit&& visit) {
  const bool mark = has_bom(text);
  ProtocolLineReader reader(mark ? text.substr(3) : text);
  std::string_view line;
  std::uint32_t number = 0;
  while (reader.next(line)) {
    visit(number, line, number == 0 && mark ? 1u : 0u);
    ++number;
  }
}

}  // namespace qmk
