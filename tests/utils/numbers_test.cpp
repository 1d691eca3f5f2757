/*
 * Pins number parsing, saturating conversion and formatting through tables of inputs and exact
 * results. The parsers take the whole text or give none; the conversions give a value for every
 * row, NaN and infinities included. Formatting is tied back to parsing by a round trip over values
 * with awkward digits.
 */
#include "utils/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace qmk {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Numbers, ParseF64) {
  struct Case {
    std::string_view in;
    std::optional<double> out;
  };
  // Magnitude is not an error for doubles: "1e400" becomes infinity and "1e-400" becomes 0. Form
  // is: blanks, a trailing "%", a second sign, hexadecimal or an exponent without digits give
  // none. Words match in either case, but only as "inf", "infinity" or "nan", so "infinit" is
  // refused.
  const Case cases[] = {
      {"0", 0.0},         {"+5", 5.0},         {"-2.25", -2.25},     {"1.", 1.0},
      {".5", 0.5},        {"1e3", 1000.0},     {"1E-2", 0.01},       {"2e+3", 2000.0},
      {"1e400", kInf},    {"-1e400", -kInf},   {"1e-400", 0.0},      {"inf", kInf},
      {"-Infinity", -kInf}, {"+INF", kInf},    {"", std::nullopt},   {"+", std::nullopt},
      {".", std::nullopt}, {"e5", std::nullopt}, {"1e", std::nullopt}, {"1e+", std::nullopt},
      {" 1", std::nullopt}, {"1 ", std::nullopt}, {"0x10", std::nullopt}, {"1.2.3", std::nullopt},
      {"5%", std::nullopt}, {"+-1", std::nullopt}, {"infinit", std::nullopt}, {"nan(1)", std::nullopt},
      {"00012", 12.0},    {"4.9e-324", 4.9e-324},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_f64(c.in), c.out) << c.in;
  // NaN compares unequal even to itself, so these two cannot be rows of the table.
  EXPECT_TRUE(std::isnan(*parse_f64("nan")));
  EXPECT_TRUE(std::isnan(*parse_f64("-NaN")));
}

TEST(Numbers, ParseIntegers) {
  struct Case {
    std::string_view in;
    std::optional<std::int32_t> i32;
    std::optional<std::uint32_t> u32;
  };
  // Integers out of range give none instead of saturating: 2147483648 fits only the unsigned type
  // and 4294967296 neither. The unsigned parser accepts a plus sign but refuses any minus, even in
  // "-0".
  const Case cases[] = {
      {"+7", 7, 7u},
      {"-0", 0, std::nullopt},
      {"+", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"2147483647", 2147483647, 2147483647u},
      {"2147483648", std::nullopt, 2147483648u},
      {"-2147483648", std::numeric_limits<std::int32_t>::min(), std::nullopt},
      {"4294967295", std::nullopt, 4294967295u},
      {"4294967296", std::nullopt, std::nullopt},
      {"007", 7, 7u},
      {"1.5", std::nullopt, std::nullopt},
      {"+-5", std::nullopt, std::nullopt},
      {"++5", std::nullopt, std::nullopt},
      {" 5", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_i32(c.in), c.i32) << c.in;
    EXPECT_EQ(parse_u32(c.in), c.u32) << c.in;
  }
  // The lowest value has no positive counterpart in the type, so a parser cannot build it by
  // negating a finished positive number.
  EXPECT_EQ(parse_i64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  // This is two to the 64th, one more than the type can hold.
  EXPECT_EQ(parse_u64("18446744073709551616"), std::nullopt);
}

TEST(Numbers, SaturatingConversion) {
  struct Case {
    double in;
    std::int32_t i32;
    std::uint32_t u32;
  };
  // Fractions are cut towards zero and values out of range stop at the nearest limit, so -3.9
  // gives -3 signed and 0 unsigned. A plain cast would be undefined for such values and for NaN,
  // which gives 0 here.
  const Case cases[] = {
      {3.9, 3, 3u},
      {-3.9, -3, 0u},
      {1e12, 2147483647, 4294967295u},
      {-1e12, std::numeric_limits<std::int32_t>::min(), 0u},
      {std::nan(""), 0, 0u},
      {kInf, 2147483647, 4294967295u},
      {-kInf, std::numeric_limits<std::int32_t>::min(), 0u},
      {2147483647.5, 2147483647, 2147483647u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(saturating_f64_to_i32(c.in), c.i32) << c.in;
    EXPECT_EQ(saturating_f64_to_u32(c.in), c.u32) << c.in;
  }
  EXPECT_EQ(saturating_f64_to_i64(1e300), std::numeric_limits<std::int64_t>::max());
}

TEST(Numbers, FormatF64) {
  struct Case {
    double in;
    std::string_view out;
  };
  // Large and small values are written out in full, without an exponent, and with just enough
  // digits to read back: 0.1 stays "0.1". Negative zero keeps its sign.
  const Case cases[] = {
      {30.0, "30"},       {0.5, "0.5"},           {-2.25, "-2.25"},   {0.1, "0.1"},
      {0.0, "0"},         {-0.0, "-0"},           {1e21, "1000000000000000000000"},
      {1e-7, "0.0000001"}, {123.456, "123.456"},  {1.0 / 3, "0.3333333333333333"},
      {kInf, "inf"},      {-kInf, "-inf"},        {std::nan(""), "NaN"}, {100.0, "100"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_f64(c.in), c.out);
  // The smallest positive double has its one digit in the 324th decimal place, after 323 zeros.
  EXPECT_EQ(format_f64(5e-324), "0." + std::string(323, '0') + "5");
  // Round trip of awkward values.
  for (double v : {0.1 + 0.2, 1e15 + 0.3, 6.02214076e23, 2.2250738585072014e-308})
    EXPECT_EQ(*parse_f64(format_f64(v)), v);
}

TEST(Numbers, FormatDurations) {
  using std::chrono::nanoseconds;
  struct Case {
    std::int64_t ns;
    std::string_view full, one;
  };
  // The full form drops trailing zeros, the short one has exactly one rounded decimal, so 2.45s
  // becomes "2.5s". The unit is chosen before rounding: 999'960'000 ns is just under a second and
  // reads "1000.0ms", not "1.0s".
  const Case cases[] = {
      {0, "0ns", "0.0ns"},
      {12, "12ns", "12.0ns"},
      {1'500, "1.5\xC2\xB5s", "1.5\xC2\xB5s"},
      {310'000'000, "310ms", "310.0ms"},
      {1'234'567, "1.234567ms", "1.2ms"},
      {2'000'000'000, "2s", "2.0s"},
      {1'500'000'000, "1.5s", "1.5s"},
      {12'000'034'000, "12.000034s", "12.0s"},
      {2'450'000'000, "2.45s", "2.5s"},
      {999'960'000, "999.96ms", "1000.0ms"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_duration(nanoseconds(c.ns)), c.full) << c.ns;
    EXPECT_EQ(format_duration_1(nanoseconds(c.ns)), c.one) << c.ns;
  }
}

}  // namespace
}  // namespace qmk
