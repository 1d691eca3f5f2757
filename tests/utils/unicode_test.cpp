/*
 * Pins the UTF-8 helpers: decoding forwards and backwards, character classes, trimming, and the
 * step from character counts to byte counts. Decoding malformed input yields U+FFFD together with
 * a length, so a scan can go on behind the bad bytes. Offsets and lengths are in bytes, counts in
 * code points, and many rows use characters of two to four bytes to keep the two apart.
 */
#include "utils/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace qmk {
namespace {

TEST(Unicode, DecodeValidAndInvalidSequences) {
  struct Case {
    std::string bytes;
    char32_t cp;
    std::uint32_t len;
  };
  // For bad input the length covers the bytes that could still have begun a valid character. E2 82
  // is a proper start that was cut off, so both bytes go together; after E0 the byte 80 is not
  // allowed, so only the lead is taken. No row has length 0, which keeps a scanning loop moving.
  const Case cases[] = {
      {"a", U'a', 1},
      {"\xC3\xA9", U'\u00E9', 2},
      {"\xE2\x82\xAC", U'\u20AC', 3},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"\x80", 0xFFFD, 1},              // lone continuation byte
      {"\xC0\xAF", 0xFFFD, 1},          // overlong lead
      {"\xE0\x80\x80", 0xFFFD, 1},      // overlong three-byte form
      {"\xED\xA0\x80", 0xFFFD, 1},      // surrogate
      {"\xF4\x90\x80\x80", 0xFFFD, 1},  // above U+10FFFF
      {"\xE2\x82", 0xFFFD, 2},          // cut at the end
      {"\xE2\x82x", 0xFFFD, 2},         // cut by an ASCII byte
      {"\xFF", 0xFFFD, 1},
  };
  for (const auto& c : cases) {
    const DecodedChar d = decode_utf8(c.bytes, 0);
    EXPECT_EQ(d.code_point, c.cp) << c.bytes;
    EXPECT_EQ(d.length, c.len) << c.bytes;
  }
}

TEST(Unicode, DecodeBefore) {
  const std::string_view text = "a\xC3\xA9\xF0\x9F\x98\x80";
  // The offset is where the wanted character ends: 3 gives the character in bytes 1 and 2, and 7,
  // the end of the text, gives the last one.
  EXPECT_EQ(decode_utf8_before(text, 1).code_point, U'a');
  EXPECT_EQ(decode_utf8_before(text, 3).code_point, U'\u00E9');
  EXPECT_EQ(decode_utf8_before(text, 7).code_point, U'\U0001F600');
  EXPECT_TRUE(is_char_boundary(text, 3));
  // Byte 2 is the second byte of a character; the end of the text, tested next, does count as a
  // boundary.
  EXPECT_FALSE(is_char_boundary(text, 2));
  EXPECT_TRUE(is_char_boundary(text, 7));
}

TEST(Unicode, CharacterClasses) {
  struct Case {
    char32_t c;
    bool space, alpha, numeric;
  };
  // The classes are not exclusive: U+2160 is both alphabetic and numeric, so code must not take
  // one to rule out the other.
  const Case cases[] = {
      {U' ', true, false, false},        {U'\t', true, false, false},
      {U'\f', true, false, false},       {U'\u00A0', true, false, false},
      {U'\u3000', true, false, false},   {U'\u200B', false, false, false},  // zero-width space
      {U'a', false, true, false},        {U'Z', false, true, false},
      {U'\u00E9', false, true, false},   {U'\u4E2D', false, true, false},
      {U'\u2160', false, true, true},    // Roman numeral one: Nl and alphabetic
      {U'7', false, false, true},        {U'\u0663', false, false, true},   // Arabic-Indic three
      {U'\u00BD', false, false, true},   // vulgar fraction one half: No
      {U'_', false, false, false},       {U'\u2019', false, false, false},
  };
  for (const auto& c : cases) {
    // The cast is needed because C++20 deletes stream output of char32_t; the code point shows in
    // hexadecimal.
    EXPECT_EQ(is_white_space(c.c), c.space) << std::hex << static_cast<unsigned>(c.c);
    EXPECT_EQ(is_alphabetic(c.c), c.alpha) << std::hex << static_cast<unsigned>(c.c);
    EXPECT_EQ(is_numeric(c.c), c.numeric) << std::hex << static_cast<unsigned>(c.c);
    EXPECT_EQ(is_alphanumeric(c.c), c.alpha || c.numeric);
  }
}

TEST(Unicode, Trim) {
  struct Case {
    std::string_view in, both, start, end;
  };
  // Only the outer white space goes, so the blank in "a b" stays. U+00A0 and U+3000 take two and
  // three bytes and must be removed whole. In the last row the stray byte 80 is not white space:
  // trimming from the end removes the blank and stops there.
  const Case cases[] = {
      {"", "", "", ""},
      {"  ", "", "", ""},
      {" a b ", "a b", "a b ", " a b"},
      {"\xC2\xA0x\xE3\x80\x80", "x", "x\xE3\x80\x80", "\xC2\xA0x"},
      {"\r\nx\r\n", "x", "x\r\n", "\r\nx"},
      {"x\xE2\x80\x8B", "x\xE2\x80\x8B", "x\xE2\x80\x8B", "x\xE2\x80\x8B"},  // U+200B is not white space
      {"\x80 ", "\x80", "\x80 ", "\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim_white_space(c.in), c.both);
    EXPECT_EQ(trim_start_white_space(c.in), c.start);
    EXPECT_EQ(trim_end_white_space(c.in), c.end);
  }
}

TEST(Unicode, CountsAndPrefixes) {
  const std::string_view text = "a\xC3\xA9\xF0\x9F\x98\x80z";
  EXPECT_EQ(char_count(text), 4u);
  EXPECT_EQ(char_count(""), 0u);
  EXPECT_EQ(prefix_bytes(text, 0), 0u);
  // Two characters take 1 + 2 bytes, and the emoji as the third adds 4, giving 7.
  EXPECT_EQ(prefix_bytes(text, 2), 3u);
  EXPECT_EQ(prefix_bytes(text, 3), 7u);
  // Asking for more characters than there are gives the whole text, not an error.
  EXPECT_EQ(prefix_bytes(text, 99), text.size());
}

// Long ASCII runs are stepped over several bytes at once; the character count must not drift
// where a run meets a multi-byte character or the end.
TEST(Unicode, PrefixBytesAcrossAsciiRuns) {
  const std::string ascii12 = "abcdefghijkl";
  const std::string mixed = ascii12 + "\xC3\xA9" + ascii12;  // 12 + 1 + 12 characters
  struct Case {
    std::string text;
    std::size_t chars;
    std::size_t bytes;
  };
  // The counts stop inside a run, at its end and behind the two-byte character. In mixed, 13
  // characters are 12 + 2 = 14 bytes, and every later count stays one byte ahead until 25
  // characters reach the end at 26. The last row begins with the two-byte character, so 20
  // characters take 2 + 19 = 21 bytes.
  const Case cases[] = {
      {ascii12, 8, 8},   {ascii12, 9, 9},   {ascii12, 12, 12}, {ascii12, 30, 12},
      {mixed, 12, 12},   {mixed, 13, 14},   {mixed, 21, 22},   {mixed, 25, 26},
      {mixed, 40, 26},   {"\xC3\xA9" + ascii12 + ascii12, 20, 21},
  };
  for (const auto& c : cases) EXPECT_EQ(prefix_bytes(c.text, c.chars), c.bytes) << c.text << " " << c.chars;
}

}  // namespace
}  // namespace qmk
