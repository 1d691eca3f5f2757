#include "features/colors/color_presentation.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "extract/lookup_key.h"
#include "features/colors/color_math.h"

namespace qmk {
namespace {

// A define by its bare name, else under the graphics category the game keeps it in.
double define_or(const DefinesTable& defines, std::string_view name, double fallback) {
  if (const auto it = defines.find(lookup_key(name)); it != defines.end()) return it->second;
  if (const auto found = find_define(defines, "NGraphics", name)) return *found;
  return fallback;
}

// A picked component in [0, 1]; one that is not a number gives 0.
double unit(double component) { return component >= 0 ? std::min(component, 1.0) : 0.0; }

// Divides a component by its modifier (when above 0), at most 1.
double adjusted(double component, double modifier) {
  return modifier > 0 ? std::min(component / modifier, 1.0) : component;
}

// 0 … 255 (and on up to the 32-bit limit) of a component; a negative or undefined one gives 0.
std::uint64_t byte_of(double component) {
  const double scaled = std::round(component * 255.0);
  if (!(scaled > 0)) return 0;
  return static_cast<std::uint64_t>(std::min(scaled, 4294967295.0));
}

}  // namespace

CountryColorModifiers read_country_color_modifiers(const DefinesTable& defines) {
  const CountryColorModifiers d;
  return {define_or(defines, "COUNTRY_COLOR_SATURATION_MODIFIER", d.saturation),
          define_or(defines, "COUNTRY_COLOR_BRIGHTNESS_MODIFIER", d.brightness),
          define_or(defines, "COUNTRY_UI_COLOR_SATURATION_MODIFIER", d.ui_saturation),
          define_or(defines, "COUNTRY_UI_COLOR_BRIGHTNESS_MODIFIER", d.ui_brightness)};
}

std::vector<ColorPresentation> color_presentations(const RgbaColor& color, const Range& range, bool use_ui_modifiers,
                                                   const CountryColorModifiers& modifiers) {
  Hsv hsv = rgb_to_hsv(unit(color.red), unit(color.green), unit(color.blue));
  const double sm = use_ui_modifiers ? modifiers.ui_saturation : modifiers.saturation;
  const double bm = use_ui_modifiers ? modifiers.ui_brightness : modifiers.brightness;
  hsv.saturation = adjusted(hsv.saturation, sm);
  hsv.value = adjusted(hsv.value, bm);
  const Rgb rgb = hsv_to_rgb(hsv.hue, hsv.saturation, hsv.value);
  const std::string rgb_text =
      fmt::format("{{ {} {} {} }}", byte_of(rgb.red), byte_of(rgb.green), byte_of(rgb.blue));
  const Hsv out = rgb_to_hsv(rgb.red, rgb.green, rgb.blue);
  // Adding 0 turns a negative zero into a plain one.
  const std::string hsv_text =
      fmt::format("hsv {{ {:.3f} {:.3f} {:.3f} }}", out.hue / 360.0 + 0.0, out.saturation + 0.0, out.value + 0.0);
  return {ColorPresentation{"RGB: " + rgb_text, range, rgb_text}, ColorPresentation{"HSV: " + hsv_text, range, hsv_text}};
}

}  // namespace qmk
