#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "parser/ast.h"

namespace qmk {

// Bytes that end an unquoted value for the repeated-assignment check: blanks and "#,;={}".
inline constexpr std::array<bool, 256> kEndsValueRun = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : std::string_view("\t\n\r #,;={}")) t[c] = true;
  return t;
}();
inline bool ends_value_run(char c) { return kEndsValueRun[static_cast<unsigned char>(c)]; }

// Findings of the raw-text passes and the brace balance of one text.
struct TextPassResult {
  std::vector<ParseError> section_signs;   // QMK6002
  std::vector<ParseError> double_assigns;  // QMK6003
  std::vector<ParseError> leading_dots;    // QMK6004
  bool unclosed = false;                   // more "{" than "}" outside quotes and comments
};

// Runs the section-sign, repeated-assignment and leading-dot passes and the brace balance. `text`
// must be followed by a NUL byte, as the data of a std::string is.
TextPassResult run_text_passes(std::string_view text);

// Finds stray closing braces: for a start offset, the first "}" that closes more blocks than were
// opened since that offset, quoted strings and comments skipped. Built in one pass over the text;
// each look-up searches from the previous one (so one finder serves one thread), and starts in text
// order cost little; any order works.
class StrayBraceFinder {
 public:
  explicit StrayBraceFinder(std::string_view text);
  std::optional<std::size_t> find(std::size_t start) const;

 private:
  // Offsets of every quote, "#", "{" and "}", and for each the index of the event holding the
  // stray brace that a scan starting there meets (the event count when none).
  std::vector<std::uint32_t> pos_;
  std::vector<std::uint32_t> stray_;
  mutable std::size_t hint_ = 0;  // index of the last look-up's event
};

// End of the text skipped after an item that cannot be read inside a block, from its offset `from`:
// just after the first line feed that no brace opened since `from` is still open around, or the
// offset of a "}" that closes the block (quoted strings and comments skipped; the end of the text
// when neither comes).
std::size_t unreadable_end(std::string_view text, std::size_t from);

}  // namespace qmk
