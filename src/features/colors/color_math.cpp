/*
 * Converts colours between red, green and blue and hue, saturation and value, with components on a
 * 0 to 1 scale and hue in degrees.
 */
#include "features/colors/color_math.h"

#include <algorithm>
#include <cmath>

namespace qmk {

Rgb hsv_to_rgb(double hue, double saturation, double value) {
  const double c = value * saturation;
  // The middle component rises and falls within each pair of sectors: hue 90 gives 1.5, then 0.5,
  // so x is half of c.
  const double x = c * (1.0 - std::fabs(std::fmod(hue / 60.0, 2.0) - 1.0));
  // Added to all three at the end, which makes the largest equal to value.
  const double m = value - c;
  Rgb out;
  if (hue < 60) {
    out = {c, x, 0};
  } else if (hue < 120) {
    out = {x, c, 0};
  } else if (hue < 180) {
    out = {0, c, x};
  } else if (hue < 240) {
    out = {0, x, c};
  } else if (hue < 300) {
    out = {x, 0, c};
  } else {
    out = {c, 0, x};
  }
  return {out.red + m, out.green + m, out.blue + m};
}

Hsv rgb_to_hsv(double r, double g, double b) {
  constexpr double kTiny = 0.000001;
  // std::max / std::min skip a NaN that comes second; one that comes first is replaced.
  const auto larger = [](double a, double c) { return std::isnan(a) || c > a ? c : a; };
  const auto smaller = [](double a, double c) { return std::isnan(a) || c < a ? c : a; };
  const double max = larger(larger(r, g), b);
  const double min = smaller(smaller(r, g), b);
  const double delta = max - min;
  double hue = 0;
  if (!(delta < kTiny)) {
    if (std::fabs(max - r) < kTiny) {
      hue = 60.0 * std::fmod((g - b) / delta, 6.0);
    } else if (std::fabs(max - g) < kTiny) {
      hue = 60.0 * ((b - r) / delta + 2.0);
    } else {
      hue = 60.0 * ((r - g) / delta + 4.0);
    }
    // fmod keeps the sign: red 1, green 0, blue 0.5 gives -30, which becomes 330.
    if (hue < 0) hue += 360.0;
  }
  // The test avoids dividing by zero for black.
  return {hue, max < kTiny ? 0.0 : delta / max, max};
}

}  // namespace qmk
