/*
 * Finds colour codes, a "§" and the character after it, both to rename them throughout a text and
 * to tell which one a position touches. Both searches work on bytes within one line and convert to
 * UTF-16 columns for the protocol.
 */
#include "features/rename/color_code_rename.h"

#include <cstdint>
#include <optional>
#include <string>

#include "utils/line_index.h"
#include "utils/text_lines.h"
#include "utils/unicode.h"
#include "utils/utf8.h"

namespace qmk {

// Validity is checked before decoding; then the first character must span the whole text, so "ab"
// fails with length 1 against size 2.
bool is_one_character(std::string_view text) {
  if (text.empty() || !is_valid_utf8(text)) return false;
  const auto decoded = decode_utf8(text, 0);
  return decoded.length == text.size();
}

std::vector<RenameEdit> collect_color_code_edits(std::string_view text, std::string_view old_code,
                                                 std::string_view new_code) {
  std::vector<RenameEdit> out;
  if (!is_one_character(old_code) || !is_one_character(new_code)) return out;
  const std::string search = std::string("\xC2\xA7") + std::string(old_code);
  const std::string replacement = std::string("\xC2\xA7") + std::string(new_code);
  ProtocolLineReader reader(text);
  std::uint32_t number = 0;
  for (std::string_view line; reader.next(line); ++number) {
    std::size_t pos = line.find(search);
    if (pos == std::string_view::npos) continue;
    // Maps byte offsets to UTF-16 columns, and is built only for lines with a match. In "a§Rb" the
    // match covers bytes 1 to 4, as "§" takes two, which gives columns 1 to 3.
    const std::vector<std::uint32_t> utf16 = utf16_offsets(line);
    for (; pos != std::string_view::npos; pos = line.find(search, pos + search.size())) {
      const Position start{number, utf16[pos]};
      const Position end{number, utf16[pos + search.size()]};
      out.push_back(RenameEdit{Range{start, end}, replacement});
    }
  }
  return out;
}

// The returned range covers the code without its "§", unlike the edits above: in "§R" columns 1
// and 2 hit, column 0 does not.
std::optional<ColorCodeAt> color_code_at(std::string_view text, Position position) {
  constexpr std::string_view kSign = "\xC2\xA7";
  ProtocolLineReader reader(text);
  std::string_view line;
  for (std::uint32_t number = 0; reader.next(line); ++number) {
    if (number < position.line) continue;
    const std::vector<std::uint32_t> utf16 = utf16_offsets(line);
    for (std::size_t pos = line.find(kSign); pos != std::string_view::npos; pos = line.find(kSign, pos + 1)) {
      const std::size_t at = pos + kSign.size();
      // A "§" that ends the line has no code after it.
      if (at >= line.size()) break;
      const auto code = decode_utf8(line, at);
      const std::uint32_t start = utf16[at], end = utf16[at + code.length];
      // Codes come left to right, so once one starts beyond the position no later one can touch
      // it.
      if (position.character < start) break;
      if (position.character <= end) return ColorCodeAt{std::string(line.substr(at, code.length)), {{number, start}, {number, end}}};
    }
    // Only the requested line is searched.
    break;
  }
  return std::nullopt;
}

}  // namespace qmk
