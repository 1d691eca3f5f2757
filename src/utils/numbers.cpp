/*
 * Converts between text and numbers, and prints durations. The parsers check the syntax of the
 * whole text themselves and leave the arithmetic and range check to std::from_chars, so trailing
 * characters or a second sign give none instead of a partial result. The integer parsers share one
 * template that differs only in whether a minus is allowed, and the saturating conversions share
 * another. Going the other way, doubles are taken apart into digits and an exponent and laid out
 * again, while durations stay in integer arithmetic throughout.
 */
#include "utils/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace qmk {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// `lower` must already be in lower case: only the ASCII capitals of `a` are folded before the
// comparison.
bool iequals(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != lower[i]) return false;
  }
  return true;
}

// Reads digits with an optional single sign; `allow_minus` false for unsigned types.
template <typename T>
std::optional<T> parse_integer(std::string_view text, bool allow_minus) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    // Unsigned types refuse the sign itself, so even "-0" gives none.
    if (text[0] == '-' && !allow_minus) return std::nullopt;
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Besides letters and blanks this stops a second sign: from_chars would accept the "-5" left
  // over from "+-5".
  for (char c : text)
    if (!is_digit(c)) return std::nullopt;
  // from_chars understands a leading "-" but not "+", so the view is widened again by the one byte
  // removed above, and only for a minus. Converting sign and digits together lets the lowest value
  // through: "-2147483648" fits an int32, while 2147483648 on its own would be out of range.
  if (negative) text = std::string_view(text.data() - 1, text.size() + 1);
  T value{};
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

template <typename T>
T saturate(double v) {
  // NaN compares false with both limits and would reach the cast below, which is undefined for it.
  if (std::isnan(v)) return 0;
  const double t = std::trunc(v);
  if (t <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  // The test must include equality. The largest int64 has no exact double and rounds up to 2^63,
  // one more than the type holds, so a value equal to the converted limit must not reach the cast.
  if (t >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(t);
}

// Appends whole.frac and the unit. `frac` counts the smallest steps and must have at most
// `frac_digits` digits, or the padding length below would wrap around. It is padded on the left
// before trailing zeros go: whole 12, frac 34000 and 9 digits give "000034000", then "12.000034".
// A zero `frac` writes no point at all.
void append_scaled(std::string& out, std::uint64_t whole, std::uint64_t frac, int frac_digits,
                   const char* unit) {
  out += std::to_string(whole);
  if (frac != 0) {
    std::string f = std::to_string(frac);
    f.insert(0, static_cast<std::size_t>(frac_digits) - f.size(), '0');
    while (!f.empty() && f.back() == '0') f.pop_back();
    out += '.';
    out += f;
  }
  out += unit;
}

}  // namespace

// Takes the sign off first, tries the words, checks the decimal syntax, converts the bare
// magnitude and applies the sign last. That order admits a leading "+", which from_chars refuses,
// and keeps the sign of zero: "-0" gives -0.0.
std::optional<double> parse_f64(std::string_view text) {
  std::string_view body = text;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (body.empty()) return std::nullopt;
  if (!is_digit(body[0]) && body[0] != '.') {
    double v;
    if (iequals(body, "inf") || iequals(body, "infinity")) {
      v = std::numeric_limits<double>::infinity();
    } else if (iequals(body, "nan")) {
      v = std::numeric_limits<double>::quiet_NaN();
    } else {
      return std::nullopt;
    }
    return negative ? -v : v;
  }
  // Check the decimal syntax: digits [. digits] [e [sign] digits], at least one mantissa digit.
  std::size_t i = 0, mantissa_digits = 0;
  while (i < body.size() && is_digit(body[i])) ++i, ++mantissa_digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && is_digit(body[i])) ++i, ++mantissa_digits;
  }
  // Digits on one side of the point are enough: "5." and ".5" pass, "." and ".e5" do not.
  if (mantissa_digits == 0) return std::nullopt;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    const std::size_t exp_from = i;
    while (i < body.size() && is_digit(body[i])) ++i;
    // An exponent mark needs digits after it, so "1e" and "1e+" give none.
    if (i == exp_from) return std::nullopt;
  }
  if (i != body.size()) return std::nullopt;
  double v = 0;
  auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
  if (ec == std::errc::result_out_of_range) {
    // Rare: let strtod decide between overflow (inf) and underflow (0 or subnormal).
    const std::string copy(body);
    // strtod needs a terminating null, which a string_view does not promise, hence the copy.
    v = std::strtod(copy.c_str(), nullptr);
  } else if (ec != std::errc() || ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -v : v;
}

std::optional<std::int32_t> parse_i32(std::string_view text) { return parse_integer<std::int32_t>(text, true); }
std::optional<std::int64_t> parse_i64(std::string_view text) { return parse_integer<std::int64_t>(text, true); }
std::optional<std::uint32_t> parse_u32(std::string_view text) { return parse_integer<std::uint32_t>(text, false); }
std::optional<std::uint64_t> parse_u64(std::string_view text) { return parse_integer<std::uint64_t>(text, false); }

std::int32_t saturating_f64_to_i32(double value) { return saturate<std::int32_t>(value); }
std::int64_t saturating_f64_to_i64(double value) { return saturate<std::int64_t>(value); }
std::uint32_t saturating_f64_to_u32(double value) { return saturate<std::uint32_t>(value); }

// Example: 1234.5 comes as "1.2345e+03", giving digits "12345", exponent 3 and point 4, so the
// point goes after the fourth digit. Negative zero keeps its sign and prints as "-0".
void append_f64(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  // Shortest round-trip digits in scientific form, then laid out without an exponent.
  char buf[64];
  // The shortest scientific form of a double takes far fewer than 64 characters, so the conversion
  // cannot run out of room.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  const std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  int exp = 0;
  // from_chars reads a "-" but stops at a "+", so a plus before the exponent is stepped over.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int n = static_cast<int>(digits.size());
  const int point = exp + 1;  // digits before the decimal point
  // Magnitudes below 1: for 0.05 the exponent is -2 and point is -1, so one zero goes between "0."
  // and "5".
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= n) {
    // Whole numbers: the digits are filled up with zeros to the point. 1e21 has one digit and
    // point 22, so 21 zeros follow.
    out += digits;
    out.append(static_cast<std::size_t>(point - n), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out += '.';
    out.append(digits, static_cast<std::size_t>(point));
  }
}

std::string format_f64(double value) {
  std::string out;
  append_f64(out, value);
  return out;
}

// Picks the largest unit that the duration reaches and passes the remainder on as the fraction:
// 1,500,000 ns is 1 ms and 500,000 of 1,000,000, printed as "1.5ms". Negative durations count as
// zero.
std::string format_duration(std::chrono::nanoseconds d) {
  const std::uint64_t ns = d.count() < 0 ? 0 : static_cast<std::uint64_t>(d.count());
  std::string out;
  if (ns >= 1'000'000'000) {
    append_scaled(out, ns / 1'000'000'000, ns % 1'000'000'000, 9, "s");
  } else if (ns >= 1'000'000) {
    append_scaled(out, ns / 1'000'000, ns % 1'000'000, 6, "ms");
  } else if (ns >= 1'000) {
    append_scaled(out, ns / 1'000, ns % 1'000, 3, "\xC2\xB5s");
  } else {
    append_scaled(out, ns, 0, 0, "ns");
  }
  return out;
}

// Works in whole tenths of the unit, adding half a tenth before the division: 2,450,000,000 ns
// becomes 2,500,000,000 / 100,000,000 = 25 tenths, printed as "2.5s". Plain nanoseconds are
// multiplied by 10 instead, since a tenth of unit 1 would be a division by zero. Negative
// durations count as zero.
std::string format_duration_1(std::chrono::nanoseconds d) {
  const std::uint64_t ns = d.count() < 0 ? 0 : static_cast<std::uint64_t>(d.count());
  std::uint64_t unit = 1;
  const char* suffix = "ns";
  if (ns >= 1'000'000'000) {
    unit = 1'000'000'000, suffix = "s";
  } else if (ns >= 1'000'000) {
    unit = 1'000'000, suffix = "ms";
  } else if (ns >= 1'000) {
    unit = 1'000, suffix = "\xC2\xB5s";
  }
  // Tenths of the unit, rounded half up.
  const std::uint64_t tenths = unit == 1 ? ns * 10 : (ns + unit / 20) / (unit / 10);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + suffix;
}

}  // namespace qmk
