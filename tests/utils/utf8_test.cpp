/*
 * Runs the UTF-8 check, the copying repair and the in-place repair over the same inputs, so the
 * three must agree.
 */
#include "utils/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace qmk {
namespace {

TEST(Utf8, ValidationAndLossyConversion) {
  struct Case {
    std::string in;
    bool valid;
    std::string lossy;
  };
  // "\xE2\x82" is the start of a three-byte character cut short and gets one replacement.
  // "\xED\xA0\x80" would encode a surrogate, which UTF-8 forbids, so each of its three bytes gets
  // its own.
  const Case cases[] = {
      {"", true, ""},
      {"plain ascii text longer than eight bytes", true, "plain ascii text longer than eight bytes"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", true, "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"\xEF\xBF\xBD", true, "\xEF\xBF\xBD"},  // a real U+FFFD stays
      {"a\xFF" "b", false, "a\xEF\xBF\xBD" "b"},
      {"\xE2\x82", false, "\xEF\xBF\xBD"},                      // one maximal part
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},          // two invalid bytes
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"12345678\x80", false, "12345678\xEF\xBF\xBD"},
      {std::string("a\0b", 3), true, std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.in), c.valid) << c.in;
    EXPECT_EQ(utf8_lossy(c.in), c.lossy) << c.in;
    std::string copy = c.in;
    // The result tells whether the text was changed.
    EXPECT_EQ(make_valid_utf8(copy), !c.valid);
    EXPECT_EQ(copy, c.lossy);
  }
}

}  // namespace
}  // namespace qmk
