#include "lsp/json_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace qmk {

namespace {

enum ByteClass : std::uint8_t { kPlain, kQuote, kBackslash, kControl, kHigh };

constexpr std::array<std::uint8_t, 256> make_classes() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = kControl;
  for (int c = 0x80; c < 0x100; ++c) table[c] = kHigh;
  table['"'] = kQuote;
  table['\\'] = kBackslash;
  return table;
}

constexpr auto kClasses = make_classes();

bool in_range(unsigned char c, unsigned char lo, unsigned char hi) { return c >= lo && c <= hi; }

// Length of the well-formed UTF-8 sequence of two to four bytes at `p`
// (no overlong forms, no surrogates, nothing past U+10FFFF); 0 when it is not one.
std::size_t utf8_sequence(const unsigned char* p, const unsigned char* end) {
  const std::size_t left = static_cast<std::size_t>(end - p);
  const unsigned char c = p[0];
  auto tail = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
      if (!in_range(p[i], 0x80, 0xBF)) return false;
    return true;
  };
  if (in_range(c, 0xC2, 0xDF)) return left >= 2 && tail(1, 2) ? 2 : 0;
  if (in_range(c, 0xE0, 0xEF)) {
    if (left < 3) return 0;
    const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
    const unsigned char hi = c == 0xED ? 0x9F : 0xBF;
    return in_range(p[1], lo, hi) && tail(2, 3) ? 3 : 0;
  }
  if (in_range(c, 0xF0, 0xF4)) {
    if (left < 4) return 0;
    const unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
    const unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
    return in_range(p[1], lo, hi) && tail(2, 4) ? 4 : 0;
  }
  return 0;
}

// Writes the UTF-8 form of `cp` at `w`; gives the end.
char* encode_utf8(char* w, std::uint32_t cp) {
  if (cp < 0x80) {
    *w++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *w++ = static_cast<char>(0xC0 | (cp >> 6));
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *w++ = static_cast<char>(0xE0 | (cp >> 12));
    *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *w++ = static_cast<char>(0xF0 | (cp >> 18));
    *w++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return w;
}

int hex_digit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

class Reader {
 public:
  explicit Reader(std::string_view text)
      : p_(reinterpret_cast<const unsigned char*>(text.data())), end_(p_ + text.size()) {}

  std::optional<Json> read() {
    if (p_ != end_ && *p_ == 0xEF) {
      if (end_ - p_ < 3 || p_[1] != 0xBB || p_[2] != 0xBF) return std::nullopt;
      p_ += 3;
    }
    // Open containers, innermost last; an object frame keeps the key of the
    // value being read. Members gather in a plain vector: the object's own
    // (with const keys) would copy every value on growth instead of moving it.
    struct Frame {
      bool object = false;
      Json array;
      std::vector<std::pair<std::string, Json>> members;
      std::string key;
    };
    std::vector<Frame> stack;
    Json value;
    for (;;) {
      // One value, or the opening of a container.
      skip_white();
      if (p_ == end_) return std::nullopt;
      switch (*p_) {
        case '{': {
          ++p_;
          skip_white();
          if (p_ != end_ && *p_ == '}') {
            ++p_;
            value = Json::object();
            break;
          }
          stack.push_back({true, Json(), {}, {}});
          if (!read_key(stack.back().key)) return std::nullopt;
          continue;
        }
        case '[': {
          ++p_;
          skip_white();
          if (p_ != end_ && *p_ == ']') {
            ++p_;
            value = Json::array();
            break;
          }
          stack.push_back({false, Json::array(), {}, {}});
          continue;
        }
        case '"': {
          ++p_;
          std::string s;
          if (!read_string(s)) return std::nullopt;
          value = Json(std::move(s));
          break;
        }
        case 't':
          if (!literal("true")) return std::nullopt;
          value = Json(true);
          break;
        case 'f':
          if (!literal("false")) return std::nullopt;
          value = Json(false);
          break;
        case 'n':
          if (!literal("null")) return std::nullopt;
          value = Json(nullptr);
          break;
        default:
          if (!read_number(value)) return std::nullopt;
          break;
      }

      // Hand the finished value to its container, closing containers as they end.
      for (;;) {
        if (stack.empty()) {
          // A NUL byte ends the text, as it does for the C-string readers.
          skip_white();
          if (p_ != end_ && *p_ != '\0') return std::nullopt;
          return value;
        }
        Frame& top = stack.back();
        const bool object = top.object;
        if (object) {
          auto it = std::find_if(top.members.begin(), top.members.end(),
                                 [&](const auto& member) { return member.first == top.key; });
          if (it != top.members.end()) it->second = std::move(value);
          else top.members.emplace_back(std::move(top.key), std::move(value));
        } else {
          top.array.get_ref<Json::array_t&>().push_back(std::move(value));
        }
        skip_white();
        if (p_ == end_) return std::nullopt;
        if (*p_ == ',') {
          ++p_;
          if (object) {
            skip_white();
            if (!read_key(top.key)) return std::nullopt;
          }
          break;
        }
        if (*p_ != (object ? '}' : ']')) return std::nullopt;
        ++p_;
        if (object) {
          value = Json::object();
          auto& members = value.get_ref<Json::object_t&>();
          members.reserve(top.members.size());
          for (auto& [key, member] : top.members) members.emplace_back(std::move(key), std::move(member));
        } else {
          value = std::move(top.array);
        }
        stack.pop_back();
      }
    }
  }

 private:
  void skip_white() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
      return false;
    p_ += word.size();
    return true;
  }

  // `"key"` and the colon after it.
  bool read_key(std::string& key) {
    key.clear();
    if (p_ == end_ || *p_ != '"') return false;
    ++p_;
    if (!read_string(key)) return false;
    skip_white();
    if (p_ == end_ || *p_ != ':') return false;
    ++p_;
    return true;
  }

  // An upper bound of the string's decoded size: the bytes up to its closing quote.
  std::size_t raw_length() const {
    const unsigned char* q = p_;
    for (;;) {
      q = static_cast<const unsigned char*>(std::memchr(q, '"', static_cast<std::size_t>(end_ - q)));
      if (!q) return static_cast<std::size_t>(end_ - p_);
      std::size_t slashes = 0;
      while (q - slashes > p_ && q[-1 - static_cast<std::ptrdiff_t>(slashes)] == '\\') ++slashes;
      if (slashes % 2 == 0) return static_cast<std::size_t>(q - p_);
      ++q;
    }
  }

  // Copies the plain bytes at `q` to `w`, up to the first byte that is not
  // plain: a quote, a backslash, a control character or a non-ASCII byte.
  // Eight bytes at a time; `w` must have eight bytes of room past its share.
  void copy_plain(const unsigned char*& q, char*& w) const {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v; };
    while (end_ - q >= 8) {
      std::uint64_t x;
      std::memcpy(&x, q, 8);
      std::memcpy(w, &x, 8);
      // The lowest flagged byte is exact; flags above it may be spurious.
      const std::uint64_t special =
          (((x - kOnes * 0x20) & ~x) | has_zero(x ^ (kOnes * '"')) | has_zero(x ^ (kOnes * '\\')) | x) & kHighs;
      if (special) {
        const int skip = std::countr_zero(special) / 8;
        q += skip;
        w += skip;
        return;
      }
      q += 8;
      w += 8;
    }
    while (q != end_ && kClasses[*q] == kPlain) *w++ = static_cast<char>(*q++);
  }

  // The string after its opening quote, through its closing one. The text is
  // written into `out` sized to the raw bytes, which no decoding outgrows.
  bool read_string(std::string& out) {
    const std::size_t raw = raw_length();
    out.resize(raw + 8);
    char* w = out.data();
    const unsigned char* q = p_;
    for (;;) {
      copy_plain(q, w);
      if (q == end_) return false;
      switch (kClasses[*q]) {
        case kQuote:
          out.resize(static_cast<std::size_t>(w - out.data()));
          p_ = q + 1;
          return true;
        case kPlain:
          break;  // not reached: copy_plain stops at other bytes only
        case kBackslash:
          if (!read_escape(q, w)) return false;
          break;
        case kHigh: {
          const std::size_t n = utf8_sequence(q, end_);
          if (n == 0) return false;
          std::memcpy(w, q, n);
          w += n;
          q += n;
          break;
        }
        default:
          return false;  // a raw control character
      }
    }
  }

  bool read_hex4(const unsigned char*& q, std::uint32_t& out) const {
    if (end_ - q < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const int d = hex_digit(q[i]);
      if (d < 0) return false;
      out = out << 4 | static_cast<std::uint32_t>(d);
    }
    q += 4;
    return true;
  }

  // One escape, `q` at its backslash; writes at most as many bytes as it reads.
  bool read_escape(const unsigned char*& q, char*& w) const {
    ++q;
    if (q == end_) return false;
    const unsigned char c = *q++;
    char simple = 0;
    switch (c) {
      case '"': simple = '"'; break;
      case '\\': simple = '\\'; break;
      case '/': simple = '/'; break;
      case 'b': simple = '\b'; break;
      case 'f': simple = '\f'; break;
      case 'n': simple = '\n'; break;
      case 'r': simple = '\r'; break;
      case 't': simple = '\t'; break;
      case 'u': break;
      default: return false;
    }
    if (c != 'u') {
      *w++ = simple;
      return true;
    }
    std::uint32_t cp = 0;
    if (!read_hex4(q, cp)) return false;
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A pair gives its code point; a lone surrogate reads as U+FFFD, and an
      // escape after a high one that is not a low one is read on its own.
      std::uint32_t low = 0;
      const bool escape_follows = cp <= 0xDBFF && end_ - q >= 2 && q[0] == '\\' && q[1] == 'u';
      const unsigned char* r = escape_follows ? q + 2 : q;
      if (escape_follows && read_hex4(r, low) && low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        q = r;
      } else {
        cp = 0xFFFD;
      }
    }
    w = encode_utf8(w, cp);
    return true;
  }

  bool read_number(Json& out) {
    const unsigned char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_) return false;
    if (*p_ == '0') {
      ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
      while (p_ != end_ && is_digit(*p_)) ++p_;
    } else {
      return false;
    }
    bool integer = true;
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      if (p_ == end_ || !is_digit(*p_)) return false;
      while (p_ != end_ && is_digit(*p_)) ++p_;
      integer = false;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !is_digit(*p_)) return false;
      while (p_ != end_ && is_digit(*p_)) ++p_;
      integer = false;
    }
    const char* first = reinterpret_cast<const char*>(start);
    const char* last = reinterpret_cast<const char*>(p_);
    if (integer) {
      if (negative) {
        std::int64_t v = 0;
        if (auto r = std::from_chars(first, last, v); r.ec == std::errc() && r.ptr == last) {
          out = Json(v);
          return true;
        }
      } else {
        std::uint64_t v = 0;
        if (auto r = std::from_chars(first, last, v); r.ec == std::errc() && r.ptr == last) {
          out = Json(v);
          return true;
        }
      }
    }
    // Fractions, exponents and integers out of range. strtod also gives the
    // nearest value (zero or subnormal) for an underflow.
    const std::string digits(first, last);
    const double d = std::strtod(digits.c_str(), nullptr);
    if (!std::isfinite(d)) return false;
    out = Json(d);
    return true;
  }

  const unsigned char* p_;
  const unsigned char* end_;
};

}  // namespace

std::optional<Json> read_json(std::string_view text) { return Reader(text).read(); }

}  // namespace qmk
