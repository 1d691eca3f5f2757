/*
 * Finds malformed UTF-8 and rebuilds text around it. One scanner serves both the check and the
 * repair. It skips ASCII in blocks and decodes only where a high bit is set.
 */
#include "utils/utf8.h"

#include <cstdint>
#include <cstring>

#include "utils/unicode.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QMK_UTF8_SSE2 1
#else
#define QMK_UTF8_SSE2 0
#endif

namespace qmk {

namespace {

// Length of the leading pure-ASCII run.
std::size_t ascii_prefix(std::string_view s, std::size_t i) {
#if QMK_UTF8_SSE2
  while (i + 32 <= s.size()) {
    const auto* p = reinterpret_cast<const __m128i*>(s.data() + i);
    const __m128i v = _mm_or_si128(_mm_loadu_si128(p), _mm_loadu_si128(p + 1));
    // The two 16-byte halves are ORed, so a top bit set in either gives a non-zero mask; the
    // smaller loops below then find the exact byte.
    if (_mm_movemask_epi8(v) != 0) break;
    i += 32;
  }
#endif
  while (i + 8 <= s.size()) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (w & 0x8080808080808080ULL) break;
    i += 8;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i;
}

// Offset of the first invalid sequence, or the size when there is none.
std::size_t first_invalid(std::string_view s) {
  std::size_t i = 0;
  while (true) {
    i = ascii_prefix(s, i);
    if (i >= s.size()) return s.size();
    const DecodedChar d = decode_utf8(s, i);
    // A result of 0xFFFD marks an error unless the text really holds that character, whose
    // encoding is three bytes starting with 0xEF.
    if (d.code_point == 0xFFFD && !(d.length == 3 && static_cast<unsigned char>(s[i]) == 0xEF))
      return i;
    i += d.length;
  }
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) { return first_invalid(bytes) == bytes.size(); }

std::string utf8_lossy(std::string_view bytes) {
  std::size_t bad = first_invalid(bytes);
  if (bad == bytes.size()) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  std::size_t i = 0;
  while (i < bytes.size()) {
    out.append(bytes.substr(i, bad - i));
    if (bad >= bytes.size()) break;
    out.append("\xEF\xBF\xBD");
    i = bad + decode_utf8(bytes, bad).length;
    // The scan counts from the start of the remaining text, so i is added to get an offset into
    // the whole.
    bad = i + first_invalid(bytes.substr(i));
  }
  return out;
}

bool make_valid_utf8(std::string& text) {
  if (is_valid_utf8(text)) return false;
  text = utf8_lossy(text);
  return true;
}

}  // namespace qmk
