#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qmk {

// One decoded code point and the number of bytes it took.
struct DecodedChar {
  char32_t code_point;
  std::uint32_t length;
};

// Code point at byte `pos` (< size); an invalid sequence gives U+FFFD with the length of its maximal invalid part (>= 1).
DecodedChar decode_utf8(std::string_view text, std::size_t pos);

// Code point that ends just before byte `pos` (> 0) of valid UTF-8 text.
DecodedChar decode_utf8_before(std::string_view text, std::size_t pos);

// True when `pos` is the end of the text or not a UTF-8 continuation byte.
inline bool is_char_boundary(std::string_view text, std::size_t pos) {
  return pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
}

// Unicode White_Space property.
bool is_white_space(char32_t c);

// Unicode derived property Alphabetic.
bool is_alphabetic(char32_t c);

// Unicode derived property Uppercase.
bool is_uppercase(char32_t c);

// General category Nd, Nl or No.
bool is_numeric(char32_t c);

// Alphabetic or numeric.
bool is_alphanumeric(char32_t c);

// The text without leading and trailing Unicode white space.
std::string_view trim_white_space(std::string_view text);

// The text without leading Unicode white space.
std::string_view trim_start_white_space(std::string_view text);

// The text without trailing Unicode white space.
std::string_view trim_end_white_space(std::string_view text);

// Number of code points (each invalid part counts as one).
std::size_t char_count(std::string_view text);

// Byte length of the first `n` code points (the whole text when it has fewer).
std::size_t prefix_bytes(std::string_view text, std::size_t n);

// Full Unicode lower-casing (root locale).
std::string to_lower_full(std::string_view text);

// Full Unicode upper-casing (root locale); one character may become several ("ß" gives "SS").
std::string to_upper_full(std::string_view text);

}  // namespace qmk
