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

// Finds stray closing braces: for a start offset, the first "}" that closes more blocks than
// were opened since that offset (quoted strings and comments skipped). Starts must not decrease.
class StrayBraceFinder {
 public:
  explicit StrayBraceFinder(std::string_view text) : text_(text) {}
  std::optional<std::size_t> find(std::size_t start);

 private:
  void build(std::size_t base);

  std::string_view text_;
  bool built_ = false;
  std::size_t base_ = 0;
  std::vector<std::uint8_t> normal_;    // 1 where a scan from base_ stands fresh
  std::vector<std::size_t> event_pos_;  // brace offsets after a virtual event at base_
  std::vector<long> event_depth_;       // depth after each event
  std::vector<std::size_t> next_lower_; // first later event with a lower depth
};

}  // namespace qmk
