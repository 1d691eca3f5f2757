/*
 * Decodes UTF-8, classifies characters, trims, counts and changes case. decode_utf8 carries the
 * trimming and counting: it yields a length of at least 1 even for invalid bytes, so loops that
 * step by that length always advance. Character properties beyond ASCII and case mapping come from
 * ICU.
 */
#include "utils/unicode.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <climits>
#include <cstdint>
#include <cstring>

namespace qmk {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_cont(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

// Takes the payload bits of the first byte, then shifts in six bits from each continuation byte.
// For C3 A9 that is 3, then (3 << 6) | 0x29 = 0xE9, with length 2.
DecodedChar decode_utf8(std::string_view text, std::size_t pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  const std::size_t avail = text.size() - pos;
  const unsigned char b0 = p[0];
  if (b0 < 0x80) return {b0, 1};
  std::uint32_t need;
  char32_t cp;
  // The narrowed ranges refuse forms that are well shaped but not valid: after E0 and F0 those
  // that a shorter sequence could encode, after ED the surrogates D800 to DFFF, and after F4
  // values above 10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {kReplacement, 1};
  }
  for (std::uint32_t i = 1; i <= need; ++i) {
    if (i >= avail) return {kReplacement, i};
    const unsigned char b = p[i];
    // The length covers only the bytes accepted so far, so the offending byte is decoded afresh
    // next time: E2 82 41 gives U+FFFD with length 2, then "A".
    if (i == 1 ? (b < lo || b > hi) : !is_cont(b)) return {kReplacement, i};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, need + 1};
}

DecodedChar decode_utf8_before(std::string_view text, std::size_t pos) {
  // Steps back over continuation bytes to the first byte, looking at no more than four bytes, the
  // longest UTF-8 sequence. At `pos` 0 the subtraction would wrap around.
  std::size_t start = pos - 1;
  while (start > 0 && pos - start < 4 && is_cont(static_cast<unsigned char>(text[start]))) --start;
  return decode_utf8(text, start);
}

bool is_white_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool is_alphabetic(char32_t c) {
  // Setting bit 0x20 maps the ASCII capitals onto the small letters, so one range test covers
  // both.
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_numeric(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
  return (mask & (U_GC_ND_MASK | U_GC_NL_MASK | U_GC_NO_MASK)) != 0;
}

bool is_alphanumeric(char32_t c) { return is_alphabetic(c) || is_numeric(c); }

std::string_view trim_start_white_space(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const DecodedChar d = decode_utf8(text, i);
    if (!is_white_space(d.code_point)) break;
    i += d.length;
  }
  return text.substr(i);
}

std::string_view trim_end_white_space(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    const auto last = static_cast<unsigned char>(text[end - 1]);
    if (last < 0x80) {
      if (!is_white_space(last)) break;
      --end;
      continue;
    }
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && is_cont(static_cast<unsigned char>(text[start]))) --start;
    const DecodedChar d = decode_utf8(text, start);
    // The sequence found must end exactly at `end`. If it stops short, the bytes after it are
    // stray continuation bytes, which are not white space and stay in the text.
    if (start + d.length != end || !is_white_space(d.code_point)) break;
    end = start;
  }
  return text.substr(0, end);
}

std::string_view trim_white_space(std::string_view text) {
  return trim_end_white_space(trim_start_white_space(text));
}

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); i += decode_utf8(text, i).length) ++n;
  return n;
}

std::size_t prefix_bytes(std::string_view text, std::size_t n) {
  std::size_t i = 0;
  // Eight ASCII bytes are eight characters.
  while (n >= 8 && text.size() - i >= 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    // A set high bit means a byte outside ASCII somewhere in the eight; from there on the loop
    // below counts character by character.
    if ((w & 0x8080808080808080ull) != 0) break;
    i += 8;
    n -= 8;
  }
  for (; n > 0 && i < text.size(); --n)
    i += static_cast<unsigned char>(text[i]) < 0x80 ? 1 : decode_utf8(text, i).length;
  return i;
}

std::string to_lower_full(std::string_view text) {
  std::string out;
  // ICU lengths are signed 32-bit, so a longer text is returned unchanged. The root locale keeps
  // the result independent of the user's language settings, such as the Turkish rules for "I".
  // Invalid UTF-8 comes back as U+FFFD.
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) return std::string(text);
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

// Has the same length limit and treatment of invalid bytes as to_lower_full; the result may differ
// in length from the input.
std::string to_upper_full(std::string_view text) {
  std::string out;
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) return std::string(text);
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
      .toUpper(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

}  // namespace qmk
