#pragma once

#include <string>
#include <vector>

#include "features/colors/document_colors.h"
#include "parser/defines_parser.h"
#include "protocol/protocol_types.h"

namespace qmk {

// The game's country colour modifiers: pair 0 for map colours, pair 1 for
// interface colours ("color_ui").
struct CountryColorModifiers {
  double saturation = 0.6;
  double brightness = 0.9;
  double ui_saturation = 0.6;
  double ui_brightness = 0.9;
};

// One way to write a picked colour: the label shown and the text put over `range`.
struct ColorPresentation {
  std::string label;
  Range range;
  std::string new_text;
  friend bool operator==(const ColorPresentation&, const ColorPresentation&) = default;
};

// The four modifiers from the defines table, each its default when not defined.
CountryColorModifiers read_country_color_modifiers(const DefinesTable& defines);

// The picked colour as a block of three integers and as an hsv block, its
// saturation and brightness divided by the selected modifier pair first.
// Components are taken in [0, 1]: one below, above or not a number is moved
// to the nearest end (not a number: 0).
std::vector<ColorPresentation> color_presentations(const RgbaColor& color, const Range& range, bool use_ui_modifiers,
                                                   const CountryColorModifiers& modifiers);

}  // namespace qmk
