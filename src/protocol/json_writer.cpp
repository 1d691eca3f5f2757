/*
 * Turns text and integers into JSON tokens appended to a caller's string, with no JSON tree in
 * between. Text is checked for valid UTF-8, repaired when it is not, and then copied with escapes
 * looked up in a table built at compile time. Earlier output is left in place, so a larger record
 * can be built from consecutive calls.
 */
#include "protocol/json_writer.h"

#include <array>
#include <charconv>

#include "utils/utf8.h"

namespace qmk {

namespace {

// The escape of each byte below 0x80 that needs one; empty for the others.
constexpr std::array<std::string_view, 128> make_escapes() {
  std::array<std::string_view, 128> table{};
  constexpr std::string_view kControl[32] = {
      "\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
      "\\b",     "\\t",     "\\n",     "\\u000b", "\\f",     "\\r",     "\\u000e", "\\u000f",
      "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
      "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f"};
  for (int c = 0; c < 32; ++c) table[c] = kControl[c];
  table['"'] = "\\\"";
  table['\\'] = "\\\\";
  return table;
}

constexpr auto kEscapes = make_escapes();

// Appends valid UTF-8 with its escapes.
void append_escaped(std::string& out, std::string_view text) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Bytes from 0x80 up must be ruled out before the lookup, as the table has only 128 entries.
    if (byte >= 0x80 || kEscapes[byte].empty()) continue;
    // Plain bytes are copied in runs: for a"b the quote at index 1 flushes a, run becomes 2, and b
    // is appended after the loop.
    out.append(text.data() + run, i - run);
    out.append(kEscapes[byte]);
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  if (is_valid_utf8(text)) append_escaped(out, text);
  else append_escaped(out, utf8_lossy(text));
  out.push_back('"');
}

void append_json_number(std::string& out, std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
  // room.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

}  // namespace qmk
