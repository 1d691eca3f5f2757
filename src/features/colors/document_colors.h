#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "parser/ast.h"
#include "protocol/protocol_types.h"
#include "utils/line_index.h"

namespace qmk {

// A colour as the protocol carries it: components normally in 0..1.
struct RgbaColor {
  float red = 0;
  float green = 0;
  float blue = 0;
  float alpha = 1;
  friend bool operator==(const RgbaColor&, const RgbaColor&) = default;
};

// One colour written in a document and the range of the value that writes it.
struct ColorInformation {
  Range range;
  RgbaColor color;
  friend bool operator==(const ColorInformation&, const ColorInformation&) = default;
};

// The colours of a parsed script: three-number blocks under colour keys (and
// anywhere below "textcolors"), and rgb / hsv tagged blocks, in tree order.
// `first_line_shift` UTF-16 units stand before the parse's text on line 0 (a
// byte-order mark the parse dropped).
std::vector<ColorInformation> document_colors(const ParsedFile& parsed, std::uint32_t first_line_shift = 0);

}  // namespace qmk
