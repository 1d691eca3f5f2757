/*
 * Runs one table through base64_encode and, backwards, through the decoder of the test support.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/preview_image.h"
#include "utils/base64.h"

namespace qmk {
namespace {

TEST(Base64, StandardVectors) {
  struct Case {
    std::string bytes;
    const char* text;
  };
  // The rows cover no, one and two pads and both '+' and '/'. The bytes 00 01 need an explicit
  // length, because a plain literal would end at the zero.
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xFF\xFE\xFD", "//79"},
      {std::string("\0\x01", 2), "AAE="},
      {"\xFB\xFF", "+/8="},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base64_encode(c.bytes), c.text) << c.text;
    EXPECT_EQ(test::base64_decode(c.text), c.bytes) << c.text;
  }
}

}  // namespace
}  // namespace qmk
