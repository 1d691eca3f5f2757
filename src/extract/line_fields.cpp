/*
 * Cuts lines into views of the caller's text, so the results are valid only as long as that text
 * is.
 */
#include "extract/line_fields.h"

#include "utils/numbers.h"
#include "utils/unicode.h"

namespace qmk {

std::vector<std::string_view> split_columns(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t end = line.find(';', pos);
    if (end == std::string_view::npos) {
      // The rest after the last ";" is always a column: "a;;b" gives "a", "" and "b", and an empty
      // line gives one empty column.
      out.push_back(line.substr(pos));
      return out;
    }
    out.push_back(line.substr(pos, end - pos));
    pos = end + 1;
  }
}

std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  std::size_t start = std::string_view::npos;
  while (pos < line.size()) {
    const DecodedChar c = decode_utf8(line, pos);
    if (is_white_space(c.code_point)) {
      // White space ends a field only if one is open, so runs yield no empty fields.
      if (start != std::string_view::npos) out.push_back(line.substr(start, pos - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = pos;
    }
    pos += c.length;
  }
  if (start != std::string_view::npos) out.push_back(line.substr(start));
  return out;
}

std::optional<std::uint8_t> parse_u8(std::string_view text) {
  const auto value = parse_u32(text);
  if (!value || *value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(*value);
}

}  // namespace qmk
