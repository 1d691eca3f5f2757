#pragma once

namespace qmk {

struct Rgb {
  double red = 0;
  double green = 0;
  double blue = 0;
};

struct Hsv {
  double hue = 0;  // degrees, 0 up to 360
  double saturation = 0;
  double value = 0;
};

// Red, green and blue of a hue in degrees (below 0 counts as the first
// sector, 360 and above as the last), a saturation and a value.
Rgb hsv_to_rgb(double hue, double saturation, double value);

// Hue in degrees, saturation and value of a colour; differences below 1e-6 count as none.
Hsv rgb_to_hsv(double red, double green, double blue);

}  // namespace qmk
