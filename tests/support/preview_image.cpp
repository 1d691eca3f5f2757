/*
 * Takes preview images apart and builds SVG text of the same form. decode_preview_svg strips the
 * Markdown wrapper and hands the payload to base64_decode, whose refusal it passes on.
 * preview_svg_of works the other way, from colour and text runs to a complete document.
 */
#include "support/preview_image.h"

#include <cstdint>

namespace qmk::test {

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  const auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    std::uint32_t v = 0;
    int pad = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // Padding counts only as the third or fourth character of the last group; elsewhere '='
      // falls through to value() and is refused.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        ++pad;
        v <<= 6;
        continue;
      }
      const int d = value(c);
      // A data character after padding is refused too, so "Zg=v" gives none.
      if (d < 0 || pad > 0) return std::nullopt;
      v = v << 6 | static_cast<std::uint32_t>(d);
    }
    // v now holds 24 bits, and each pad drops one byte from the end: "Zm8=" has one pad and yields
    // the two bytes "fo".
    out += static_cast<char>(v >> 16 & 0xFF);
    if (pad < 2) out += static_cast<char>(v >> 8 & 0xFF);
    if (pad < 1) out += static_cast<char>(v & 0xFF);
  }
  return out;
}

std::optional<std::string> decode_preview_svg(std::string_view markdown) {
  constexpr std::string_view kPrefix = "![preview](data:image/svg+xml;base64,";
  if (!markdown.starts_with(kPrefix) || !markdown.ends_with(")")) return std::nullopt;
  return base64_decode(markdown.substr(kPrefix.size(), markdown.size() - kPrefix.size() - 1));
}

std::string preview_svg_of(
    std::initializer_list<std::initializer_list<std::pair<std::string_view, std::string_view>>> lines) {
  std::string body;
  int y = 16;
  for (const auto& line : lines) {
    body += "<text x=\"2\" y=\"" + std::to_string(y) +
            "\" font-family=\"monospace\" font-size=\"12\" font-weight=\"bold\" xml:space=\"preserve\">";
    for (const auto& [colour, text] : line)
      body += "<tspan fill=\"" + std::string(colour) + "\">" + std::string(text) + "</tspan>";
    body += "</text>";
    y += 16;
  }
  // Each line takes 16 units and 4 more leave room below the last baseline: two lines have
  // baselines at 16 and 32 and a height of 36.
  const std::string h = std::to_string(16 * lines.size() + 4);
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"600\" height=\"" + h + "\" viewBox=\"0 0 600 " + h + "\">" +
         "<rect x=\"0\" y=\"0\" width=\"600\" height=\"" + h + "\" fill=\"#1A1D22\"/>" + body + "</svg>";
}

}  // namespace qmk::test
