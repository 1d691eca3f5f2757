#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qmk::test {

// Standard Base64 decoding; none on a character outside the alphabet or a bad length.
std::optional<std::string> base64_decode(std::string_view text);

// The SVG document of a "![preview](data:image/svg+xml;base64,...)" image; none when the text has another form.
std::optional<std::string> decode_preview_svg(std::string_view markdown);

// The SVG document of a preview (its dark background first) with one text line per entry, each line's
// runs given as (colour, already escaped text) pairs.
std::string preview_svg_of(std::initializer_list<std::initializer_list<std::pair<std::string_view, std::string_view>>> lines);

}  // namespace qmk::test
