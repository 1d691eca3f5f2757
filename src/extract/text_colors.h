#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace re2 {
class RE2;
}

namespace qmk {

// One "textcolors = {" block of an interface file's raw text.
struct TextColorsBlock {
  std::uint32_t line = 0;    // 0-based line of the opening text
  std::string inner_text;    // after the opening brace, up to its closing brace
  std::uint32_t column = 0;  // byte column, within its line, of the inner text's first byte

  friend bool operator==(const TextColorsBlock&, const TextColorsBlock&) = default;
};

// Every "textcolors = {" block of `text` (exact bytes, comments and strings
// not recognised), in text order. Braces are counted as they stand; a block
// left open runs to the end of the text and ends the search.
std::vector<TextColorsBlock> find_textcolors_blocks(std::string_view text);

// The colour entry pattern (a letter, "=", three components in braces),
// compiled once.
const re2::RE2& color_code_pattern();

// Reads the colour entries of one block into `out`, keyed by the letter; a
// later entry of a letter replaces the earlier one.
void read_color_codes(const TextColorsBlock& block, std::string_view path, ExtractorOutput<TextColorRecord>& out);

}  // namespace qmk
