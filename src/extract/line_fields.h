#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "utils/text_lines.h"

namespace qmk {

// Columns of a ";"-separated row, as written: not trimmed, empty ones kept.
std::vector<std::string_view> split_columns(std::string_view line);

// Fields of a line separated by runs of Unicode white space; no empty fields.
std::vector<std::string_view> split_fields(std::string_view line);

// An optional "+" and ASCII digits, at most 255.
std::optional<std::uint8_t> parse_u8(std::string_view text);

// Calls `visit(line, index)` for every line of the text: a leading byte-order
// mark skipped, split at "\n", one "\r" before it dropped, numbered from 0;
// nothing after a final "\n".
template <class F>
void for_each_numbered_line(std::string_view text, F&& visit) {
  text = skip_bom(text);
  std::uint32_t index = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find('\n', pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    visit(line, index);
    if (end == std::string_view::npos) break;
    pos = end + 1;
    ++index;
  }
}

}  // namespace qmk
