#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qmk {

// Whole text as a double: optional sign, digits with optional fraction and exponent, or inf/infinity/nan in any case.
// Too large magnitudes give +-inf, too small ones 0; anything else (blanks, hex, empty) gives none.
std::optional<double> parse_f64(std::string_view text);

// Whole text as a decimal integer with one optional leading "+" or "-"; none when malformed or out of range.
std::optional<std::int32_t> parse_i32(std::string_view text);
std::optional<std::int64_t> parse_i64(std::string_view text);

// Whole text as an unsigned decimal integer with one optional leading "+"; none when malformed or out of range.
std::optional<std::uint32_t> parse_u32(std::string_view text);
std::optional<std::uint64_t> parse_u64(std::string_view text);

// Truncates toward zero and saturates at the type's limits; NaN gives 0.
std::int32_t saturating_f64_to_i32(double value);
std::int64_t saturating_f64_to_i64(double value);
std::uint32_t saturating_f64_to_u32(double value);

// Shortest text that reads back to the same double, never with an exponent, no fraction for whole
// numbers (30, 0.5, -2.25, 1e21 as 1000000000000000000000); "NaN", "inf", "-inf".
std::string format_f64(double value);
void append_f64(std::string& out, double value);

// Duration with all significant digits and a unit: 2s, 1.5s, 12.000034s, 310ms, 1.5µs, 0ns.
std::string format_duration(std::chrono::nanoseconds d);

// Duration rounded to one decimal with a unit: 2.4s, 310.0ms, 5.0µs, 12.0ns.
std::string format_duration_1(std::chrono::nanoseconds d);

}  // namespace qmk
