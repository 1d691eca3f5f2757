/*
 * Converts and compares text byte by byte under ASCII case rules, so no locale is consulted and
 * multi-byte UTF-8 characters pass through unchanged.
 */
#include "utils/ascii_case.h"

#include <algorithm>

namespace qmk {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower_char(c);
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper_char(c);
  return out;
}

bool has_ascii_upper(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads a.size() bytes from b.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower_char(x) == ascii_lower_char(y); });
}

}  // namespace qmk
